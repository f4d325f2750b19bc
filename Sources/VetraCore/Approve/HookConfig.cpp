#include "VetraCore/Approve/HookConfig.h"

namespace vetra {
namespace HookConfig {

namespace {

bool isBlank(const QByteArray& bytes) {
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

// The settings object of the content; throws for content that is not blank and not an
// object.
PlainJSON root(const std::optional<QByteArray>& content, const QString& path) {
    if (!content || isBlank(*content)) return PlainJSON::object();
    std::string_view text(content->constData(), static_cast<std::size_t>(content->size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // a byte-order mark
    auto parsed = PlainJSON::parse(text);
    if (!parsed || !parsed->isObject()) throw Failure(path);
    return std::move(*parsed);
}

bool isOurHook(const PlainJSON& hook) {
    if (!hook.isObject()) return false;
    const PlainJSON* command = hook.find("command");
    return command && command->isString() && command->text().find(helperName) != std::string::npos;
}

// The event's entries without the app's hooks; entries left without hooks go.
PlainJSON without(const PlainJSON& entries) {
    PlainJSON kept = PlainJSON::array();
    for (const PlainJSON& entry : entries.items()) {
        const PlainJSON* hooks = entry.isObject() ? entry.find("hooks") : nullptr;
        if (!entry.isObject() || entry.members().empty() || !hooks || !hooks->isArray()) {
            kept.items().push_back(entry);
            continue;
        }
        PlainJSON remaining = PlainJSON::array();
        for (const PlainJSON& hook : hooks->items())
            if (!isOurHook(hook)) remaining.items().push_back(hook);
        if (remaining.items().size() == hooks->items().size()) {
            kept.items().push_back(entry);
        } else if (!remaining.items().empty()) {
            PlainJSON changed = entry;
            changed.set("hooks", std::move(remaining));
            kept.items().push_back(std::move(changed));
        }
    }
    return kept;
}

std::string utf8(const QString& s) { return s.toStdString(); }

// The time-out an agent's settings hold for its hook, in the unit that agent reads: Gemini
// CLI milliseconds, the others seconds.
int timeoutOf(ApproveWire::Agent agent) {
    const double seconds = ApproveWire::hookTimeoutSeconds(agent);
    return int(agent == ApproveWire::Agent::gemini ? seconds * 1000 : seconds);
}

} // namespace

Failure::Failure(QString p) : std::runtime_error("unreadable settings file"), path(std::move(p)) {}

Target Target::claude(const QString& home) {
    return {ApproveWire::Agent::claude,
            home + QStringLiteral("/.claude/settings.json"),
            QStringLiteral("PermissionRequest"),
            std::nullopt,
            false,
            timeoutOf(ApproveWire::Agent::claude)};
}

Target Target::codex(const QString& home) {
    return {ApproveWire::Agent::codex,
            home + QStringLiteral("/.codex/hooks.json"),
            QStringLiteral("PermissionRequest"),
            std::nullopt,
            false,
            timeoutOf(ApproveWire::Agent::codex)};
}

Target Target::grok(const QString& home) {
    return {ApproveWire::Agent::grok,
            home + QStringLiteral("/.grok/hooks/pindle.json"),
            QStringLiteral("Notification"),
            QStringLiteral("permission_prompt"),
            true,
            timeoutOf(ApproveWire::Agent::grok)};
}

Target Target::gemini(const QString& home) {
    return {ApproveWire::Agent::gemini,
            home + QStringLiteral("/.gemini/settings.json"),
            QStringLiteral("Notification"),
            std::nullopt,
            false,
            timeoutOf(ApproveWire::Agent::gemini)};
}

QList<Target> Target::all(const QString& home) {
    return {claude(home), codex(home), grok(home), gemini(home)};
}

Target Target::of(ApproveWire::Agent agent, const QString& home) {
    switch (agent) {
    case ApproveWire::Agent::claude:
        return claude(home);
    case ApproveWire::Agent::codex:
        return codex(home);
    case ApproveWire::Agent::grok:
        return grok(home);
    case ApproveWire::Agent::gemini:
        return gemini(home);
    }
    return claude(home);
}

QString command(const QString& helper, ApproveWire::Agent agent) {
    QString quoted = helper;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QStringLiteral("' ") + QLatin1String(ApproveWire::raw(agent));
}

QByteArray encode(const PlainJSON& settings) {
    std::string text = settings.write({.pretty = true, .sortKeys = true, .escapeSlashes = false});
    text += '\n';
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray install(const std::optional<QByteArray>& old, const Target& target, const QString& helper) {
    PlainJSON settings = root(old, target.path);
    const std::string event = utf8(target.event);
    PlainJSON hooks = PlainJSON::object();
    if (const PlainJSON* h = settings.find("hooks"); h && h->isObject()) hooks = *h;
    PlainJSON entries = PlainJSON::array();
    if (const PlainJSON* e = hooks.find(event); e && e->isArray()) entries = *e;

    entries = without(entries);
    PlainJSON hook = PlainJSON::object();
    hook.set("type", PlainJSON::string("command"));
    hook.set("command", PlainJSON::string(utf8(command(helper, target.agent))));
    hook.set("timeout", PlainJSON::integer(target.timeout));
    PlainJSON entry = PlainJSON::object();
    entry.set("hooks", PlainJSON::array({std::move(hook)}));
    if (target.matcher) entry.set("matcher", PlainJSON::string(utf8(*target.matcher)));
    entries.items().push_back(std::move(entry));

    hooks.set(event, std::move(entries));
    settings.set("hooks", std::move(hooks));
    return encode(settings);
}

std::optional<QByteArray> remove(const std::optional<QByteArray>& old, const Target& target) {
    PlainJSON settings = root(old, target.path);
    const std::string event = utf8(target.event);
    if (PlainJSON* hooks = settings.find("hooks"); hooks && hooks->isObject()) {
        if (const PlainJSON* entries = hooks->find(event); entries && entries->isArray()) {
            PlainJSON left = without(*entries);
            if (!left.items().empty())
                hooks->set(event, std::move(left));
            else
                hooks->remove(event);
            if (hooks->members().empty()) settings.remove("hooks");
        }
    }
    if (target.ownsFile && settings.members().empty()) return std::nullopt;
    return encode(settings);
}

std::optional<QString> helperOf(const QString& command) {
    // The form `command` writes: the path in single quotes, each inner quote as '\'', then
    // one space and the agent's name.
    if (!command.startsWith(QLatin1Char('\''))) return std::nullopt;
    QString path;
    qsizetype i = 1;
    while (i < command.size()) {
        if (command.at(i) != QLatin1Char('\'')) {
            path += command.at(i++);
            continue;
        }
        if (command.mid(i, 4) == QLatin1String("'\\''")) {
            path += QLatin1Char('\'');
            i += 4;
            continue;
        }
        break; // the closing quote
    }
    if (i >= command.size() || path.isEmpty()) return std::nullopt;
    const QString rest = command.mid(i + 1);
    if (!rest.startsWith(QLatin1Char(' ')) || rest.mid(1).contains(QLatin1Char(' '))) return std::nullopt;
    return path;
}

QStringList installedCommands(const std::optional<QByteArray>& old, const Target& target) {
    PlainJSON settings;
    try {
        settings = root(old, target.path);
    } catch (const Failure&) {
        return {};
    }
    QStringList out;
    const PlainJSON* hooks = settings.find("hooks");
    const PlainJSON* entries = hooks && hooks->isObject() ? hooks->find(utf8(target.event)) : nullptr;
    if (!entries || !entries->isArray()) return out;
    for (const PlainJSON& entry : entries->items()) {
        const PlainJSON* list = entry.isObject() ? entry.find("hooks") : nullptr;
        if (!list || !list->isArray()) continue;
        for (const PlainJSON& hook : list->items())
            if (isOurHook(hook)) out << QString::fromStdString(hook.find("command")->text());
    }
    return out;
}

bool isInstalled(const std::optional<QByteArray>& old, const Target& target) {
    return !installedCommands(old, target).isEmpty();
}

} // namespace HookConfig
} // namespace vetra
