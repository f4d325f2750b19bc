#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <memory>
#include <optional>

class QWidget;

namespace vetra {

class X11Connection;

// Keeps Qt's idea of where a top-level window is in step with the X server.
//
// Qt answers `mapToGlobal`, places popups and tooltips and reads clicks away from the
// position it last heard for the window. When it reads a configure notify late (a busy
// machine), after the window manager has already put the window into a frame that is not yet
// in place, it asks the server and hears the frame's first spot. When that is where the window
// was first made, Qt sees no move at all: the window and its widget then disagree for good, and
// a popover opens a window's width away from its button. A window manager that only moves its
// frame afterwards sends nothing more, since the window ends where it asked to be.
//
// The keeper looks again once Qt has handled the window's reparent, map or configure, and when
// the server has the window where the app put it but Qt holds another place, hands Qt the
// app's place again. It never moves a window anywhere the app did not ask for. X11 only;
// elsewhere it does nothing. Main thread; lives as the window's child.
class WindowPlaceKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowPlaceKeeper(QWidget* window);
    ~WindowPlaceKeeper() override;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    // The place to hand Qt again, if any: only where the server already has the window and
    // the app wants it, when Qt holds another one.
    static std::optional<QPoint> correction(const QPoint& onServer, const QPoint& inQt, const QPoint& wanted);

private:
    void look();

    QWidget* window_;
    std::shared_ptr<X11Connection> x_;
    QTimer soon_;
};

} // namespace vetra
