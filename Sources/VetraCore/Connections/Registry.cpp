#include "VetraCore/Connections/Registry.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"

namespace vetra {

namespace {
constexpr EnumRow<ConnectionId> kIds[] = {
    {ConnectionId::anthropic, "anthropic"}, {ConnectionId::claude_code, "claude_code"},
    {ConnectionId::codex, "codex"},         {ConnectionId::grok_cli, "grok_cli"},
    {ConnectionId::grok_bot, "grok_bot"},   {ConnectionId::github, "github"},
    {ConnectionId::gmail, "gmail"},         {ConnectionId::home_assistant, "home_assistant"},
    {ConnectionId::obsidian, "obsidian"},   {ConnectionId::youtube, "youtube"}};
constexpr EnumRow<ConnectionState> kStates[] = {{ConnectionState::connected, "connected"},
                                                {ConnectionState::error, "error"},
                                                {ConnectionState::not_set_up, "not_set_up"},
                                                {ConnectionState::ready, "ready"}};
constexpr EnumRow<FieldKind> kKinds[] = {{FieldKind::text, "text"},
                                         {FieldKind::secret, "secret"},
                                         {FieldKind::folder, "folder"},
                                         {FieldKind::choice, "choice"}};
} // namespace

QString rawValue(ConnectionId id) { return rawText(kIds, id); }
std::optional<ConnectionId> parseConnectionId(const QString& text) { return parseText(kIds, text); }
const QList<ConnectionId>& allConnectionIds() {
    static const QList<ConnectionId> all = enumCases(kIds);
    return all;
}

QString rawValue(ConnectionState state) { return rawText(kStates, state); }
std::optional<ConnectionState> parseConnectionState(const QString& text) { return parseText(kStates, text); }

QString rawValue(FieldKind kind) { return rawText(kKinds, kind); }
std::optional<FieldKind> parseFieldKind(const QString& text) { return parseText(kKinds, text); }

namespace Registry {

namespace {
const QString onPath = QStringLiteral("Not found on PATH. Install it, or point Pindle at the binary.");
const QString leaveBlank = QStringLiteral("Leave blank to use whatever is on PATH.");

ConnectionField field(const QString& key, const QString& label, FieldKind kind, bool optional,
                      std::optional<QString> placeholder, std::optional<QString> hint,
                      std::optional<QList<Choice>> choices = std::nullopt) {
    return {key, label, kind, optional, std::move(placeholder), std::move(hint), std::move(choices)};
}
} // namespace

const QList<ConnectionDef>& connections() {
    static const QList<ConnectionDef> table = [] {
        using K = FieldKind;
        namespace S = SecretKey;
        const auto none = std::optional<QString>();
        QList<ConnectionDef> t;
        t.append({ConnectionId::anthropic,
                  "Anthropic",
                  "Pindle thinks, talks back and triages mail",
                  {field(S::anthropicKey, "API key", K::secret, false, QStringLiteral("sk-ant-..."),
                         QStringLiteral("From console.anthropic.com, under API keys.")),
                   field(S::anthropicWorkspace, "Workspace ID", K::text, true, QStringLiteral("wrkspc_..."),
                         QStringLiteral("Only needed when the key is not already scoped to a workspace.")),
                   field(S::assistantModel, "Model", K::choice, true, none,
                         QStringLiteral("What Pindle thinks with. Sonnet is quick; Opus thinks longer."),
                         QList<Choice>{{"claude-sonnet-5", "Claude Sonnet 5"},
                                       {"claude-opus-5", "Claude Opus 5"}})},
                  false,
                  none,
                  false,
                  "Needs an API key before Pindle can think."});
        t.append({ConnectionId::claude_code,
                  "Claude Code",
                  "Real headless coding runs from the Agents card",
                  {field(S::claudeCli, "Binary path", K::text, true, QStringLiteral("claude"), leaveBlank)},
                  false,
                  none,
                  false,
                  onPath});
        t.append({ConnectionId::codex,
                  "Codex CLI",
                  "A second agent Pindle can dispatch work to",
                  {field(S::codexCli, "Binary path", K::text, true, QStringLiteral("codex"), leaveBlank)},
                  false,
                  none,
                  false,
                  onPath});
        t.append({ConnectionId::grok_cli,
                  "Grok CLI",
                  "Grok sessions on the pill and the Agents screen, like Claude Code and Codex",
                  {field(S::grokCli, "Binary path", K::text, true, QStringLiteral("grok"),
                         QStringLiteral("Leave blank to use whatever is on PATH or in ~/.grok/bin."))},
                  false,
                  none,
                  false,
                  "Not found on PATH or in ~/.grok/bin. Install it, or point Pindle at the binary."});
        t.append(
            {ConnectionId::grok_bot,
             "Grok Bot",
             "Your Grok Bot teammates in the Bots card, and messages to them",
             {field(S::botsBridge, "Bridge file", K::text, true,
                    QStringLiteral("~/.local/share/vetra/bots-bridge.json"),
                    QStringLiteral("Leave blank for the default. Point it at the file your bots read, inside "
                                   "your home folder.")),
              field(S::grokBotFolder, "Grok Bot folder", K::text, true, QStringLiteral("~/.config/Grok Bot"),
                    QStringLiteral("Leave blank for the default. The folder where Grok Bot keeps its store and "
                                   "status file, inside your home folder. Pindle reads a new one when it starts "
                                   "again."))},
             false,
             none,
             false,
             "Not checked yet."});
        t.append(
            {ConnectionId::github,
             "GitHub",
             "Your contribution graph on the GitHub card",
             {field(S::githubUser, "Username", K::text, false, QStringLiteral("your-github-username"), none),
              field(S::githubToken, "Token", K::secret, true, QStringLiteral("ghp_..."),
                    QStringLiteral("Only needed for private contribution counts."))},
             false,
             none,
             false,
             "Needs your GitHub username."});
        t.append(
            {ConnectionId::gmail,
             "Google",
             "Gmail in the Mail card, Google Calendar in Today and Schedule",
             {field(S::gmailClientId, "Client ID", K::text, false,
                    QStringLiteral("...apps.googleusercontent.com"), none),
              field(S::gmailClientSecret, "Client secret", K::secret, false, QStringLiteral("GOCSPX-..."),
                    QStringLiteral("A desktop client. Mail: read, modify and compose, never send. "
                                   "Calendar: read only."))},
             false,
             none,
             true,
             "Needs a Google desktop OAuth client, then one Connect. The steps to make one are below."});
        t.append(
            {ConnectionId::home_assistant,
             "Home Assistant",
             "The Home card drives your real devices",
             {field(S::homeAssistantURL, "Base URL", K::text, false,
                    QStringLiteral("https://homeassistant.local:8123"), none),
              field(S::homeAssistantToken, "Long-lived token", K::secret, false, QStringLiteral("eyJ..."),
                    QStringLiteral("Profile, Security, Long-lived access tokens.")),
              field(S::homeAssistantCertificate, "Certificate SHA-256", K::text, true, QStringLiteral("AB:CD:..."),
                    QStringLiteral("Only for a hub with its own (self-signed) certificate: the fingerprint Test "
                                   "shows, once you have checked it against the hub's. Pindle then trusts that "
                                   "certificate and no other.")),
              field(S::homeAssistantPlainHTTP, "Plain http", K::choice, true, none,
                    QStringLiteral("An http:// address sends the token unencrypted: anyone on your network can read "
                                   "it and drive your home. Only a hub on this computer is reached that way without "
                                   "asking."),
                    QList<Choice>{{"", "No, use https"},
                                  {"allow", "Allow it: the token can be read on the network"}})},
             false,
             none,
             false,
             "Not set up, so the Home card lists no devices, and Alexa has no way in."});
        t.append({ConnectionId::obsidian,
                  "Obsidian",
                  "Notes land in your vault instead of nowhere",
                  {field(S::obsidianVault, "Vault folder", K::folder, true,
                         QStringLiteral("~/Documents/Obsidian Vault"),
                         QStringLiteral("Blank means the default vault in Documents."))},
                  false,
                  none,
                  false,
                  "No vault chosen, so notes are kept in the app only."});
        t.append({ConnectionId::youtube,
                  "YouTube music",
                  "The Music card, already working",
                  {},
                  true,
                  QStringLiteral("No key needed: songs are found on YouTube over the network and play in the Music card."),
                  false,
                  QString()});
        return t;
    }();
    return table;
}

const ConnectionDef* find(ConnectionId id) {
    for (const ConnectionDef& def : connections())
        if (rawValue(def.id) == rawValue(id)) return &def;
    return nullptr;
}

const ConnectionDef* find(const QString& rawId) {
    const auto id = parseConnectionId(rawId);
    return id ? find(*id) : nullptr;
}

QList<ConnectionField> requiredFields(const ConnectionDef& def) {
    QList<ConnectionField> out;
    for (const ConnectionField& f : def.fields)
        if (!f.optional) out.append(f);
    return out;
}

Status status(const ConnectionDef& def, const QMap<QString, bool>& present,
              const std::optional<TestRecord>& lastTest) {
    if (def.passive) return {ConnectionState::ready, def.readyDetail.value_or(QStringLiteral("Ready."))};
    for (const ConnectionField& f : requiredFields(def))
        if (!present.value(f.key, false)) return {ConnectionState::not_set_up, def.emptyDetail};
    if (!lastTest) return {ConnectionState::not_set_up, QStringLiteral("Saved but never checked. Tap Test.")};
    return {lastTest->ok ? ConnectionState::connected : ConnectionState::error, lastTest->message};
}

QMap<QString, QString> cleanPatch(const ConnectionDef& def, const std::optional<ConnectionField>& revealed,
                                  const QMap<QString, QString>& patch) {
    QStringList allowed;
    for (const ConnectionField& f : def.fields)
        allowed.append(f.key);
    if (revealed) allowed.append(revealed->key);
    QMap<QString, QString> out;
    for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
        if (!allowed.contains(it.key())) continue;
        if (it.value().contains(QChar(0x2022))) continue;
        out.insert(it.key(), it.value());
    }
    return out;
}

QStringList allKeys() {
    QStringList out;
    for (const ConnectionDef& def : connections())
        for (const ConnectionField& f : def.fields)
            out.append(f.key);
    // Kept by earlier versions and edited by no field now, still the app's to count and erase.
    out.append(SecretKey::homeDemo);
    return out;
}

QString narrate(const QList<NarrateRow>& rows) {
    QStringList on, broken, missing;
    for (const NarrateRow& row : rows) {
        switch (row.state) {
        case ConnectionState::connected:
        case ConnectionState::ready:
            on.append(row.name);
            break;
        case ConnectionState::error:
            broken.append(row.name + QStringLiteral(", ") + row.detail);
            break;
        case ConnectionState::not_set_up:
            missing.append(row.name);
            break;
        }
    }
    QStringList sentences;
    sentences.append(on.isEmpty() ? QStringLiteral("Nothing is connected yet.")
                                  : QStringLiteral("Connected: ") + on.join(QStringLiteral(", ")) + u'.');
    if (!broken.isEmpty()) {
        // A detail's own full stop gives way to the separator, so items never meet as "..".
        for (qsizetype i = 0; i + 1 < broken.size(); ++i)
            if (broken[i].endsWith(u'.')) broken[i].chop(1);
        sentences.append(QStringLiteral("Broken: ") + broken.join(QStringLiteral(". ")));
    }
    if (!missing.isEmpty())
        sentences.append(QStringLiteral("Not set up: ") + missing.join(QStringLiteral(", ")) + u'.');
    return sentences.join(u' ');
}

const QList<std::pair<QString, ConnectionId>>& spoken() {
    using C = ConnectionId;
    static const QList<std::pair<QString, ConnectionId>> table = {{"anthropic", C::anthropic},
                                                                  {"claude", C::anthropic},
                                                                  {"key", C::anthropic},
                                                                  {"claude code", C::claude_code},
                                                                  {"claude_code", C::claude_code},
                                                                  {"codex", C::codex},
                                                                  {"github", C::github},
                                                                  {"gmail", C::gmail},
                                                                  {"mail", C::gmail},
                                                                  {"google", C::gmail},
                                                                  {"calendar", C::gmail},
                                                                  {"grok cli", C::grok_cli},
                                                                  {"grok_cli", C::grok_cli},
                                                                  {"grok", C::grok_bot},
                                                                  {"grok bot", C::grok_bot},
                                                                  {"bots", C::grok_bot},
                                                                  {"home assistant", C::home_assistant},
                                                                  {"home", C::home_assistant},
                                                                  {"obsidian", C::obsidian},
                                                                  {"notes", C::obsidian},
                                                                  {"youtube", C::youtube},
                                                                  {"music", C::youtube}};
    return table;
}

std::optional<ConnectionId> resolveSpoken(const QString& text) {
    const QString t = jsTrimmed(text).toLower();
    if (t.isEmpty()) return std::nullopt;
    for (const auto& [phrase, id] : spoken())
        if (phrase == t) return id;
    for (const auto& [phrase, id] : spoken())
        if (t.contains(phrase)) return id;
    return std::nullopt;
}

bool isBlocker(ConnectionId id, ConnectionState state) {
    return id == ConnectionId::anthropic && state != ConnectionState::connected;
}

} // namespace Registry

