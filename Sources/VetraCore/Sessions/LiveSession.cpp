#include "VetraCore/Sessions/LiveSession.h"

#include "VetraCore/Support/EnumQText.h"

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

constexpr EnumRow<LiveActivity> kActivities[] = {
    {LiveActivity::idle, "idle"}, {LiveActivity::asleep, "asleep"},   {LiveActivity::thinking, "thinking"},
    {LiveActivity::tool, "tool"}, {LiveActivity::waiting, "waiting"}, {LiveActivity::finished, "finished"}};
constexpr EnumRow<WaitReason> kWaitReasons[] = {{WaitReason::approval, "approval"},
                                                {WaitReason::answer, "answer"},
                                                {WaitReason::plan, "plan"},
                                                {WaitReason::reply, "reply"}};
constexpr EnumRow<LiveTailItem::Kind> kTailKinds[] = {
    {LiveTailItem::Kind::tool, "tool"}, {LiveTailItem::Kind::text, "text"}, {LiveTailItem::Kind::prompt, "prompt"}};
constexpr EnumRow<LiveSession::Source> kSources[] = {{LiveSession::Source::process, "process"},
                                                     {LiveSession::Source::transcript, "transcript"},
                                                     {LiveSession::Source::both, "both"}};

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

std::optional<AgentKind> parseAgentKind(const QString& raw) {
    for (const auto& r : kAgents)
        if (raw == QLatin1String(r.raw)) return r.kind;
    return std::nullopt;
}

QString rawValue(LiveActivity activity) { return rawText(kActivities, activity); }

const std::array<LiveActivity, 6>& allLiveActivities() {
    static const std::array<LiveActivity, 6> all = {LiveActivity::idle,     LiveActivity::asleep,
                                                    LiveActivity::thinking, LiveActivity::tool,
                                                    LiveActivity::waiting,  LiveActivity::finished};
    return all;
}

std::optional<LiveActivity> parseLiveActivity(const QString& raw) { return parseText(kActivities, raw); }

bool isActive(LiveActivity activity) {
    return activity == LiveActivity::thinking || activity == LiveActivity::tool ||
           activity == LiveActivity::waiting;
}

QString rawValue(WaitReason reason) { return rawText(kWaitReasons, reason); }
std::optional<WaitReason> parseWaitReason(const QString& raw) { return parseText(kWaitReasons, raw); }

QString rawValue(LiveTailItem::Kind kind) { return rawText(kTailKinds, kind); }
std::optional<LiveTailItem::Kind> parseLiveTailItemKind(const QString& raw) { return parseText(kTailKinds, raw); }

QString rawValue(LiveSession::Source source) { return rawText(kSources, source); }
std::optional<LiveSession::Source> parseLiveSessionSource(const QString& raw) { return parseText(kSources, raw); }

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
