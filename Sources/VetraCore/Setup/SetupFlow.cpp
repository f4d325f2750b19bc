#include "VetraCore/Setup/SetupFlow.h"

#include <array>

namespace vetra::Setup {

namespace {

constexpr std::array<std::pair<FlowStepId, const char*>, 13> kSteps{{{FlowStepId::hello, "hello"},
                                                                     {FlowStepId::permissions, "permissions"},
                                                                     {FlowStepId::brain, "brain"},
                                                                     {FlowStepId::voice, "voice"},
                                                                     {FlowStepId::agents, "agents"},
                                                                     {FlowStepId::bots, "bots"},
                                                                     {FlowStepId::google, "google"},
                                                                     {FlowStepId::calendar, "calendar"},
                                                                     {FlowStepId::notes, "notes"},
                                                                     {FlowStepId::home, "home"},
                                                                     {FlowStepId::music, "music"},
                                                                     {FlowStepId::shortcuts, "shortcuts"},
                                                                     {FlowStepId::ready, "ready"}}};

qsizetype indexOf(const QList<FlowStep>& steps, FlowStepId id) {
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps[i].id == id) return i;
    return -1;
}

} // namespace

QString rawValue(FlowStepId v) {
    for (const auto& [id, text] : kSteps)
        if (id == v) return QString::fromLatin1(text);
    return {};
}

std::optional<FlowStepId> parseFlowStepId(const QString& text) {
    for (const auto& [id, t] : kSteps)
        if (text == QLatin1String(t)) return id;
    return std::nullopt;
}

const QList<FlowStepId>& allFlowStepIds() {
    static const QList<FlowStepId> all = [] {
        QList<FlowStepId> out;
        for (const auto& entry : kSteps)
            out.append(entry.first);
        return out;
    }();
    return all;
}

const QList<FlowStep>& flowSteps() {
    static const QList<FlowStep> table{
        {FlowStepId::hello,
         QStringLiteral("I am Pindle."),
         QStringLiteral("I live at the top of your screen. Say what you need and I get it done while you carry on."),
         {},
         false,
         false,
         QStringLiteral("happy")},
        {FlowStepId::brain,
         QStringLiteral("Give me a brain."),
         QStringLiteral(
             "An Anthropic key lets me think, talk back and sort your mail. Without one I only recite."),
         {RowId::anthropic},
         false,
         false,
         QStringLiteral("thinking")},
        {FlowStepId::voice,
         QStringLiteral("Let me hear you."),
         QStringLiteral("Press the talk key and talk. The microphone and speech recognition both stay on this computer."),
         {RowId::microphone, RowId::speech},
         false,
         false,
         QStringLiteral("listening")},
        {FlowStepId::agents,
         QStringLiteral("Your coding agents."),
         QStringLiteral(
             "I find Claude Code, Codex and the Grok CLI on this computer and start runs for you, and I watch "
             "their sessions, and Cursor's, Gemini CLI's, Aider's and OpenCode's."),
         {RowId::claude_code, RowId::codex, RowId::grok_cli},
         true,
         false,
         QStringLiteral("working")},
        {FlowStepId::bots,
         QStringLiteral("Your Grok Bot team."),
         QStringLiteral(
             "I read Grok Bot's own sidebar and chats on this computer, so your bots' status reaches the pill."),
         {RowId::grok_bot},
         false,
         false,
         QStringLiteral("excited")},
        {FlowStepId::google,
         QStringLiteral("Mail and meetings."),
         QStringLiteral(
             "One Google sign-in puts Gmail in the Mail card and your meetings in Today, with a Join "
             "button."),
         {RowId::gmail},
         false,
         false,
         QStringLiteral("focused")},
        {FlowStepId::calendar,
         QStringLiteral("Reminders and Calendar."),
         QStringLiteral("The computer\u2019s own Reminders and Calendar fill Today. The system asks once for each."),
         {RowId::desktopCalendar},
         false,
         true,
         QStringLiteral("happy")},
        {FlowStepId::notes,
         QStringLiteral("Where notes go."),
         QStringLiteral("Pick your Obsidian vault and every note I take lands there as markdown."),
         {RowId::obsidian},
         false,
         false,
         QStringLiteral("thinking")},
        {FlowStepId::home,
         QStringLiteral("Your home."),
         QStringLiteral(
             "With Home Assistant I switch your real lights, fans and the geyser, and reach your Echo "
             "through it. No hub yet? Skip this."),
         {RowId::home_assistant, RowId::alexa},
         false,
         false,
         QStringLiteral("happy")},
        {FlowStepId::ready,
         QStringLiteral("All set."),
         QStringLiteral("Everything you skipped waits in Setup, one click away in Pindle's menu once you finish here."),
         {},
         false,
         false,
         QStringLiteral("celebrate")},
    };
    return table;
}

