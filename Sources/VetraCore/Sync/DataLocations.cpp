#include "VetraCore/Sync/DataLocations.h"

#include "VetraCore/Support/EnumQText.h"

#include <cmath>

namespace vetra {

namespace {

constexpr EnumRow<DataRowId> kIds[] = {{DataRowId::vault, "vault"}, {DataRowId::store, "store"},   {DataRowId::token, "token"},
                                       {DataRowId::notes, "notes"}, {DataRowId::bridge, "bridge"}, {DataRowId::sync, "sync"},
                                       {DataRowId::crash, "crash"}};
constexpr EnumRow<DataAction> kActions[] = {{DataAction::reveal, "reveal"},       {DataAction::move, "move"},
                                            {DataAction::defaultFolder, "default"}, {DataAction::choose, "choose"},
                                            {DataAction::notesApp, "notes-app"},   {DataAction::notesVault, "notes-vault"}};

} // namespace

QString rawValue(DataRowId id) { return rawText(kIds, id); }
std::optional<DataRowId> parseDataRowId(const QString& raw) { return parseText(kIds, raw); }
QString rawValue(DataAction action) { return rawText(kActions, action); }
std::optional<DataAction> parseDataAction(const QString& raw) { return parseText(kActions, raw); }

JSONValue JSONCodec<FileFact>::encode(const FileFact& f) {
    return JSONObjectBuilder().set("path", f.path).set("exists", f.exists).set("bytes", f.bytes).build();
}
std::optional<FileFact> JSONCodec<FileFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    FileFact f;
    in.required("path", f.path);
    in.required("exists", f.exists);
    in.required("bytes", f.bytes);
    return in.finish(f);
}
JSONValue JSONCodec<VaultFact>::encode(const VaultFact& f) {
    return JSONObjectBuilder()
        .set("path", f.path)
        .set("exists", f.exists)
        .set("bytes", f.bytes)
        .set("keys", f.keys)
        .set("keychain", f.keychain)
        .set("newKeyring", f.newKeyring)
        .build();
}
std::optional<VaultFact> JSONCodec<VaultFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    VaultFact f;
    in.required("path", f.path);
    in.required("exists", f.exists);
    in.required("bytes", f.bytes);
    in.required("keys", f.keys);
    in.required("keychain", f.keychain);
    in.withDefault("newKeyring", f.newKeyring);
    return in.finish(f);
}
JSONValue JSONCodec<ObsidianFact>::encode(const ObsidianFact& f) {
    return JSONObjectBuilder()
        .set("vault", f.vault)
        .set("chosen", f.chosen)
        .set("exists", f.exists)
        .set("notesDir", f.notesDir)
        .set("inAppOnly", f.inAppOnly)
        .build();
}
std::optional<ObsidianFact> JSONCodec<ObsidianFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    ObsidianFact f;
    in.required("vault", f.vault);
    in.required("chosen", f.chosen);
    in.required("exists", f.exists);
    in.required("notesDir", f.notesDir);
    in.required("inAppOnly", f.inAppOnly);
    return in.finish(f);
}
JSONValue JSONCodec<BridgeFact>::encode(const BridgeFact& f) {
    return JSONObjectBuilder()
        .set("path", f.path)
        .set("exists", f.exists)
        .set("bytes", f.bytes)
        .set("isDefault", f.isDefault)
        .build();
}
std::optional<BridgeFact> JSONCodec<BridgeFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    BridgeFact f;
    in.required("path", f.path);
    in.required("exists", f.exists);
    in.required("bytes", f.bytes);
    in.required("isDefault", f.isDefault);
    return in.finish(f);
}
JSONValue JSONCodec<SyncFact>::encode(const SyncFact& f) {
    return JSONObjectBuilder()
        .set("apiUrl", f.apiUrl)
        .setIfPresent("lastSuccessAt", f.lastSuccessAt)
        .setIfPresent("lastError", f.lastError)
        .build();
}
std::optional<SyncFact> JSONCodec<SyncFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    SyncFact f;
    in.required("apiUrl", f.apiUrl);
    in.optional("lastSuccessAt", f.lastSuccessAt);
    in.optional("lastError", f.lastError);
    return in.finish(f);
}
JSONValue JSONCodec<ReadFact>::encode(const ReadFact& f) {
    return JSONObjectBuilder().set("label", f.label).set("path", f.path).set("exists", f.exists).build();
}
std::optional<ReadFact> JSONCodec<ReadFact>::decode(const JSONValue& v) {
    JSONFields in(v);
    ReadFact f;
    in.required("label", f.label);
    in.required("path", f.path);
    in.required("exists", f.exists);
    return in.finish(f);
}
JSONValue JSONCodec<DataFacts>::encode(const DataFacts& f) {
    return JSONObjectBuilder()
        .set("home", f.home)
        .set("userData", f.userData)
        .set("dataDir", f.dataDir)
        .set("dataDirIsDefault", f.dataDirIsDefault)
        .set("dataDirMissing", f.dataDirMissing)
        .set("store", f.store)
        .set("vault", f.vault)
        .set("googleToken", f.googleToken)
        .set("obsidian", f.obsidian)
        .set("bridge", f.bridge)
        .set("crashLog", f.crashLog)
        .set("envFiles", f.envFiles)
        .set("desktopTaskList", f.desktopTaskList)
        .set("sync", f.sync)
        .set("reads", f.reads)
        .build();
}
std::optional<DataFacts> JSONCodec<DataFacts>::decode(const JSONValue& v) {
    JSONFields in(v);
    DataFacts f;
    in.required("home", f.home);
    in.required("userData", f.userData);
    in.required("dataDir", f.dataDir);
    in.required("dataDirIsDefault", f.dataDirIsDefault);
    in.required("dataDirMissing", f.dataDirMissing);
    in.required("store", f.store);
    in.required("vault", f.vault);
    in.required("googleToken", f.googleToken);
    in.required("obsidian", f.obsidian);
    in.required("bridge", f.bridge);
    in.required("crashLog", f.crashLog);
    in.required("envFiles", f.envFiles);
    in.withDefault("desktopTaskList", f.desktopTaskList);
    in.required("sync", f.sync);
    in.required("reads", f.reads);
    return in.finish(f);
}
JSONValue JSONCodec<DataRow>::encode(const DataRow& r) {
    return JSONObjectBuilder()
        .set("id", r.id)
        .set("title", r.title)
        .set("what", r.what)
        .set("shown", r.shown)
        .set("exists", r.exists)
        .set("size", r.size)
        .set("actions", r.actions)
        .setIfPresent("note", r.note)
        .build();
}
std::optional<DataRow> JSONCodec<DataRow>::decode(const JSONValue& v) {
    JSONFields in(v);
    DataRow r;
    in.required("id", r.id);
    in.required("title", r.title);
    in.required("what", r.what);
    in.required("shown", r.shown);
    in.required("exists", r.exists);
    in.required("size", r.size);
    in.required("actions", r.actions);
    in.optional("note", r.note);
    return in.finish(r);
}

