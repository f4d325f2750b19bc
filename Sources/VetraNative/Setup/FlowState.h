#pragma once

#include "VetraCore/Setup/SetupFlow.h"
#include "VetraCore/Theme/ThemeTokens.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace vetra {

class Permissions;
class SetupModel;
class VetraStore;

// The state of one run of the first-run welcome: the step on screen, whether the card has
// arrived or is leaving, a short-lived mascot mood, and the moves between steps. The step
// reached is stored ("onboardingStep") so that a relaunch resumes there. Main thread only;
// its delays (the 0.44 s step lock, mood flashes, the finale's two callbacks) are single-shot
// timers owned by the flow, so none fires once the flow is gone.
class FlowState : public QObject {
    Q_OBJECT
public:
    struct Deps {
        SetupModel* model = nullptr;
        Permissions* permissions = nullptr;
        VetraStore* store = nullptr;
        std::function<bool()> reduceMotion;
        // The connections list a step change loads into the model.
        std::function<void(SetupModel&)> reloadConnections;
        // Runs `work` once, `ms` milliseconds on; empty means a single-shot timer owned by the
        // flow. A test passes its own to run the delays in order without waiting for them.
        std::function<void(int ms, std::function<void()> work)> later;
    };
    // The app's, over the run's setup model and its permissions.
    static Deps systemDeps(SetupModel& model);

    // The button at the foot of a connecting step.
    struct Action {
        QString label;
        std::function<void()> run;
        bool disabled = false;
    };

    static constexpr int stepMs = 440;
    static constexpr int leaveMs = 620;

    FlowState(const std::optional<QString>& resume, ThemeName theme, Deps deps, QObject* parent = nullptr);

    const QList<Setup::FlowStep>& steps() const { return steps_; }
    Setup::FlowStepId current() const { return current_; }
    bool arrived() const { return arrived_; }
    bool leaving() const { return leaving_; }
    bool moving() const { return moving_; }
    bool finished() const { return finished_; }
    const std::optional<QString>& moodFlash() const { return moodFlash_; }
    ThemeName theme() const { return theme_; }
    QString mood() const;
    bool tall() const;
    SetupModel& model() const { return *deps_.model; }
    Permissions& permissions() const { return *deps_.permissions; }

    std::function<void()> handoff = [] {};
    std::function<void()> done = [] {};

    void go(const Setup::NextStep& next);
    void goNext(const Setup::FlowStep& step);
    void arrive();
    void flash(const QString& mood, double seconds);
    void finale();
    Action nextAction(const Setup::FlowStep& step);
    bool isWorking(const Setup::FlowStep& step) const;

signals:
    void changed();

private:
    void later(int ms, std::function<void()> work);
    void store(Setup::FlowStepId step);

    Deps deps_;
    QList<Setup::FlowStep> steps_;
    Setup::FlowStepId current_;
    bool arrived_ = false;
    bool leaving_ = false;
    bool moving_ = false;
    bool finished_ = false;
    std::optional<QString> moodFlash_;
    ThemeName theme_;
};

} // namespace vetra
