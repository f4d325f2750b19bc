// The data page's rows, the export document and reset plan, the build stamp, and moving,
// copying and erasing data files on temporary folders.
#include "VetraCore/Sync/BuildStamp.h"
#include "VetraCore/Sync/DataFiles.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <sys/stat.h>

using namespace vetra;

namespace {

DataFacts dataFacts() {
    DataFacts f;
    f.home = QStringLiteral("/home/user");
    f.dataDir = QStringLiteral("/home/user/.local/share/Vetra Native");
    f.store = {f.dataDir + QStringLiteral("/vetra-store.json"), true, 1536};
    f.vault = {QStringLiteral("/home/user/.local/share/keyrings/login.keyring"), true, 2048, 3, true};
    f.googleToken = {QStringLiteral("/home/user/.local/share/Vetra Native/google"), false, 0};
    f.obsidian = {QStringLiteral("/home/user/Notes"), true, true, QStringLiteral("/home/user/Notes/Pindle"), false};
    f.bridge = {QStringLiteral("/home/user/.grok/bots-bridge.json"), true, 512, true};
    f.crashLog = {QStringLiteral("/home/user/.local/state/Vetra Native/log.txt"), false, 0};
    f.sync = {QStringLiteral("http://127.0.0.1:4317"), std::nullopt, std::nullopt};
    return f;
}

DataRow rowOf(const DataFacts& f, DataRowId id, double now = 1.74e12) {
    for (const auto& r : DataLocations::dataRows(f, now))
        if (r.id == id) return r;
    return {};
}

} // namespace