JSONValue JSONCodec<Choice>::encode(const Choice& c) {
    return JSONObjectBuilder().set("value", c.value).set("label", c.label).build();
}
std::optional<Choice> JSONCodec<Choice>::decode(const JSONValue& v) {
    JSONFields f(v);
    Choice c;
    f.required("value", c.value);
    f.required("label", c.label);
    return f.finish(c);
}

JSONValue JSONCodec<ConnectionField>::encode(const ConnectionField& x) {
    return JSONObjectBuilder()
        .set("key", x.key)
        .set("label", x.label)
        .set("kind", x.kind)
        .set("optional", x.optional)
        .setIfPresent("placeholder", x.placeholder)
        .setIfPresent("hint", x.hint)
        .setIfPresent("choices", x.choices)
        .build();
}
std::optional<ConnectionField> JSONCodec<ConnectionField>::decode(const JSONValue& v) {
    JSONFields f(v);
    ConnectionField x;
    f.required("key", x.key);
    f.required("label", x.label);
    f.required("kind", x.kind);
    f.required("optional", x.optional);
    f.optional("placeholder", x.placeholder);
    f.optional("hint", x.hint);
    f.optional("choices", x.choices);
    return f.finish(x);
}

JSONValue JSONCodec<TestResult>::encode(const TestResult& r) {
    return JSONObjectBuilder()
        .set("ok", r.ok)
        .set("message", r.message)
        .setIfPresent("reveal", r.reveal)
        .build();
}
std::optional<TestResult> JSONCodec<TestResult>::decode(const JSONValue& v) {
    JSONFields f(v);
    TestResult r;
    f.required("ok", r.ok);
    f.required("message", r.message);
    f.optional("reveal", r.reveal);
    return f.finish(r);
}

JSONValue JSONCodec<TestRecord>::encode(const TestRecord& r) {
    return JSONObjectBuilder().set("ok", r.ok).set("message", r.message).set("at", r.at).build();
}
std::optional<TestRecord> JSONCodec<TestRecord>::decode(const JSONValue& v) {
    JSONFields f(v);
    TestRecord r;
    f.required("ok", r.ok);
    f.required("message", r.message);
    f.required("at", r.at);
    return f.finish(r);
}

} // namespace vetra
