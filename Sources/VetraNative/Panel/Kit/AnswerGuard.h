#pragma once

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vetra {

// The one wait every control that answers an ask goes through: the pill's card, a summary
// row, the block on a session's page. It takes no answer as the ask comes: for `seconds`
// after it is armed (what it guards appeared, moved, or the ask under it changed) it waits,
// and a press counts only when it began on a guarded control once the guard was ready and
// nothing was armed since, so a click meant for what stood there before (the last card, the
// row that left, the pill) cannot answer this ask. The wait is an owned single-shot precise
// timer. Main thread only.
//
// Widgets answer through it by `guard` (their presses are taken or refused, and they show
// faded while it waits) and `taking` (their action runs only for a press it took);
// `follow` arms it again whenever the widget or one it sits in moves or shows. The pill's
// layer-drawn row asks `pressed` and `pressTakes` itself and fades its own buttons.
class AnswerGuard : public QObject {
    Q_OBJECT
public:
    // At least this long, as browsers hold their permission prompts' buttons.
    static constexpr double seconds = 0.5;
    // How faded guarded controls stand while it waits.
    static constexpr double waitingOpacity = 0.35;

    explicit AnswerGuard(QObject* parent = nullptr);
    ~AnswerGuard() override;

    // How long it waits once armed (`seconds`, never less); longer only where a test must
    // press while it still waits.
    void setWait(double seconds);
    // How long guards made from now on wait, process-wide (`seconds`, never less): longer only
    // where a test must press on controls the app makes while they still wait.
    static void setWaitOfNew(double seconds);
    double wait() const { return double(timer_.interval()) / 1000; }

    // What it guards appeared, moved, or the ask under it changed: it waits its whole time
    // from now, a press under way no longer counts, and a guarded control's press is let go.
    void arm();
    // Nothing to answer here any more: it stops waiting and no press under way counts.
    void disarm();
    // Waits its whole time again from now, if it still waits (a card's opening has landed).
    void rewait();

    // Armed, and its wait has passed.
    bool ready() const { return armed_ && !timer_.isActive(); }
    bool waiting() const { return timer_.isActive(); }
    // A press began on what it guards.
    void pressed();
    // The last press began on what shows now, once it was ready, and it is ready still.
    bool pressTakes() const { return armed_ && pressArm_ == arms_ && pressReady_ && ready(); }

    // Presses on `control` (mouse and keys) go through the guard: one begun while it waits
    // never reaches the control, and one it no longer takes is let go with no click. The
    // control shows at `waitingOpacity` while it waits.
    void guard(QWidget* control);
    // Arms again whenever `widget` resizes or shows, or it (or a widget it sits in) moves it on
    // the screen by more than `moveSlack` from where it stood when the guard last armed: a row
    // that slides or scrolls under the pointer, not a card lifted a point or two on hover.
    void follow(QWidget* widget);
    static constexpr int moveSlack = 4;
    // A widget risen a few points off its place under the pointer (a tile's card on hover)
    // says so: `lift` is how far it stands off its place now. A guard judges where what it
    // follows stands without the lifts, so a rise never spends the slack: a row whose screen
    // came to rest within the slack of where its guard armed (a slide's last step) stays
    // ready as the pointer reaches Approve and its card rises.
    static void setHoverLift(QWidget* widget, QPoint lift);
    // `action`, run only for a press the guard takes.
    std::function<void()> taking(std::function<void()> action);
    // The opacity a control paints at: `waitingOpacity` while a guard of it waits, else 1.
    // The kit's controls that answer (buttons, icon buttons, the hold) paint through it.
    static double shownOpacity(const QWidget* control);

signals:
    // It became ready, or started waiting.
    void readyChanged(bool ready);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();
    void letGo();
    void watchChain();
    // Where the followed widget stands on the screen, less the lifts of it and of the widgets
    // it sits in.
    QPoint standing() const;

    QTimer timer_;
    bool armed_ = false;
    quint64 arms_ = 0, pressArm_ = 0;
    bool pressReady_ = false;
    // The press under way was refused: its release is refused too.
    bool refused_ = false;
    QList<QPointer<QWidget>> controls_;
    QPointer<QWidget> followed_;
    QList<QPointer<QWidget>> chain_;
    QPoint stood_; // where the followed widget stood (`standing`) when the guard last armed
};

} // namespace vetra