TEST(DataLocations, Rows) {
    DataFacts f = dataFacts();
    const auto rows = DataLocations::dataRows(f, 1.74e12);
    QStringList order;
    for (const auto& r : rows) order << rawValue(r.id);
    EXPECT_EQ(order, (QStringList{"vault", "store", "notes", "token", "bridge", "sync", "crash"}));
    EXPECT_EQ(rows[0].note, QStringLiteral("3 values saved. Stays in the keyring, so it does not move."));
    EXPECT_EQ(rows[1].shown, QStringLiteral("~/.local/share/Vetra Native/vetra-store.json"));
    EXPECT_EQ(rows[1].size, QStringLiteral("2 KB"));
    EXPECT_EQ(rows[1].actions, (QList<DataAction>{DataAction::reveal, DataAction::move}));
    EXPECT_FALSE(rows[1].note);
    EXPECT_EQ(rows[2].note, QStringLiteral("Your Obsidian vault, chosen in Setup."));
    EXPECT_EQ(rows[3].note, QStringLiteral("Not signed in, so there is no file."));
    EXPECT_EQ(rows[5].note, QStringLiteral("Never reached. That is fine: the app works fully offline."));
    EXPECT_FALSE(rows[6].note);

    f.vault.keys = 1;
    EXPECT_TRUE(rowOf(f, DataRowId::vault).note->startsWith(QStringLiteral("1 value saved.")));
    f.dataDirIsDefault = false;
    f.dataDirMissing = QStringLiteral("/home/user/gone");
    EXPECT_EQ(rowOf(f, DataRowId::store).note,
              QStringLiteral("The folder you chose, ~/gone, is missing, so Pindle is using the default until it is back."));
    EXPECT_EQ(rowOf(f, DataRowId::store).actions.last(), DataAction::defaultFolder);
    f.obsidian.inAppOnly = true;
    EXPECT_EQ(rowOf(f, DataRowId::notes).actions, QList<DataAction>{DataAction::notesVault});
    EXPECT_FALSE(rowOf(f, DataRowId::notes).exists);
    f.obsidian = {QStringLiteral("/x"), false, false, QStringLiteral("/x/n"), false};
    EXPECT_EQ(rowOf(f, DataRowId::notes).actions, (QList<DataAction>{DataAction::choose, DataAction::notesApp}));
    f.sync.lastSuccessAt = QStringLiteral("garbled");
    EXPECT_TRUE(rowOf(f, DataRowId::sync).exists);
    EXPECT_TRUE(rowOf(f, DataRowId::sync).note->startsWith(QStringLiteral("Never reached")));
    f.sync.lastSuccessAt = JSDate::iso(1.74e12 - 90'000);
    EXPECT_EQ(rowOf(f, DataRowId::sync).note, QStringLiteral("Last clean sync 2 min ago."));
    f.sync.lastError = QStringLiteral("GET /sync/tasks/pull -> 503");
    EXPECT_EQ(rowOf(f, DataRowId::sync).note, QStringLiteral("Not answering: GET /sync/tasks/pull -> 503"));
    const auto blank = DataLocations::dataRows(DataFacts{}, 0);
    EXPECT_EQ(blank.size(), 7);
    for (const auto& r : blank) EXPECT_TRUE(r.size.isEmpty());
    EXPECT_EQ(fromJSON<DataFacts>(*toJSON(dataFacts())), dataFacts());
    EXPECT_FALSE(parseDataAction(QStringLiteral("delete")));
}

// What the keys row says of where keys go: the keyring, a keyring the first save makes, or none.
TEST(DataLocations, TheKeysRowSaysWhereKeysGo) {
    struct Case {
        const char* name;
        bool keychain, newKeyring;
        const char* what;
    };
    const Case cases[] = {
        {"a default keyring", true, false,
         "Every key you typed into Setup, encrypted in your desktop keyring. Nothing readable is on disk."},
        {"no default keyring yet", true, true,
         "Keys you type into Setup go into the desktop's keyring, encrypted. It has none yet: the first save makes "
         "one and asks you for its password."},
        {"no keyring", false, false, "The desktop's keyring is not available, so Pindle refuses to write keys to disk at all."},
    };
    for (const Case& c : cases) {
        DataFacts f = dataFacts();
        f.vault.keychain = c.keychain;
        f.vault.newKeyring = c.newKeyring;
        EXPECT_EQ(rowOf(f, DataRowId::vault).what, QString::fromUtf8(c.what)) << c.name;
        EXPECT_EQ(fromJSON<DataFacts>(*toJSON(f)), f) << c.name;
    }
}

TEST(DataLocations, Texts) {
    EXPECT_EQ(DataLocations::shortPath(QStringLiteral("/Users/user/Library/x"), QStringLiteral("/Users/user")), QStringLiteral("~/Library/x"));
    EXPECT_EQ(DataLocations::shortPath(QStringLiteral("/Users/user"), QStringLiteral("/Users/user")), QStringLiteral("~"));
    EXPECT_EQ(DataLocations::shortPath(QStringLiteral("/Users/username/x"), QStringLiteral("/Users/user")), QStringLiteral("/Users/username/x"));
    struct Bytes {
        qint64 n;
        const char* text;
    } bytes[] = {{0, ""}, {-4, ""}, {512, "512 bytes"}, {1024, "1 KB"}, {1536, "2 KB"}, {1048575, "1024 KB"}, {1572864, "1.5 MB"}};
    for (const auto& b : bytes) EXPECT_EQ(DataLocations::formatBytes(b.n), QString::fromUtf8(b.text)) << b.n;
    const double now = 1.74e12;
    struct Ago {
        double ms;
        const char* text;
    } agos[] = {{29'000, "just now"}, {30'000, "1 min ago"}, {90'000, "2 min ago"}, {59.5 * 60000, "1h ago"},
                {(23 * 60 + 40) * 60000.0, "1d ago"}, {-600'000, "just now"}};
    for (const auto& a : agos) EXPECT_EQ(DataLocations::ago(JSDate::iso(now - a.ms), now), QString::fromUtf8(a.text)) << a.ms;
    EXPECT_EQ(DataLocations::ago(std::nullopt, now), QString());
    EXPECT_EQ(DataLocations::plural(0, QStringLiteral("value")), QStringLiteral("0 values"));
}

TEST(DataLocations, ExportAndResetPlan) {
    const JSONValue empty = DataLocations::exportPayload({}, QStringLiteral("1.2.0"), QStringLiteral("now"), {});
    EXPECT_EQ(empty.members().size(), 7);
    EXPECT_EQ(empty[QStringLiteral("connections")], JSONValue(JSONArray()));
    EXPECT_EQ(empty[QStringLiteral("data")], JSONValue(JSONObject()));
    const JSONObject store{{QStringLiteral("sync"), 1}, {QStringLiteral("connectionTests"), 2}, {QStringLiteral("Sync"), 3},
                           {QStringLiteral("tasks"), JSONArray()}};
    const JSONValue doc = DataLocations::exportPayload(store, QStringLiteral("1.2.0"), QStringLiteral("now"),
                                                       {{QStringLiteral("GitHub"), QStringLiteral("connected")}});
    EXPECT_EQ(doc[QStringLiteral("data")]->members().keys(), (QStringList{"Sync", "tasks"}));
    EXPECT_EQ(doc[QStringLiteral("connections")],
              JSONValue::array({JSONValue::object({{"name", "GitHub"}, {"state", "connected"}})}));
    EXPECT_EQ(doc[QStringLiteral("kind")], JSONValue("vetra-export"));
    const LocalCal berlin(QByteArrayLiteral("Europe/Berlin"));
    EXPECT_EQ(DataLocations::exportFileName(berlin.make(2025, 2, 5, 12, 0, 0), berlin), QStringLiteral("vetra-export-2025-03-05.json"));
    EXPECT_EQ(DataLocations::exportFileName(berlin.make(999, 0, 2, 12, 0, 0), berlin), QStringLiteral("vetra-export-0999-01-02.json"));
    // Late evening in Berlin is already the next day in Auckland.
    EXPECT_EQ(DataLocations::exportFileName(berlin.make(2025, 2, 5, 23, 0, 0), LocalCal(QByteArrayLiteral("Pacific/Auckland"))),
              QStringLiteral("vetra-export-2025-03-06.json"));

    DataFacts f;
    f.home = QStringLiteral("/Users/user");
    f.obsidian = {QStringLiteral("/Users/user/Notes"), false, true, QString(), false};
    ResetPlan plan = DataLocations::resetPlan(f);
    EXPECT_EQ(plan.erases.size(), 4);
    EXPECT_EQ(plan.keeps.first(), QStringLiteral("Your Obsidian vault and every note in it, at ~/Notes"));
    EXPECT_EQ(plan.keeps.size(), 3);
    f.obsidian.inAppOnly = true;
    f.envFiles = {QStringLiteral("/Users/user/.env"), QStringLiteral("/tmp/x.env"), QStringLiteral("/tmp/y.env")};
    plan = DataLocations::resetPlan(f);
    EXPECT_EQ(plan.keeps.first(), QStringLiteral("Any Obsidian vault and the notes in it"));
    EXPECT_EQ(plan.keeps.last(), QStringLiteral("Keys in ~/.env and /tmp/x.env and /tmp/y.env, which Pindle never writes"));
    // The desktop's task list, where reminders added through Pindle went, is the desktop's: a
    // reset says it stays, and says nothing of it where the day reads none.
    const QString taskList = QStringLiteral("Reminders in the desktop's task list, those added through Pindle too, "
                                            "which are the desktop's to keep");
    EXPECT_FALSE(plan.keeps.contains(taskList));
    f.desktopTaskList = true;
    EXPECT_TRUE(DataLocations::resetPlan(f).keeps.contains(taskList));
}

TEST(DataFiles, FactsAndTargetChecks) {
    test::TempDir dir;
    const QString store = QStringLiteral("vetra-store.json");
    dir.write(QStringLiteral("empty"), {});
    dir.write(QStringLiteral("full/vetra-store.json"), "{}");
    QDir().mkpath(dir.file(QStringLiteral("target")));
    EXPECT_EQ(DataFiles::fileFact(dir.path()), (FileFact{dir.path(), true, 0}));
    EXPECT_EQ(DataFiles::fileFact(dir.file(QStringLiteral("none"))).exists, false);
    EXPECT_EQ(DataFiles::fileFact(dir.file(QStringLiteral("empty"))), (FileFact{dir.file(QStringLiteral("empty")), true, 0}));
    EXPECT_EQ(DataFiles::fileFact(dir.file(QStringLiteral("full/vetra-store.json"))).bytes, 2);
    const QString current = dir.file(QStringLiteral("current"));
    struct Case {
        QString target;
        const char* message;
    } cases[] = {
        {QStringLiteral("   "), "Choose a folder."},
        {QStringLiteral("Documents/data"), "Choose a folder."},
        {QStringLiteral("  ") + current + QStringLiteral("/ "), "Pindle’s data is already there."},
        {dir.file(QStringLiteral("missing")), "That folder does not exist."},
        {dir.file(QStringLiteral("empty")), "That is not a folder."},
        {dir.file(QStringLiteral("full")), "That folder already has a vetra-store.json. Choose an empty folder so nothing is overwritten."},
        {dir.file(QStringLiteral("target")), ""},
    };
    for (const auto& c : cases) {
        const MoveResult r = DataFiles::checkDataTarget(c.target, current, store);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.target.toStdString();
        EXPECT_EQ(r.ok, !*c.message);
    }
}

TEST(DataFiles, MoveCopyAndErase) {
    test::TempDir dir;
    const QString name = QStringLiteral("vetra-store.json");
    const QString from = dir.file(QStringLiteral("from"));
    const QString to = dir.file(QStringLiteral("to"));
    QDir().mkpath(from);
    QDir().mkpath(to);
    EXPECT_EQ(DataFiles::moveStore(from, to, name), (MoveResult{true, QStringLiteral("Nothing saved yet, so new data starts there.")}));
    EXPECT_TRUE(QDir(to).isEmpty());

    const QByteArray bytes = R"({"tasks":[{"id":"a"}]})";
    dir.write(QStringLiteral("from/vetra-store.json"), bytes);
    EXPECT_EQ(DataFiles::moveStore(from, to, name), (MoveResult{true, QStringLiteral("Moved.")}));
    EXPECT_FALSE(dir.exists(QStringLiteral("from/vetra-store.json")));
    EXPECT_EQ(dir.read(QStringLiteral("to/vetra-store.json")), bytes);
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    // A source that is no JSON moves nothing and leaves nothing behind.
    dir.write(QStringLiteral("bad/vetra-store.json"), "{not json");
    QDir().mkpath(dir.file(QStringLiteral("to2")));
    const MoveResult bad = DataFiles::moveStore(dir.file(QStringLiteral("bad")), dir.file(QStringLiteral("to2")), name);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, QStringLiteral("Could not copy the data: the store file is not valid JSON. Nothing moved."));
    EXPECT_EQ(dir.read(QStringLiteral("bad/vetra-store.json")), QByteArray("{not json"));
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("to2"))).isEmpty());

    // A file already at the target is never replaced, and the source stays whole.
    dir.write(QStringLiteral("again/vetra-store.json"), bytes);
    const MoveResult taken = DataFiles::moveStore(dir.file(QStringLiteral("again")), to, name);
    EXPECT_FALSE(taken.ok);
    EXPECT_TRUE(taken.message.endsWith(QStringLiteral(". Nothing moved.")));
    EXPECT_EQ(dir.read(QStringLiteral("again/vetra-store.json")), bytes);

    // The copy is whole but the old file cannot go: the data is in both places and the
    // result does not say "Moved.".
    dir.write(QStringLiteral("stuck/vetra-store.json"), bytes);
    QDir().mkpath(dir.file(QStringLiteral("to3")));
    DataFiles::Ops stuck = DataFiles::defaultOps();
    stuck.remove = [](const QString&) { return false; };
    const MoveResult half = DataFiles::moveStore(dir.file(QStringLiteral("stuck")), dir.file(QStringLiteral("to3")), name, stuck);
    EXPECT_TRUE(half.ok);
    EXPECT_NE(half.message, QStringLiteral("Moved."));
    EXPECT_EQ(dir.read(QStringLiteral("stuck/vetra-store.json")), bytes);
    EXPECT_EQ(dir.read(QStringLiteral("to3/vetra-store.json")), bytes);

    const QStringList erased = DataFiles::eraseFiles({dir.file(QStringLiteral("to/vetra-store.json")), QString(), dir.file(QStringLiteral("nope")),
                                                      dir.file(QStringLiteral("to3/vetra-store.json"))});
    EXPECT_EQ(erased, (QStringList{dir.file(QStringLiteral("to/vetra-store.json")), dir.file(QStringLiteral("to3/vetra-store.json"))}));
    EXPECT_TRUE(DataFiles::eraseFiles({}).isEmpty());
    EXPECT_TRUE(DataFiles::eraseFiles({dir.file(QStringLiteral("bad/vetra-store.json"))}, stuck).isEmpty());
}