const QList<FlowStep>& essentials() {
    static const QList<FlowStep> list = [] {
        FlowStep hello = *stepById(flowSteps(), FlowStepId::hello);
        hello.unlocks = QStringLiteral(
            "I live at the top of your screen. I watch your agents, keep your day and follow what you play.");
        // The view says it by where keys go (`permissionsUnlocks`): where the first save makes
        // a keyring, something does pop up later.
        const FlowStep permissions{
            FlowStepId::permissions,
            QStringLiteral("Allow it all, once."),
            permissionsUnlocks(KeyPlace::keyring),
            {},
            false,
            false,
            QStringLiteral("happy")};
        const FlowStep shortcuts{
            FlowStepId::shortcuts,
            QStringLiteral("Your keys."),
            QStringLiteral(
                "Open me, talk to me or pull up your clipboard from any app. Change any of them now or "
                "later."),
            {},
            false,
            false,
            QStringLiteral("excited")};
        return QList<FlowStep>{hello, permissions, *stepById(flowSteps(), FlowStepId::agents), shortcuts,
                               *stepById(flowSteps(), FlowStepId::ready)};
    }();
    return list;
}

QList<FlowStep> flowFor(const QString& platform) {
    QList<FlowStep> out;
    for (const auto& step : flowSteps())
        if (!step.macOnly || platform == QLatin1String("darwin")) out.append(step);
    return out;
}

QList<FlowStep> connectSteps(const QList<FlowStep>& steps) {
    QList<FlowStep> out;
    for (const auto& step : steps)
        if (!step.rows.isEmpty()) out.append(step);
    return out;
}

std::optional<FlowStep> stepById(const QList<FlowStep>& steps, FlowStepId id) {
    const qsizetype i = indexOf(steps, id);
    if (i < 0) return std::nullopt;
    return steps[i];
}

NextStep nextStepId(const QList<FlowStep>& steps, FlowStepId id) {
    if (steps.isEmpty()) return NextStep::finale();
    const qsizetype i = indexOf(steps, id);
    if (i < 0) return NextStep::to(steps.first().id);
    if (i == steps.size() - 1) return NextStep::finale();
    return NextStep::to(steps[i + 1].id);
}

std::optional<FlowStepId> prevStepId(const QList<FlowStep>& steps, FlowStepId id) {
    const qsizetype i = indexOf(steps, id);
    if (i <= 0) return std::nullopt;
    return steps[i - 1].id;
}

FlowStepId resumeAt(const QList<FlowStep>& steps, const QVariant& stored) {
    const FlowStepId fallback = steps.isEmpty() ? FlowStepId::hello : steps.first().id;
    if (stored.typeId() != QMetaType::QString) return fallback;
    const QString text = stored.toString();
    for (const auto& step : steps)
        if (rawValue(step.id) == text) return step.id;
    return fallback;
}

std::optional<Progress> essentialProgress(FlowStepId id) {
    QList<FlowStepId> middle;
    for (const auto& step : essentials())
        if (step.id != FlowStepId::hello && step.id != FlowStepId::ready) middle.append(step.id);
    const qsizetype i = middle.indexOf(id);
    if (i < 0) return std::nullopt;
    return Progress{int(i) + 1, int(middle.size())};
}

std::optional<Progress> stepProgress(const QList<FlowStep>& steps, FlowStepId id) {
    const QList<FlowStep> connect = connectSteps(steps);
    const qsizetype i = indexOf(connect, id);
    if (i < 0) return std::nullopt;
    return Progress{int(i) + 1, int(connect.size())};
}

RowStatus stepStatus(const FlowStep& step, const State& state) {
    if (step.rows.isEmpty()) return {RowState::ready, QString()};
    QList<RowStatus> statuses;
    for (RowId row : step.rows)
        statuses.append(rowStatus(row, state));
    if (!step.anyRow) return statuses.first();
    for (const auto& s : statuses)
        if (isWorking(s)) return s;
    for (const auto& s : statuses)
        if (s.state == RowState::checking) return {RowState::checking, QStringLiteral("Looking.")};
    for (const auto& s : statuses)
        if (s.state == RowState::error) return s;
    return statuses.first();
}

QString primaryLabel(const FlowStep& step, const RowStatus& status) {
    if (step.id == FlowStepId::hello) return QStringLiteral("Get started");
    if (step.id == FlowStepId::ready) return QStringLiteral("Take me to the pill");
    return isWorking(status) ? QStringLiteral("Continue") : QStringLiteral("Connect");
}

Recap recap(const QList<FlowStep>& steps, const State& state) {
    Recap out;
    for (const auto& step : connectSteps(steps)) {
        bool anyWorks = false;
        QStringList names;
        for (RowId row : step.rows) {
            const QString name = rowName(row, state);
            names.append(name);
            if (isWorking(rowStatus(row, state))) {
                out.live.append(name);
                anyWorks = true;
            } else if (!step.anyRow) {
                out.later.append(name);
            }
        }
        if (step.anyRow && !anyWorks) out.later.append(names.join(QStringLiteral(" or ")));
    }
    return out;
}

} // namespace vetra::Setup
