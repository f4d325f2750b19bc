#include "VetraNative/Notch/NotchScreenWatch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vetra {

NotchScreenWatch::NotchScreenWatch(std::function<QScreen*()> screen, std::function<void(QScreen*)> rebuild,
                                   QObject* parent)
    : QObject(parent), screen_(std::move(screen)), rebuild_(std::move(rebuild)) {}

QString NotchScreenWatch::key(const QScreen* screen) {
    if (!screen) return {};
    const QRect g = screen->geometry();
    return screen->name() + QStringLiteral("@%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

void NotchScreenWatch::start() {
    if (started_) return;
    started_ = true;
    if (auto* app = qGuiApp) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            connect(screen, &QScreen::geometryChanged, this, &NotchScreenWatch::changed);
            changed();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &NotchScreenWatch::changed);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &NotchScreenWatch::changed);
        for (QScreen* screen : QGuiApplication::screens())
            connect(screen, &QScreen::geometryChanged, this, &NotchScreenWatch::changed);
    }
    if (QScreen* screen = screen_()) {
        built_ = key(screen);
        rebuild_(screen);
    }
}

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
