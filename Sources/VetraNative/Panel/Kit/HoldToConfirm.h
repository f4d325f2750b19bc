#pragma once

#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <QWidget>

class QVariantAnimation;

namespace vetra {

// Runs `fire` after `seconds`; the returned function cancels it (harmless after it fired).
// The default scheduler uses a single-shot QTimer owned by the control; tests pass a fake
// clock.
using HoldScheduler = std::function<std::function<void()>(double seconds, std::function<void()> fire)>;

// A capsule that fills while the pointer stays pressed on it and runs `confirm` once the
// press has lasted `duration` seconds; letting go earlier rolls the fill back and runs
// nothing. After a confirmation it shows "Done" for 1.2 s and then takes a new hold.
//
// It guards approvals, so a confirm always needs a fresh press that began on the enabled
// control: a press still down after a confirm, a press made while "Done" shows, and a press
// that began while the control was disabled never confirm; disabling the control cancels a
// running hold. Assistive technology sees a button without a press action: there is no
// way to confirm without the hold. Main thread only.
class HoldToConfirm : public QWidget {
    Q_OBJECT
public:
    static constexpr double doneSeconds = 1.2;

    HoldToConfirm(const QString& title, double duration, std::function<void()> confirm, QWidget* parent = nullptr,
                  HoldScheduler scheduler = {});
    ~HoldToConfirm() override;

    bool holding() const { return holding_; }
    bool done() const { return done_; }
    // The fill's target: 1 while holding or done, else 0.
    double progress() const { return progress_; }
    // The fill as drawn now (it moves towards progress()).
    double shownProgress() const { return shown_; }
    QString title() const { return title_; }
    // The press under way is let go, as a release would: a running hold rolls back and
    // confirms nothing, and the press cannot start another.
    void letGo();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startHold();
    void release();
    void confirmNow();
    void animateTo(double target, bool linearOverHold);
    void cancelWork();

    QString title_;
    double duration_;
    std::function<void()> confirm_;
    HoldScheduler scheduler_;
    bool holding_ = false;
    bool done_ = false;
    double progress_ = 0;
    double shown_ = 0;
    // The pointer is down on this control and that press may still start a hold.
    bool pressLive_ = false;
    std::function<void()> work_;
    std::function<void()> resetWork_;
    QVariantAnimation* fill_ = nullptr;
};

} // namespace vetra
