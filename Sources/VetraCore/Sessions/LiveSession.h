#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

// The coding-agent command-line tools whose sessions we follow, in a fixed order.
enum class AgentKind { claude, codex, grok, cursor, gemini, aider, opencode };

QString rawValue(AgentKind kind);
std::optional<AgentKind> parseAgentKind(const QString& raw);
const std::array<AgentKind, 7>& allAgentKinds();
// Short name for running text ("Claude").
QString displayName(AgentKind kind);
// Full product name for cards and setup rows ("Claude Code").
QString productName(AgentKind kind);
// The tool's command-line program ("cursor-agent").
QString command(AgentKind kind);
// The transcript does not show a tool run while it is under way.
bool toolsUnlogged(AgentKind kind);
// Transcript lines carry no time of their own.
bool untimed(AgentKind kind);

enum class LiveActivity { idle, asleep, thinking, tool, waiting, finished };

QString rawValue(LiveActivity activity);
std::optional<LiveActivity> parseLiveActivity(const QString& raw);
const std::array<LiveActivity, 6>& allLiveActivities();
// Thinking, running a tool or waiting for the user.
bool isActive(LiveActivity activity);

// Why a session waits for the user.
enum class WaitReason { approval, answer, plan, reply };

QString rawValue(WaitReason reason);
std::optional<WaitReason> parseWaitReason(const QString& raw);

// One recent step of a session's timeline.
struct LiveTailItem {
    enum class Kind { tool, text, prompt };

    Kind kind = Kind::text;
    std::optional<QString> name; // the tool's name for a tool step
    QString text;                // argument, reply or prompt, already clipped
    std::optional<double> at;    // ms since 1970, when the transcript dates it

    bool operator==(const LiveTailItem&) const = default;
};

QString rawValue(LiveTailItem::Kind kind);
std::optional<LiveTailItem::Kind> parseLiveTailItemKind(const QString& raw);

// A question an agent puts to the user, with the answers it offers.
struct LiveQuestion {
    QString text;
    std::optional<QStringList> options;

    bool operator==(const LiveQuestion&) const = default;
};

// The application hosting a session's terminal.
struct SessionHost {
    QString app;        // "Terminal", "Ghostty", ...; empty when unknown
    bool exact = false; // the session's own window or tab can be raised

    bool operator==(const SessionHost&) const = default;
};

// One coding-agent session as the whole application sees it. Built fresh on every
// rescan and only read afterwards; copies are cheap and safe on any thread.
struct LiveSession {
    // How the session was seen.
    enum class Source { process, transcript, both };

    QString id;
    AgentKind agent = AgentKind::claude;
    QString folder; // last path component of cwd
    QString cwd;
    std::optional<QString> model;
    double startedAt = 0;
    double lastActivityAt = 0;
    qint64 tokens = 0;
    qint64 turns = 0;
    bool partial = false; // only the file's tail was read; counts cover that part
    LiveActivity activity = LiveActivity::idle;
    QString detail;
    std::optional<QString> tool;
    std::optional<WaitReason> waitingFor;
    std::optional<QString> waitKey;
    bool stopped = false;
    QString color;
    std::optional<qint32> pid;
    Source source = Source::transcript;
    bool resumed = false;
    QList<LiveTailItem> tail; // oldest first, at most 40
    std::optional<SessionHost> host;
    std::optional<QString> said;
    std::optional<QList<LiveQuestion>> questions;
    std::optional<QString> plan;
    std::optional<QString> call;
    std::optional<QString> lineKey;

    bool operator==(const LiveSession&) const = default;
};

QString rawValue(LiveSession::Source source);
std::optional<LiveSession::Source> parseLiveSessionSource(const QString& raw);

// The five session colours and the rule that gives a session its preferred one.
namespace SessionColors {
const std::array<QString, 5>& all();
const std::array<QString, 5>& names();
// FNV-1a over the id's UTF-16 code units, modulo the palette size.
QString forSession(const QString& id);
// The colour word of a colour ("blue" for anything outside the palette).
QString name(const QString& color);
} // namespace SessionColors

// A few plain words for an activity, for chips, cards and the summary board.
namespace ActivityWords {
QString word(LiveActivity activity, const std::optional<QString>& tool, std::optional<WaitReason> waitingFor);
QString waitWords(std::optional<WaitReason> waitingFor, const std::optional<QString>& tool);
} // namespace ActivityWords

} // namespace vetra
