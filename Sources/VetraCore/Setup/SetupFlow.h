#pragma once

#include "VetraCore/Setup/SetupRules.h"

#include <QVariant>

// The steps of the first-run welcome: the full step table, the five steps the welcome walks,
// moving forward and back, resuming after a restart, progress, a step's status and button
// text, and the closing recap. Pure values and functions.
namespace vetra::Setup {

enum class FlowStepId {
    hello,
    permissions,
    brain,
    voice,
    agents,
    bots,
    google,
    calendar,
    notes,
    home,
    music,
    shortcuts,
    ready
};
QString rawValue(FlowStepId v);
std::optional<FlowStepId> parseFlowStepId(const QString& text);
const QList<FlowStepId>& allFlowStepIds();

struct FlowStep {
    FlowStepId id;
    QString title;
    QString unlocks;
    QList<RowId> rows;
    bool anyRow = false;
    bool macOnly = false;
    QString mood;
    bool operator==(const FlowStep&) const = default;
};

// Either the next step, or the end of the flow (no step).
struct NextStep {
    std::optional<FlowStepId> step;
    bool isFinale() const { return !step.has_value(); }
    static NextStep finale() { return {}; }
    static NextStep to(FlowStepId id) { return {id}; }
    bool operator==(const NextStep&) const = default;
};

struct Progress {
    int index = 0;
    int total = 0;
    bool operator==(const Progress&) const = default;
};

struct Recap {
    QStringList live;
    QStringList later;
    bool operator==(const Recap&) const = default;
};

const QList<FlowStep>& flowSteps();
const QList<FlowStep>& essentials();
QList<FlowStep> flowFor(const QString& platform);
QList<FlowStep> connectSteps(const QList<FlowStep>& steps);
std::optional<FlowStep> stepById(const QList<FlowStep>& steps, FlowStepId id);
NextStep nextStepId(const QList<FlowStep>& steps, FlowStepId id);
std::optional<FlowStepId> prevStepId(const QList<FlowStep>& steps, FlowStepId id);
// `stored` is whatever the store held ("onboardingStep"): only a string naming a step counts.
FlowStepId resumeAt(const QList<FlowStep>& steps, const QVariant& stored);
std::optional<Progress> essentialProgress(FlowStepId id);
std::optional<Progress> stepProgress(const QList<FlowStep>& steps, FlowStepId id);
RowStatus stepStatus(const FlowStep& step, const State& state);
QString primaryLabel(const FlowStep& step, const RowStatus& status);
Recap recap(const QList<FlowStep>& steps, const State& state);

} // namespace vetra::Setup
