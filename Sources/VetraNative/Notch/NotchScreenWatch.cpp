#include "VetraNative/Notch/NotchScreenWatch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace vetra {

NotchScreenWatch::NotchScreenWatch(std::function<QScreen*()> screen, std::function<void(QScreen*)> rebuild,
                                   QObject* parent)
    : QObject(parent), screen_(std::move(screen)), rebuild_(std::move(rebuild)) {}

QString NotchScreenWatch::key(const QScreen* screen) {
    if (!screen) return {};
    return key(screen->name(), screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio());
}

QString NotchScreenWatch::key(const QString& name, const QRect& g, const QRect& available, double scale) {
    // The top panel's depth sets the pill's, and the scale its pixels: both are part of it.
    const int topPanel = std::max(0, available.top() - g.top());
    return name + QStringLiteral("@%1,%2 %3x%4 top %5 scale %6")
                      .arg(g.x())
                      .arg(g.y())
                      .arg(g.width())
                      .arg(g.height())
                      .arg(topPanel)
                      .arg(scale);
}

void NotchScreenWatch::follow(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &NotchScreenWatch::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &NotchScreenWatch::changed);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &NotchScreenWatch::changed);
}

void NotchScreenWatch::start() {
    if (started_) return;
    started_ = true;
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            follow(screen);
            changed();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &NotchScreenWatch::changed);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &NotchScreenWatch::changed);
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
    }
    if (QScreen* screen = screen_()) {
        built_ = key(screen);
        rebuild_(screen);
    }
}

bool NotchScreenWatch::pending() const { return work_ && work_->isActive(); }

void NotchScreenWatch::changed() {
    if (!work_) {
        work_ = new QTimer(this);
        work_->setSingleShot(true);
        connect(work_, &QTimer::timeout, this, &NotchScreenWatch::settle);
    }
    work_->start(settleMs);
}

void NotchScreenWatch::settle() {
    QScreen* screen = screen_();
    const QString now = key(screen);
    // No screen left: the window stays where it was until one comes back.
    if (!screen || now == built_) return;
    built_ = now;
    rebuild_(screen);
}

} // namespace vetra