TEST(DataFiles, ExportIsPrivateAndSorted) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("vetra-export-2025-03-05.json"));
    const JSONValue doc = JSONValue::object({{"b", "a/b"}, {"a", 1}});
    EXPECT_EQ(DataFiles::writeExport(path, doc), (MoveResult{true, QStringLiteral("Exported to ") + path + QLatin1Char('.')}));
    EXPECT_EQ(dir.read(QStringLiteral("vetra-export-2025-03-05.json")), QByteArray("{\n  \"a\" : 1,\n  \"b\" : \"a\\/b\"\n}\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const MoveResult missing = DataFiles::writeExport(dir.file(QStringLiteral("no/such/x.json")), doc);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("Could not write the export: ")));
}

TEST(BuildStamp, LineAndAge) {
    const BuildStamp stamp{QStringLiteral("1.2.0"), QStringLiteral("abc123"), QStringLiteral("2025-03-05T09:05:00Z"), BuildStamp::Channel::localBuild};
    const QString us = BuildStamp::stampLine(stamp, QStringLiteral("en_US"), QByteArrayLiteral("UTC"));
    EXPECT_TRUE(us.startsWith(QStringLiteral("1.2.0 · abc123 · local build · "))) << us.toStdString();
    EXPECT_TRUE(us.endsWith(QStringLiteral("09:05 AM"))) << us.toStdString();
    EXPECT_FALSE(us.contains(QChar(0x202F)));
    EXPECT_TRUE(BuildStamp::stampLine(stamp, QStringLiteral("de_DE"), QByteArrayLiteral("UTC")).endsWith(QStringLiteral("09:05")));
    BuildStamp broken = stamp;
    broken.builtAt = QStringLiteral("yesterday");
    EXPECT_TRUE(BuildStamp::stampLine(broken, QStringLiteral("en_US"), QByteArrayLiteral("UTC")).endsWith(QStringLiteral("unknown time")));
    EXPECT_EQ(BuildStamp::stampAge(broken, 0), QString());
    const double built = *Clock::parseISO(stamp.builtAt);
    struct Case {
        double ago;
        const char* text;
    } cases[] = {{29'000, "built just now"}, {30'000, "built 1 min ago"}, {89 * 60000.0, "built 1h ago"}, {90 * 60000.0, "built 2h ago"},
                 {(47 * 60 + 29) * 60000.0, "built 47h ago"}, {(47 * 60 + 30) * 60000.0, "built 2 days ago"}, {-60'000, "built just now"}};
    for (const auto& c : cases) EXPECT_EQ(BuildStamp::stampAge(stamp, built + c.ago), QString::fromUtf8(c.text)) << c.ago;
    EXPECT_FALSE(fromJSON<BuildStamp>(JSONValue::object({{"version", "1"}, {"commit", "c"}, {"builtAt", "b"}, {"channel", "nightly"}})));
    EXPECT_EQ(fromJSON<BuildStamp>(*toJSON(stamp)), stamp);
}
