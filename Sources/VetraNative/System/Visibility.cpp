#include "VetraNative/System/Visibility.h"

#include "VetraCore/Support/Env.h"

#include <QEvent>
#include <QWidget>

namespace vetra {

Visibility& Visibility::shared() {
    static Visibility* visibility = [] {
        Deps d;
        d.offscreen = Env::offscreen();
        if (!Env::headless() && !Env::offscreen()) {
            d.systemBus = QDBusConnection::systemBus();
            d.sessionBus = QDBusConnection::sessionBus();
        }
        d.log = [](const QString& line) { VLOG(line); };
        return new Visibility(std::move(d));
    }();
    return *visibility;
}

Visibility::Visibility(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (deps_.systemBus)
        deps_.systemBus->connect(QStringLiteral("org.freedesktop.login1"),
                                 QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (deps_.sessionBus)
        deps_.sessionBus->connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                                  QStringLiteral("ActiveChanged"), this, SLOT(saverActive(bool)));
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
