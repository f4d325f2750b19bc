#pragma once

#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/SetupNav.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace vetra {

class SetupModel;
class VetraStore;

// The one setup window: the borderless first-run welcome or the titled setup home, never
// both. It keeps the first-run bookkeeping ("firstRunSeen", "onboardingStep"), runs the
// rest of start-up when the welcome hands off or its window closes, and gathers the setup
// facts again whenever its window is activated. Main thread only.
class SetupWindow : public QObject {
    Q_OBJECT
public:
    enum class Mode { first, home };

    // The window over the run's setup model, which outlives it.
    explicit SetupWindow(SetupModel& model, VetraStore* store = nullptr, QObject* parent = nullptr);
    ~SetupWindow() override;

    // Shows the welcome when it is due (or forced); `then` runs at once when it is not,
    // else when the welcome completes or its window closes.
    void ensureOnboarding(bool force, std::function<void()> then = [] {});
    // Shows the setup home, moved to `focus` unless it is empty.
    void openHome(const QString& focus);

    // The setup home's content: SetupHome over the window's setup model, unless a test gives
    // its own.
    std::function<QWidget*(SetupNav& nav)> homeContent;
    // Delay before a focus is applied to a newly opened home (it lays out first).
    int focusDelayMs = 120;

    QWidget* window() const { return window_; }
    SetupModel& model() const { return model_; }
    std::optional<Mode> mode() const { return mode_; }
    FlowState* flow() const { return flow_; }
    SetupNav& nav() { return nav_; }
    bool hasPending() const { return bool(settle_); }

    // The content rectangle of a mode on a visible frame (1440 × 900 at the origin when none).
    static QRect contentRect(Mode mode, const std::optional<QRect>& visible);
    // A compositor came or went: an open welcome goes on in a window made for the desktop as
    // it is (see-through, or shaped and opaque).
    void remakeWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The welcome handed off to the notch (its last step).
    void handedOff();

private:
    // The open window brought before the user: out of its minimized state first.
    static void present(QWidget* window);
    void open(Mode mode, QWidget* content);
    void complete();
    void windowClosed();
    void becameActive();

    SetupModel& model_;
    VetraStore* store_;
    QPointer<QWidget> window_;
    // The window last closed, until its deferred delete has run.
    QPointer<QWidget> closing_;
    std::optional<Mode> mode_;
    std::function<void()> settle_;
    SetupNav nav_;
    QPointer<FlowState> flow_;
};

} // namespace vetra
