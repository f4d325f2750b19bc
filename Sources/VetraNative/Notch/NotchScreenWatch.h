#pragma once

#include <functional>
#include <QObject>
#include <QString>

class QRect;
class QScreen;
class QTimer;

namespace vetra {

// Follows the screens (added, removed, the primary one changing, any of them resized) and
// asks for the notch window to be rebuilt when the notch screen or its geometry changed. It
// is installed whether or not a screen exists yet, so a notch that found none at launch is
// built when one appears. A burst of changes gives one rebuild. Main thread only.
class NotchScreenWatch : public QObject {
    Q_OBJECT
public:
    // `screen` names the notch screen now (may be none); `rebuild` builds the window on it.
    NotchScreenWatch(std::function<QScreen*()> screen, std::function<void(QScreen*)> rebuild,
                     QObject* parent = nullptr);

    // Builds at once when a screen exists, and follows the screens from now on.
    void start();
    // The screens changed: a rebuild follows after the burst unless nothing that matters did.
    void changed();
    int settleMs = 300;

    // The screen's name, geometry, top panel's depth and scale: what a rebuild depends on.
    // Empty for none.
    static QString key(const QScreen* screen);
    static QString key(const QString& name, const QRect& geometry, const QRect& available, double scale);
    // A change of the screens is waiting for its burst to end.
    bool pending() const;

private:
    void settle();
    void follow(QScreen* screen);

    std::function<QScreen*()> screen_;
    std::function<void(QScreen*)> rebuild_;
    QTimer* work_ = nullptr;
    QString built_;
    bool started_ = false;
};

} // namespace vetra
