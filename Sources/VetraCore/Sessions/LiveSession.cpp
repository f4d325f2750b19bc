#include "VetraCore/Sessions/LiveSession.h"

namespace vetra {

namespace {

struct AgentRow {
    AgentKind kind;
    const char* raw;
    const char* display;
    const char* product;
    const char* command;
    bool toolsUnlogged;
    bool untimed;
};

constexpr AgentRow kAgents[] = {
    {AgentKind::claude, "claude", "Claude", "Claude Code", "claude", false, false},
    {AgentKind::codex, "codex", "Codex", "Codex", "codex", false, false},
    {AgentKind::grok, "grok", "Grok", "Grok", "grok", false, false},
    {AgentKind::cursor, "cursor", "Cursor", "Cursor", "cursor-agent", true, true},
    {AgentKind::gemini, "gemini", "Gemini", "Gemini CLI", "gemini", true, false},
    {AgentKind::aider, "aider", "Aider", "Aider", "aider", true, true},
    {AgentKind::opencode, "opencode", "OpenCode", "OpenCode", "opencode", false, false},
};

const AgentRow& row(AgentKind kind) { return kAgents[static_cast<int>(kind)]; }

template <typename E, std::size_t N>
std::optional<E> parseFrom(const std::array<E, N>& cases, const QString& raw) {
    for (E c : cases) {
        if (rawValue(c) == raw) return c;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(AgentKind kind) { return QString::fromLatin1(row(kind).raw); }
QString displayName(AgentKind kind) { return QString::fromLatin1(row(kind).display); }
QString productName(AgentKind kind) { return QString::fromLatin1(row(kind).product); }
QString command(AgentKind kind) { return QString::fromLatin1(row(kind).command); }
bool toolsUnlogged(AgentKind kind) { return row(kind).toolsUnlogged; }
bool untimed(AgentKind kind) { return row(kind).untimed; }

const std::array<AgentKind, 7>& allAgentKinds() {
    static const std::array<AgentKind, 7> all = {AgentKind::claude,  AgentKind::codex,  AgentKind::grok,
                                                 AgentKind::cursor,  AgentKind::gemini, AgentKind::aider,
                                                 AgentKind::opencode};
    return all;
}

std::optional<AgentKind> parseAgentKind(const QString& raw) { return parseFrom(allAgentKinds(), raw); }

QString rawValue(LiveActivity activity) {
    switch (activity) {
    case LiveActivity::idle:
        return QStringLiteral("idle");
    case LiveActivity::asleep:
        return QStringLiteral("asleep");
    case LiveActivity::thinking:
        return QStringLiteral("thinking");
    case LiveActivity::tool:
        return QStringLiteral("tool");
    case LiveActivity::waiting:
        return QStringLiteral("waiting");
    case LiveActivity::finished:
        return QStringLiteral("finished");
    }
    return {};
}

const std::array<LiveActivity, 6>& allLiveActivities() {
    static const std::array<LiveActivity, 6> all = {LiveActivity::idle,     LiveActivity::asleep,
                                                    LiveActivity::thinking, LiveActivity::tool,
                                                    LiveActivity::waiting,  LiveActivity::finished};
    return all;
}

std::optional<LiveActivity> parseLiveActivity(const QString& raw) {
    return parseFrom(allLiveActivities(), raw);
}

bool isActive(LiveActivity activity) {
    return activity == LiveActivity::thinking || activity == LiveActivity::tool ||
           activity == LiveActivity::waiting;
}

QString rawValue(WaitReason reason) {
    switch (reason) {
    case WaitReason::approval:
        return QStringLiteral("approval");
    case WaitReason::answer:
        return QStringLiteral("answer");
    case WaitReason::plan:
        return QStringLiteral("plan");
    case WaitReason::reply:
        return QStringLiteral("reply");
    }
    return {};
}

std::optional<WaitReason> parseWaitReason(const QString& raw) {
    static const std::array<WaitReason, 4> all = {WaitReason::approval, WaitReason::answer, WaitReason::plan,
                                                  WaitReason::reply};
    return parseFrom(all, raw);
}

QString rawValue(LiveTailItem::Kind kind) {
    switch (kind) {
    case LiveTailItem::Kind::tool:
        return QStringLiteral("tool");
    case LiveTailItem::Kind::text:
        return QStringLiteral("text");
    case LiveTailItem::Kind::prompt:
        return QStringLiteral("prompt");
    }
    return {};
}

std::optional<LiveTailItem::Kind> parseLiveTailItemKind(const QString& raw) {
    static const std::array<LiveTailItem::Kind, 3> all = {LiveTailItem::Kind::tool, LiveTailItem::Kind::text,
                                                          LiveTailItem::Kind::prompt};
    return parseFrom(all, raw);
}

QString rawValue(LiveSession::Source source) {
    switch (source) {
    case LiveSession::Source::process:
        return QStringLiteral("process");
    case LiveSession::Source::transcript:
        return QStringLiteral("transcript");
    case LiveSession::Source::both:
        return QStringLiteral("both");
    }
    return {};
}

std::optional<LiveSession::Source> parseLiveSessionSource(const QString& raw) {
    static const std::array<LiveSession::Source, 3> all = {
        LiveSession::Source::process, LiveSession::Source::transcript, LiveSession::Source::both};
    return parseFrom(all, raw);
}

namespace SessionColors {

const std::array<QString, 5>& all() {
    static const std::array<QString, 5> colors = {QStringLiteral("#6D9EF0"), QStringLiteral("#F27BB5"),
                                                  QStringLiteral("#B9A6F2"), QStringLiteral("#7FD6A8"),
                                                  QStringLiteral("#F2C07B")};
    return colors;
}

const std::array<QString, 5>& names() {
    static const std::array<QString, 5> words = {QStringLiteral("blue"), QStringLiteral("pink"),
                                                 QStringLiteral("lilac"), QStringLiteral("mint"),
                                                 QStringLiteral("amber")};
    return words;
}

QString forSession(const QString& id) {
    // Hashing UTF-16 units (not UTF-8 bytes) keeps colours stable with the ids other
    // parts of the app already store.
    std::uint32_t h = 2166136261u;
    for (QChar unit : id) {
        h ^= unit.unicode();
        h *= 16777619u;
    }
    return all()[h % 5];
}

QString name(const QString& color) {
    const QString upper = color.toUpper();
    for (std::size_t i = 0; i < all().size(); ++i) {
        if (all()[i] == upper) return names()[i];
    }
    return names()[0];
}

} // namespace SessionColors

namespace ActivityWords {

QString waitWords(std::optional<WaitReason> waitingFor, const std::optional<QString>& tool) {
    switch (waitingFor.value_or(WaitReason::reply)) {
    case WaitReason::approval:
        return tool ? QStringLiteral("needs your yes for ") + *tool : QStringLiteral("needs your yes");
    case WaitReason::answer:
        return QStringLiteral("has a question for you");
    case WaitReason::plan:
        return QStringLiteral("has a plan for you to approve");
    case WaitReason::reply:
        break;
    }
    return QStringLiteral("done, your turn");
}

QString word(LiveActivity activity, const std::optional<QString>& tool,
             std::optional<WaitReason> waitingFor) {
    switch (activity) {
    case LiveActivity::idle:
        return QStringLiteral("idle");
    case LiveActivity::asleep:
        return QStringLiteral("asleep");
    case LiveActivity::thinking:
        return QStringLiteral("thinking");
    case LiveActivity::tool:
        if (!tool) return QStringLiteral("running a tool");
        if (*tool == QLatin1String("Agent") || *tool == QLatin1String("Task"))
            return QStringLiteral("running agents");
        return QStringLiteral("running ") + *tool;
    case LiveActivity::waiting:
        return waitWords(waitingFor, tool);
    case LiveActivity::finished:
        return QStringLiteral("finished");
    }
    return {};
}

} // namespace ActivityWords

} // namespace vetra
