#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The setup vocabulary: the fourteen rows (ten connections, four checks of this machine),
// the five groups of the setup home, the facts gathered about this machine, and the small
// values every setup screen shares. Plain values; the tables are process-wide constants.
namespace vetra::Setup {

enum class RowId {
    anthropic,
    claude_code,
    codex,
    grok_cli,
    grok_bot,
    github,
    gmail,
    home_assistant,
    obsidian,
    youtube,
    desktopCalendar,
    microphone,
    speech,
    alexa
};
enum class SystemRowId { desktopCalendar, microphone, speech, alexa };
enum class GroupId { ai, agents, day, home, voice };
enum class FocusGroup { ai, agents, day, home, voice, data, truth };
// `unavailable`: this computer lacks what the row needs (no microphone): nothing to connect.
enum class RowState { connected, error, not_set_up, ready, checking, unavailable };
// `absent`: the sound server has no input to hear with.
enum class MicAccess { granted, denied, restricted, notDetermined, unknown, absent };
enum class PermissionState { ok, denied, off, error, unavailable, unknown };
enum class AlexaState { noHub, hubOffline, notFound, ready };
enum class AlexaIntegration { alexaDevices, alexaMedia };

QString rawValue(RowId v);
QString rawValue(SystemRowId v);
QString rawValue(GroupId v);
QString rawValue(FocusGroup v);
QString rawValue(RowState v);
QString rawValue(MicAccess v);
QString rawValue(PermissionState v);
QString rawValue(AlexaState v);
QString rawValue(AlexaIntegration v);

// Exact, case-sensitive parsing of the text forms; anything else gives nothing.
std::optional<RowId> parseRowId(const QString& text);
std::optional<SystemRowId> parseSystemRowId(const QString& text);
std::optional<GroupId> parseGroupId(const QString& text);
std::optional<FocusGroup> parseFocusGroup(const QString& text);
std::optional<RowState> parseRowState(const QString& text);
std::optional<MicAccess> parseMicAccess(const QString& text);
std::optional<PermissionState> parsePermissionState(const QString& text);
std::optional<AlexaState> parseAlexaState(const QString& text);
std::optional<AlexaIntegration> parseAlexaIntegration(const QString& text);

const QList<RowId>& allRowIds();
const QList<SystemRowId>& allSystemRowIds();
const QList<GroupId>& allGroupIds();

// The system row of the same text; nothing for the ten connection rows.
std::optional<SystemRowId> systemRow(RowId row);
RowId rowOf(SystemRowId row);
bool isConnectionRow(RowId row);
bool isSystemRow(const QString& text);
std::optional<GroupId> groupOf(FocusGroup focus);
FocusGroup focusOf(GroupId group);

// Display names and unlock sentences of the four checks of this machine.
QString rowName(SystemRowId row);
QString rowUnlocks(SystemRowId row);

struct GroupDef {
    GroupId id;
    QString title;
    QString blurb;
    QList<RowId> rows;
    bool operator==(const GroupDef&) const = default;
};
const QList<GroupDef>& groups();

struct RowStatus {
    RowState state = RowState::checking;
    QString detail;
    bool operator==(const RowStatus&) const = default;
};

struct Count {
    qint64 working = 0;
    qint64 total = 0;
    bool operator==(const Count&) const = default;
};

struct Focus {
    std::optional<FocusGroup> group;
    std::optional<RowId> row;
    bool operator==(const Focus&) const = default;
};

// What the row rules read of one connection of the connections hub. The hub keeps the
// whole record; until it exists the setup model fills these four fields itself.
struct ConnectionView {
    QString id;
    QString name;
    QString state; // "connected", "error", "not_set_up" or "ready"
    QString detail;
    bool operator==(const ConnectionView&) const = default;
};

struct ListenTest {
    bool ok = false;
    QString message;
    double at = 0;
    bool operator==(const ListenTest&) const = default;
};
struct SpeechFact {
    std::optional<QString> binary;
    std::optional<ListenTest> test;
    bool operator==(const SpeechFact&) const = default;
};
struct PermissionFact {
    PermissionState state = PermissionState::unknown;
    QString detail;
    // False while the source is allowed but nothing has read it yet.
    bool read = true;
    bool operator==(const PermissionFact&) const = default;
};
struct DesktopCalendarFact {
    PermissionFact calendar;
    PermissionFact reminders;
    bool operator==(const DesktopCalendarFact&) const = default;
};
struct AgentsFact {
    struct Projects {
        QString path;
        qint64 count = 0;
        bool operator==(const Projects&) const = default;
    };
    struct Sessions {
        QString path;
        bool exists = false;
        bool operator==(const Sessions&) const = default;
    };
    qint64 liveSessions = 0;
    Projects claudeProjects;
    Sessions codexSessions;
    bool operator==(const AgentsFact&) const = default;
};
struct GrokFact {
    QString path;
    bool isDefault = true;
    bool appInstalled = false;
    QStringList bots;
    bool operator==(const GrokFact&) const = default;
};
struct AlexaFact {
    AlexaState state = AlexaState::noHub;
    std::optional<AlexaIntegration> integration;
    qint64 devices = 0;
    qint64 routines = 0;
    QString message;
    bool operator==(const AlexaFact&) const = default;
};

struct Facts {
    QString platform;
    QString home;
    MicAccess mic = MicAccess::unknown;
    SpeechFact speech;
    DesktopCalendarFact desktopCalendar;
    AgentsFact agents;
    GrokFact grok;
    bool loginItem = false;
    std::optional<AlexaFact> alexa;
    // Checks whose source was asked and never answered within its time-out (the smart-speaker
    // fact, the listening hook): their rows read "Not available yet." instead of checking
    // forever. Not part of the stored form: it only lives for one gathering.
    QList<SystemRowId> silent;
    bool operator==(const Facts&) const = default;
};

struct State {
    QList<ConnectionView> connections;
    std::optional<Facts> facts;
    bool operator==(const State&) const = default;
};

} // namespace vetra::Setup