namespace DataLocations {

QString shortPath(const QString& path, const QString& home) {
    if (path.isEmpty()) return {};
    if (home.isEmpty()) return path;
    if (path == home || path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString formatBytes(qint64 bytes) {
    if (bytes < 1) return {};
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes < 1048576) return QString::number(std::max<qint64>(1, qint64(std::round(bytes / 1024.0)))) + QStringLiteral(" KB");
    return QString::asprintf("%.1f MB", bytes / 1048576.0);
}

QString ago(const std::optional<QString>& iso, double now) {
    if (!iso) return {};
    const auto t = Clock::parseISO(*iso);
    if (!t) return {};
    const double m = std::round((now - *t) / 60000.0);
    if (m < 1) return QStringLiteral("just now");
    if (m < 60) return QString::number(qint64(m)) + QStringLiteral(" min ago");
    const double h = std::round(m / 60.0);
    if (h < 24) return QString::number(qint64(h)) + QStringLiteral("h ago");
    return QString::number(qint64(std::round(h / 24.0))) + QStringLiteral("d ago");
}

QString plural(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QList<DataRow> dataRows(const DataFacts& f, double now) {
    const auto shorten = [&](const QString& p) { return shortPath(p, f.home); };
    QList<DataRow> rows;

    DataRow vault{DataRowId::vault, QStringLiteral("Keys and tokens"), {}, shorten(f.vault.path), f.vault.exists,
                  formatBytes(f.vault.bytes), {}, {}};
    vault.what = !f.vault.keychain ? QStringLiteral("The desktop's keyring is not available, so Pindle refuses to write "
                                                    "keys to disk at all.")
                 : f.vault.newKeyring ? QStringLiteral("Keys you type into Setup go into the desktop's keyring, encrypted. "
                                                       "It has none yet: the first save makes one and asks you for its "
                                                       "password.")
                                      : QStringLiteral("Every key you typed into Setup, encrypted in your desktop keyring. "
                                                       "Nothing readable is on disk.");
    if (f.vault.exists) {
        vault.actions = {DataAction::reveal};
        vault.note = plural(f.vault.keys, QStringLiteral("value")) +
                     QStringLiteral(" saved. Stays in the keyring, so it does not move.");
    } else {
        vault.note = QStringLiteral("Nothing saved yet.");
    }
    rows << vault;

    DataRow store{DataRowId::store, QStringLiteral("Pindle’s own data"),
                  QStringLiteral("Your tasks, notes kept in the app, settings and the result of every connection test, as one JSON file."),
                  shorten(f.store.path), f.store.exists, formatBytes(f.store.bytes), {}, {}};
    store.actions = f.dataDirIsDefault ? QList<DataAction>{DataAction::reveal, DataAction::move}
                                       : QList<DataAction>{DataAction::reveal, DataAction::move, DataAction::defaultFolder};
    if (!f.dataDirMissing.isEmpty())
        store.note = QStringLiteral("The folder you chose, ") + shorten(f.dataDirMissing) +
                     QStringLiteral(", is missing, so Pindle is using the default until it is back.");
    else if (!f.dataDirIsDefault)
        store.note = QStringLiteral("In a folder you chose.");
    rows << store;

    DataRow notes{DataRowId::notes, QStringLiteral("Notes"), QStringLiteral("Where a note you dictate is written, as a markdown file."),
                  {}, false, {}, {}, {}};
    if (f.obsidian.inAppOnly) {
        notes.shown = QStringLiteral("Inside Pindle’s own data");
        notes.actions = {DataAction::notesVault};
        notes.note = QStringLiteral("You chose to keep notes in Pindle only. Nothing is written to Obsidian.");
    } else {
        notes.shown = shorten(f.obsidian.notesDir);
        notes.exists = f.obsidian.exists;
        notes.actions = f.obsidian.exists ? QList<DataAction>{DataAction::reveal, DataAction::choose, DataAction::notesApp}
                                          : QList<DataAction>{DataAction::choose, DataAction::notesApp};
        if (f.obsidian.exists)
            notes.note = f.obsidian.chosen ? QStringLiteral("Your Obsidian vault, chosen in Setup.")
                                           : QStringLiteral("The default vault in Documents.");
        else
            notes.note = f.obsidian.chosen
                             ? QStringLiteral("The vault you chose is missing, so notes stay inside Pindle until it is back.")
                             : QStringLiteral("No vault here, so notes stay inside Pindle. Choose your vault to send them to Obsidian.");
    }
    rows << notes;

    DataRow token{DataRowId::token, QStringLiteral("Google sign-in"),
                  QStringLiteral("The refresh token for Gmail and Calendar. Never your password. Deleting it signs Pindle out of Google."),
                  shorten(f.googleToken.path), f.googleToken.exists, formatBytes(f.googleToken.bytes), {}, {}};
    if (f.googleToken.exists)
        token.actions = {DataAction::reveal};
    else
        token.note = QStringLiteral("Not signed in, so there is no file.");
    rows << token;

    DataRow bridge{DataRowId::bridge, QStringLiteral("Grok Bot bridge"),
                   QStringLiteral("Shared with your bots. Pindle only adds messages you send and clears unread counts; the bots write the rest."),
                   shorten(f.bridge.path), f.bridge.exists, formatBytes(f.bridge.bytes), {}, {}};
    if (f.bridge.exists) bridge.actions = {DataAction::reveal};
    if (!f.bridge.isDefault) bridge.note = QStringLiteral("A path you chose in Setup.");
    rows << bridge;

    DataRow sync{DataRowId::sync, QStringLiteral("Sync address"),
                 QStringLiteral("When the web dashboard runs, tasks and notes are exchanged with this address. Otherwise nothing leaves this computer."),
                 f.sync.apiUrl, f.sync.lastSuccessAt && !f.sync.lastSuccessAt->isEmpty(), {}, {}, {}};
    const QString clean = ago(f.sync.lastSuccessAt, now);
    if (f.sync.lastError && !f.sync.lastError->isEmpty())
        sync.note = QStringLiteral("Not answering: ") + *f.sync.lastError;
    else if (!clean.isEmpty())
        sync.note = QStringLiteral("Last clean sync ") + clean + QLatin1Char('.');
    else
        sync.note = QStringLiteral("Never reached. That is fine: the app works fully offline.");
    rows << sync;

    DataRow crash{DataRowId::crash, QStringLiteral("Diagnostics log"),
                  QStringLiteral("A line each time something fails, so a bug can be traced. No keys, no mail."),
                  shorten(f.crashLog.path), f.crashLog.exists, formatBytes(f.crashLog.bytes), {}, {}};
    if (f.crashLog.exists) crash.actions = {DataAction::reveal};
    rows << crash;
    return rows;
}

const QStringList& notExported() {
    static const QStringList keys{QStringLiteral("connectionTests"), QStringLiteral("sync")};
    return keys;
}

JSONValue exportPayload(const JSONObject& store, const QString& version, const QString& exportedAt,
                        const QList<Connection>& connections) {
    JSONArray list;
    for (const Connection& c : connections)
        list.append(JSONObject{{QStringLiteral("name"), c.name}, {QStringLiteral("state"), c.state}});
    JSONObject data;
    for (auto it = store.cbegin(); it != store.cend(); ++it)
        if (!notExported().contains(it.key())) data.insert(it.key(), it.value());
    return JSONObject{{QStringLiteral("kind"), QStringLiteral("vetra-export")},
                      {QStringLiteral("version"), 1},
                      {QStringLiteral("app"), version},
                      {QStringLiteral("exportedAt"), exportedAt},
                      {QStringLiteral("note"), QStringLiteral("Tasks, notes and settings from Pindle. No keys or tokens are ever included.")},
                      {QStringLiteral("connections"), list},
                      {QStringLiteral("data"), data}};
}

QString exportFileName(double date, const LocalCal& calendar) {
    const LocalCal::Parts p = calendar.parts(date);
    return QString::asprintf("vetra-export-%04lld-%02lld-%02lld.json", static_cast<long long>(p.year),
                             static_cast<long long>(p.month + 1), static_cast<long long>(p.day));
}

ResetPlan resetPlan(const DataFacts& f) {
    ResetPlan plan;
    plan.erases = {QStringLiteral("Every key and token saved in Setup"),
                   QStringLiteral("The Google sign-in, so Mail and Calendar sign out"),
                   QStringLiteral("Pindle’s own data: tasks, notes kept in the app, settings and test results"),
                   QStringLiteral("The finished-setup mark, so the welcome runs again")};
    if (f.autostart.exists)
        plan.erases << QStringLiteral("The autostart entry ") + shortPath(f.autostart.path, f.home) +
                           QStringLiteral(", so Pindle no longer opens at login");
    if (!f.obsidian.exists || f.obsidian.inAppOnly)
        plan.keeps << QStringLiteral("Any Obsidian vault and the notes in it");
    else
        plan.keeps << QStringLiteral("Your Obsidian vault and every note in it, at ") + shortPath(f.obsidian.vault, f.home);
    if (f.desktopTaskList)
        plan.keeps << QStringLiteral("Reminders in the desktop's task list, those added through Pindle too, which are "
                                     "the desktop's to keep");
    plan.keeps << QStringLiteral("The Grok Bot bridge, which your bots share")
               << QStringLiteral("Claude Code and Codex transcripts, which Pindle only reads");
    if (!f.envFiles.isEmpty()) {
        QStringList shown;
        for (const QString& p : f.envFiles) shown << shortPath(p, f.home);
        plan.keeps << QStringLiteral("Keys in ") + shown.join(QStringLiteral(" and ")) + QStringLiteral(", which Pindle never writes");
    }
    return plan;
}

} // namespace DataLocations

} // namespace vetra
