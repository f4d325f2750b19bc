#include "VetraNative/System/Visibility.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/ScreenSleep.h"

#include <QEvent>
#include <QWidget>

namespace vetra {

Visibility& Visibility::shared() {
    static Visibility* visibility = [] {
        Deps d;
        d.offscreen = Env::offscreen();
        if (!Env::headless() && !Env::offscreen()) d.screens = &ScreenSleep::desktop();
        d.log = [](const QString& line) { VLOG(line); };
        return new Visibility(std::move(d));
    }();
    return *visibility;
}

Visibility::Visibility(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.screens) {
        connect(deps_.screens, &ScreenSleep::sleeping, this, &Visibility::prepareForSleep);
        connect(deps_.screens, &ScreenSleep::saverActive, this, &Visibility::saverActive);
    }
}

void Visibility::prepareForSleep(bool sleeping) {
    systemAsleep_ = sleeping;
    update();
    if (!sleeping) wakeListeners_.call();
}

void Visibility::saverActive(bool active) {
    saverActive_ = active;
    update();
}

void Visibility::watch(QWidget* window) {
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    if (deps_.offscreen) return;
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        // A watched window that goes away counts as visible; one watched before is no concern.
        connect(window_, &QObject::destroyed, this, [this, gone = window] {
            if (window_ && window_ != gone) return;
            windowVisible_ = true;
            update();
        });
    }
    windowVisible_ = !window_ || window_->isVisible();
    update();
}

void Visibility::setLowPower(bool low) {
    lowPower_ = low;
    update();
}

bool Visibility::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        windowVisible_ = event->type() == QEvent::Show;
        update();
    }
    return false;
}

void Visibility::update() {
    EnergyState next = state_;
    next.screensOn = !systemAsleep_ && !saverActive_;
    next.windowVisible = windowVisible_;
    next.lowPower = lowPower_;
    if (next == state_) return;
    state_ = next;
    if (deps_.log)
        deps_.log(QStringLiteral("visibility: screens %1, window %2, low power %3")
                      .arg(state_.screensOn ? QStringLiteral("on") : QStringLiteral("off"),
                           state_.windowVisible ? QStringLiteral("seen") : QStringLiteral("hidden"),
                           state_.lowPower ? QStringLiteral("true") : QStringLiteral("false")));
    listeners_.call();
}

} // namespace vetra
