#include "VetraCore/Setup/SetupRowWords.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Setup/SetupRules.h"

namespace vetra::SetupRowWords {

using Setup::RowId;

namespace {

QString value(const std::optional<ConnectionView>& view, const QString& key) {
    return view ? view->values.value(key) : QString();
}

QString counted(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString binaryWord(RowId row) {
    if (row == RowId::codex) return QStringLiteral("codex");
    if (row == RowId::grok_cli) return QStringLiteral("grok");
    return QStringLiteral("claude");
}

} // namespace

bool isSet(const std::optional<ConnectionView>& view, const QString& key) { return !value(view, key).isEmpty(); }

QString title(RowId row, const std::optional<ConnectionView>& view) {
    if (const auto system = Setup::systemRow(row)) {
        const QString name = Setup::rowName(*system);
        return name.isEmpty() ? Setup::rawValue(row) : name;
    }
    return view ? view->name : Setup::rawValue(row);
}

QString unlocks(RowId row, const std::optional<ConnectionView>& view) {
    if (const auto system = Setup::systemRow(row)) return Setup::rowUnlocks(*system);
    return view ? view->unlocks : QString();
}

QString modelName(const QString& id) {
    if (id == u"claude-sonnet-5") return QStringLiteral("Claude Sonnet 5");
    if (id == u"claude-opus-5") return QStringLiteral("Claude Opus 5");
    return id;
}

QString usingSentence(RowId row, const Inputs& in) {
    const auto shortPath = [&in](const QString& path) { return Setup::shortPath(path, in.home); };
    const auto& v = in.view;
    switch (row) {
    case RowId::anthropic: {
        if (!v || !isSet(v, SecretKey::anthropicKey)) return {};
        QStringList parts{QStringLiteral("Key ") + value(v, SecretKey::anthropicKey)};
        if (isSet(v, SecretKey::anthropicWorkspace)) parts << QStringLiteral("workspace ") + value(v, SecretKey::anthropicWorkspace);
        const QString model = isSet(v, SecretKey::assistantModel) ? value(v, SecretKey::assistantModel)
                                                                  : QStringLiteral("claude-sonnet-5");
        parts << modelName(model);
        return parts.join(QStringLiteral(", "));
    }
    case RowId::claude_code:
    case RowId::codex:
    case RowId::grok_cli: {
        const QString key = cliKey(row);
        QString out = isSet(v, key) ? shortPath(value(v, key)) : binaryWord(row) + QStringLiteral(" on your PATH");
        if (!in.facts || row == RowId::grok_cli) return out;
        const Setup::AgentsFact& a = in.facts->agents;
        if (row == RowId::claude_code)
            return out + QStringLiteral(". ") + counted(a.liveSessions, QStringLiteral("session"), QStringLiteral("sessions")) +
                   QStringLiteral(" alive now, ") +
                   counted(a.claudeProjects.count, QStringLiteral("project"), QStringLiteral("projects")) +
                   QStringLiteral(" in ") + shortPath(a.claudeProjects.path) + QLatin1Char('.');
        return out + QStringLiteral(". ") +
               (a.codexSessions.exists ? QStringLiteral("Sessions in ") + shortPath(a.codexSessions.path) + QLatin1Char('.')
                                       : QStringLiteral("No Codex sessions on this computer yet."));
    }
    case RowId::grok_bot:
        if (!in.facts) return {};
        return shortPath(in.facts->grok.path) +
               (in.facts->grok.isDefault ? QStringLiteral(", the default") : QStringLiteral(", a path you chose"));
    case RowId::github:
        return isSet(v, SecretKey::githubUser) ? QStringLiteral("github.com/") + value(v, SecretKey::githubUser) : QString();
    case RowId::gmail:
        if (v && v->google && !v->google->account.isEmpty()) return v->google->account;
        return isSet(v, SecretKey::gmailClientId) ? QStringLiteral("Client saved, not signed in yet") : QString();
    case RowId::home_assistant:
        return v && v->values.contains(SecretKey::homeAssistantURL) ? v->values.value(SecretKey::homeAssistantURL)
                                                                    : QString();
    case RowId::obsidian:
        return isSet(v, SecretKey::obsidianVault) ? shortPath(value(v, SecretKey::obsidianVault))
                                                  : QStringLiteral("~/Documents/Obsidian Vault, the default");
    case RowId::youtube:
    case RowId::desktopCalendar:
    case RowId::microphone:
        return {};
    case RowId::speech:
        return in.facts && in.facts->speech.binary ? shortPath(*in.facts->speech.binary) : QString();
    case RowId::alexa: {
        if (!in.facts || !in.facts->alexa || in.facts->alexa->state != Setup::AlexaState::ready) return {};
        const Setup::AlexaFact& a = *in.facts->alexa;
        QString out = (a.integration == Setup::AlexaIntegration::alexaMedia ? QStringLiteral("Alexa Media Player")
                                                                             : QStringLiteral("Alexa Devices")) +
                      QStringLiteral(" in Home Assistant, ") + QString::number(a.devices) + QStringLiteral(" Echo") +
                      (a.devices == 1 ? QString() : QStringLiteral("s"));
        if (a.routines >= 1) out += QStringLiteral(", ") + counted(a.routines, QStringLiteral("routine"), QStringLiteral("routines"));
        return out;
    }
    }
    return {};
}

bool canDisconnect(const std::optional<ConnectionView>& view) {
    if (!view || view->passive) return false;
    if (view->google && view->google->signedIn) return true;
    for (const ConnectionField& f : view->fields)
        if (view->sources.value(f.key, ValueSource::none) == ValueSource::vault) return true;
    return false;
}

QString cliKey(RowId row) {
    if (row == RowId::codex) return SecretKey::codexCli;
    if (row == RowId::grok_cli) return SecretKey::grokCli;
    return SecretKey::claudeCli;
}

QString googleLabel(const ConnectionView& view, bool hasDrafts) {
    const bool client = !view.values.value(SecretKey::gmailClientId).isEmpty();
    const bool secret = client && !view.values.value(SecretKey::gmailClientSecret).isEmpty();
    const bool signedIn = view.google && view.google->signedIn;
    const bool calendar = view.google && view.google->calendar;
    if (!client || !secret || hasDrafts) return QStringLiteral("Save and sign in");
    if (signedIn && calendar) return QStringLiteral("Sign in again");
    if (signedIn) return QStringLiteral("Add Calendar");
    return QStringLiteral("Sign in with Google");
}

std::optional<Primary> primary(RowId row, const Inputs& in) {
    switch (row) {
    case RowId::anthropic:
    case RowId::github:
    case RowId::home_assistant:
    case RowId::youtube:
        if (!in.view) return std::nullopt;
        return Primary{QStringLiteral("Save and test"), QStringLiteral("Saving and testing")};
    case RowId::claude_code:
    case RowId::codex:
    case RowId::grok_cli:
        return Primary{in.hasDrafts ? QStringLiteral("Save and find it") : QStringLiteral("Find it"), QStringLiteral("Looking")};
    case RowId::grok_bot:
        return Primary{in.hasDrafts ? QStringLiteral("Save and check") : QStringLiteral("Check the bridge"),
                       QStringLiteral("Reading the bridge")};
    case RowId::gmail:
        if (!in.view) return std::nullopt;
        return Primary{googleLabel(*in.view, in.hasDrafts), QStringLiteral("Finish signing in in your browser")};
    case RowId::obsidian:
        return Primary{isSet(in.view, SecretKey::obsidianVault) ? QStringLiteral("Choose another vault")
                                                                 : QStringLiteral("Choose your vault"),
                       QStringLiteral("Waiting for the folder picker")};
    case RowId::desktopCalendar:
        return Primary{QStringLiteral("Check both"), QStringLiteral("Asking the calendar service")};
    case RowId::microphone:
        return Primary{QStringLiteral("Check the microphone"), QStringLiteral("Asking the sound server")};
    case RowId::speech:
        // With no microphone, listening would only fail: the row checks for one instead.
        if (nothingToHear(in)) return Primary{QStringLiteral("Check the microphone"), QStringLiteral("Asking the sound server")};
        return Primary{QStringLiteral("Listen"), QStringLiteral("Listening. Say anything.")};
    case RowId::alexa:
        return Primary{QStringLiteral("Check for Alexa"), QStringLiteral("Asking Home Assistant")};
    }
    return std::nullopt;
}

QString disconnected(const QString& key, const std::optional<ConnectionView>& view) {
    const QString name = view ? view->name : key;
    const QString detail = view ? view->detail : QString();
    return (name + QStringLiteral(" disconnected. ") + detail).trimmed();
}

bool nothingToHear(const Inputs& in) { return in.facts && in.facts->mic == Setup::MicAccess::absent; }

QString testLabel(RowId row, const Inputs& in) {
    return row == RowId::speech && !nothingToHear(in) ? QStringLiteral("Listen") : QStringLiteral("Test");
}

Expand expand(bool open, Setup::RowState state) {
    if (open) return {QStringLiteral("Close"), true};
    if (state == Setup::RowState::not_set_up || state == Setup::RowState::error) return {QStringLiteral("Connect"), false};
    // Nothing to connect on this computer: the row opens to say why.
    if (state == Setup::RowState::unavailable) return {QStringLiteral("Details"), false};
    return {QStringLiteral("Edit"), false};
}

QString googleStepsLead() {
    return QStringLiteral("Google needs a desktop OAuth client from you first, a three minute job in the Google Cloud "
                          "Console:");
}

QStringList googleSteps() {
    return {QStringLiteral("Make a project there, or pick one you have."),
            QStringLiteral("Under APIs and services, Library, turn on the Gmail API and the Google Calendar API."),
            QStringLiteral("Under Google Auth Platform, Audience, choose External and add your own address as a test "
                           "user."),
            QStringLiteral("Under Clients, create a client of the type Desktop app, then paste its Client ID and "
                           "Client secret below and press Connect.")};
}

} // namespace vetra::SetupRowWords
