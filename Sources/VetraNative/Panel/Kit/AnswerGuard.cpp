#include "VetraNative/Panel/Kit/AnswerGuard.h"

#include "VetraNative/Panel/Kit/HoldToConfirm.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace vetra {

namespace {

// Set on a control while a guard of it waits; its paint reads it.
const char* const waitingProperty = "answerGuardWaiting";
// How far a widget stands risen off its place (setHoverLift).
const char* const liftProperty = "answerGuardLift";

bool answerKey(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: return true;
    default: return false;
    }
}

double waitOfNew = AnswerGuard::seconds;

} // namespace

void AnswerGuard::setWaitOfNew(double s) { waitOfNew = std::max(s, seconds); }

AnswerGuard::AnswerGuard(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(waitOfNew * 1000));
    connect(&timer_, &QTimer::timeout, this, [this] {
        look();
        emit readyChanged(true);
    });
}

AnswerGuard::~AnswerGuard() {
    for (const QPointer<QWidget>& w : std::as_const(chain_))
        if (w) w->removeEventFilter(this);
    for (const QPointer<QWidget>& w : std::as_const(controls_))
        if (w) w->removeEventFilter(this);
}

void AnswerGuard::setWait(double s) { timer_.setInterval(int(std::max(s, seconds) * 1000)); }

void AnswerGuard::arm() {
    const bool was = ready();
    ++arms_;
    armed_ = true;
    if (followed_) stood_ = standing();
    timer_.start();
    letGo();
    look();
    if (was) emit readyChanged(false);
}

void AnswerGuard::disarm() {
    const bool was = ready();
    ++arms_;
    armed_ = false;
    timer_.stop();
    letGo();
    look();
    if (was) emit readyChanged(false);
}

void AnswerGuard::rewait() {
    if (timer_.isActive()) timer_.start();
}

void AnswerGuard::pressed() {
    pressArm_ = arms_;
    pressReady_ = ready();
}

void AnswerGuard::guard(QWidget* control) {
    if (!control) return;
    controls_.removeAll(nullptr);
    if (!controls_.contains(control)) controls_.append(control);
    control->installEventFilter(this);
    look();
}

void AnswerGuard::follow(QWidget* widget) {
    followed_ = widget;
    if (followed_) stood_ = standing();
    watchChain();
}

void AnswerGuard::setHoverLift(QWidget* widget, QPoint lift) {
    if (widget) widget->setProperty(liftProperty, lift.isNull() ? QVariant() : QVariant(lift));
}

QPoint AnswerGuard::standing() const {
    if (!followed_) return {};
    QPoint at = followed_->mapToGlobal(QPoint());
    for (const QWidget* w = followed_; w; w = w->parentWidget())
        at -= w->property(liftProperty).toPoint();
    return at;
}

std::function<void()> AnswerGuard::taking(std::function<void()> action) {
    QPointer<AnswerGuard> self(this);
    return [self, action = std::move(action)] {
        if (self && self->pressTakes() && action) action();
    };
}

void AnswerGuard::watchChain() {
    for (const QPointer<QWidget>& w : std::as_const(chain_))
        if (w && !controls_.contains(w)) w->removeEventFilter(this);
    chain_.clear();
    for (QWidget* w = followed_; w; w = w->parentWidget()) {
        chain_.append(w);
        w->installEventFilter(this);
    }
}

void AnswerGuard::letGo() {
    for (const QPointer<QWidget>& w : std::as_const(controls_)) {
        if (auto* button = qobject_cast<QAbstractButton*>(w.data()); button && button->isDown()) button->setDown(false);
        if (auto* hold = qobject_cast<HoldToConfirm*>(w.data())) hold->letGo();
    }
}

void AnswerGuard::look() {
    const bool faded = waiting();
    for (const QPointer<QWidget>& w : std::as_const(controls_)) {
        if (!w || w->property(waitingProperty).toBool() == faded) continue;
        w->setProperty(waitingProperty, faded);
        w->update();
    }
}

double AnswerGuard::shownOpacity(const QWidget* control) {
    return control && control->property(waitingProperty).toBool() ? waitingOpacity : 1.0;
}

bool AnswerGuard::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const QEvent::Type type = event->type();
    if (controls_.contains(w)) {
        bool press = false, release = false;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            press = e->button() == Qt::LeftButton && type != QEvent::MouseButtonRelease;
            release = e->button() == Qt::LeftButton && type == QEvent::MouseButtonRelease;
        } else if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* e = static_cast<QKeyEvent*>(event);
            press = type == QEvent::KeyPress && answerKey(e) && !e->isAutoRepeat();
            release = type == QEvent::KeyRelease && answerKey(e) && !e->isAutoRepeat();
        }
        if (press) {
            pressed();
            refused_ = !pressReady_;
            if (refused_) return true;
        } else if (release && (refused_ || !pressTakes())) {
            refused_ = false;
            letGo();
            return true;
        }
    }
    if (!chain_.contains(w)) return false;
    if (type == QEvent::ParentChange) {
        // The widget, or one it sits in, was set into another: its place is new.
        watchChain();
        arm();
    } else if (w == followed_ && (type == QEvent::Show || type == QEvent::Resize)) {
        arm();
    } else if (type == QEvent::Move && followed_ &&
               (standing() - stood_).manhattanLength() > moveSlack) {
        arm();
    }
    return false;
}

} // namespace vetra
