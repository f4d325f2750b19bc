#include "VetraCore/Setup/SetupRows.h"

#include <array>
#include <utility>

namespace vetra::Setup {

namespace {

template <typename E, std::size_t N> using Names = std::array<std::pair<E, const char*>, N>;

template <typename E, std::size_t N> QString nameOf(const Names<E, N>& names, E v) {
    for (const auto& [e, text] : names)
        if (e == v) return QString::fromUtf8(text);
    return {};
}

template <typename E, std::size_t N>
std::optional<E> parseName(const Names<E, N>& names, const QString& text) {
    for (const auto& [e, t] : names)
        if (text == QLatin1String(t)) return e;
    return std::nullopt;
}

constexpr Names<RowId, 14> kRows{{{RowId::anthropic, "anthropic"},
                                  {RowId::claude_code, "claude_code"},
                                  {RowId::codex, "codex"},
                                  {RowId::grok_cli, "grok_cli"},
                                  {RowId::grok_bot, "grok_bot"},
                                  {RowId::github, "github"},
                                  {RowId::gmail, "gmail"},
                                  {RowId::home_assistant, "home_assistant"},
                                  {RowId::obsidian, "obsidian"},
                                  {RowId::youtube, "youtube"},
                                  // "macos": the row's id as the setup pages' keys and the facts'
                                  // JSON spell it.
                                  {RowId::desktopCalendar, "macos"},
                                  {RowId::microphone, "microphone"},
                                  {RowId::speech, "speech"},
                                  {RowId::alexa, "alexa"}}};
constexpr Names<SystemRowId, 4> kSystemRows{{{SystemRowId::desktopCalendar, "macos"},
                                             {SystemRowId::microphone, "microphone"},
                                             {SystemRowId::speech, "speech"},
                                             {SystemRowId::alexa, "alexa"}}};
constexpr Names<GroupId, 5> kGroups{{{GroupId::ai, "ai"},
                                     {GroupId::agents, "agents"},
                                     {GroupId::day, "day"},
                                     {GroupId::home, "home"},
                                     {GroupId::voice, "voice"}}};
constexpr Names<FocusGroup, 7> kFocus{{{FocusGroup::ai, "ai"},
                                       {FocusGroup::agents, "agents"},
                                       {FocusGroup::day, "day"},
                                       {FocusGroup::home, "home"},
                                       {FocusGroup::voice, "voice"},
                                       {FocusGroup::data, "data"},
                                       {FocusGroup::truth, "truth"}}};
constexpr Names<RowState, 6> kStates{{{RowState::connected, "connected"},
                                      {RowState::error, "error"},
                                      {RowState::not_set_up, "not_set_up"},
                                      {RowState::ready, "ready"},
                                      {RowState::checking, "checking"},
                                      {RowState::unavailable, "unavailable"}}};
constexpr Names<MicAccess, 6> kMic{{{MicAccess::granted, "granted"},
                                    {MicAccess::denied, "denied"},
                                    {MicAccess::restricted, "restricted"},
                                    {MicAccess::notDetermined, "not-determined"},
                                    {MicAccess::unknown, "unknown"},
                                    {MicAccess::absent, "absent"}}};
constexpr Names<PermissionState, 6> kPerm{{{PermissionState::ok, "ok"},
                                           {PermissionState::denied, "denied"},
                                           {PermissionState::off, "off"},
                                           {PermissionState::error, "error"},
                                           {PermissionState::unavailable, "unavailable"},
                                           {PermissionState::unknown, "unknown"}}};
constexpr Names<AlexaState, 4> kAlexa{{{AlexaState::noHub, "no_hub"},
                                       {AlexaState::hubOffline, "hub_offline"},
                                       {AlexaState::notFound, "not_found"},
                                       {AlexaState::ready, "ready"}}};
constexpr Names<AlexaIntegration, 2> kIntegration{
    {{AlexaIntegration::alexaDevices, "alexa_devices"}, {AlexaIntegration::alexaMedia, "alexa_media"}}};

template <typename E, std::size_t N> QList<E> listOf(const Names<E, N>& names) {
    QList<E> out;
    for (const auto& entry : names)
        out.append(entry.first);
    return out;
}

} // namespace

QString rawValue(RowId v) { return nameOf(kRows, v); }
QString rawValue(SystemRowId v) { return nameOf(kSystemRows, v); }
QString rawValue(GroupId v) { return nameOf(kGroups, v); }
QString rawValue(FocusGroup v) { return nameOf(kFocus, v); }
QString rawValue(RowState v) { return nameOf(kStates, v); }
QString rawValue(MicAccess v) { return nameOf(kMic, v); }
QString rawValue(PermissionState v) { return nameOf(kPerm, v); }
QString rawValue(AlexaState v) { return nameOf(kAlexa, v); }
QString rawValue(AlexaIntegration v) { return nameOf(kIntegration, v); }

std::optional<RowId> parseRowId(const QString& t) { return parseName(kRows, t); }
std::optional<SystemRowId> parseSystemRowId(const QString& t) { return parseName(kSystemRows, t); }
std::optional<GroupId> parseGroupId(const QString& t) { return parseName(kGroups, t); }
std::optional<FocusGroup> parseFocusGroup(const QString& t) { return parseName(kFocus, t); }
std::optional<RowState> parseRowState(const QString& t) { return parseName(kStates, t); }
std::optional<MicAccess> parseMicAccess(const QString& t) { return parseName(kMic, t); }
std::optional<PermissionState> parsePermissionState(const QString& t) { return parseName(kPerm, t); }
std::optional<AlexaState> parseAlexaState(const QString& t) { return parseName(kAlexa, t); }
std::optional<AlexaIntegration> parseAlexaIntegration(const QString& t) { return parseName(kIntegration, t); }

const QList<RowId>& allRowIds() {
    static const QList<RowId> all = listOf(kRows);
    return all;
}
const QList<SystemRowId>& allSystemRowIds() {
    static const QList<SystemRowId> all = listOf(kSystemRows);
    return all;
}
const QList<GroupId>& allGroupIds() {
    static const QList<GroupId> all = listOf(kGroups);
    return all;
}

std::optional<SystemRowId> systemRow(RowId row) { return parseSystemRowId(rawValue(row)); }
RowId rowOf(SystemRowId row) { return *parseRowId(rawValue(row)); }
bool isConnectionRow(RowId row) { return !systemRow(row).has_value(); }
bool isSystemRow(const QString& text) { return parseSystemRowId(text).has_value(); }
std::optional<GroupId> groupOf(FocusGroup focus) { return parseGroupId(rawValue(focus)); }
FocusGroup focusOf(GroupId group) { return *parseFocusGroup(rawValue(group)); }

QString rowName(SystemRowId row) {
    switch (row) {
    case SystemRowId::desktopCalendar:
        return QStringLiteral("Reminders and Calendar");
    case SystemRowId::microphone:
        return QStringLiteral("Microphone");
    case SystemRowId::speech:
        return QStringLiteral("Speech to text");
    case SystemRowId::alexa:
        return QStringLiteral("Alexa");
    }
    return {};
}

QString rowUnlocks(SystemRowId row) {
    switch (row) {
    case SystemRowId::desktopCalendar:
        return QStringLiteral("Your own reminders and meetings in Today");
    case SystemRowId::microphone:
        return QStringLiteral("Press the talk key and talk to Pindle");
    case SystemRowId::speech:
        return QStringLiteral("Your voice turned into text, on this computer");
    case SystemRowId::alexa:
        return QStringLiteral("Your Echo speaks, announces and runs routines, through Home Assistant");
    }
    return {};
}

const QList<GroupDef>& groups() {
    static const QList<GroupDef> table{
        {GroupId::ai, QStringLiteral("AI"), QStringLiteral("What Pindle thinks with."), {RowId::anthropic}},
        {GroupId::agents,
         QStringLiteral("Your agents"),
         QStringLiteral("The coding agents and bots Pindle works alongside."),
         {RowId::claude_code, RowId::codex, RowId::grok_cli, RowId::grok_bot}},
        {GroupId::day,
         QStringLiteral("Your day"),
         QStringLiteral("Mail, meetings, reminders and notes."),
         {RowId::gmail, RowId::desktopCalendar, RowId::obsidian, RowId::github}},
        {GroupId::home,
         QStringLiteral("Your home"),
         QStringLiteral("The devices Pindle can switch, and your Echo."),
         {RowId::home_assistant, RowId::alexa}},
        {GroupId::voice,
         QStringLiteral("Voice"),
         QStringLiteral("How Pindle hears you."),
         {RowId::microphone, RowId::speech}},
    };
    return table;
}

} // namespace vetra::Setup
