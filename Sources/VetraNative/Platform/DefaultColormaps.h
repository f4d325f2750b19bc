#pragma once

#include <QObject>

typedef struct xcb_connection_t xcb_connection_t;

namespace vetra {

// Every top-level window of the app drawn with the screen's own visual takes the screen's
// default colormap. Qt makes a colormap for every window, and a window whose colormap is not
// the screen's sends readers that assemble the screen window by window (xwd, and what works
// as it does) down their per-window path, which draws a shaped window as its whole rectangle:
// the pill would read as a box of whatever its window holds beyond its shape. Windows of
// another visual (ARGB under a compositor) keep theirs. The change goes on Qt's own
// connection, between the window's creation and its first map, so the server takes them in
// that order. Installed once on the application; does nothing off X11. Main thread only.
class DefaultColormaps : public QObject {
public:
    explicit DefaultColormaps(xcb_connection_t* connection, QObject* parent = nullptr);
    // Follows the application's windows from now on.
    static void install();
    // Gives the window the default colormap when it has the screen's own visual; false when
    // it has another (or is gone). On the connection that made the window.
    static bool useDefault(xcb_connection_t* connection, quint32 window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    xcb_connection_t* connection_;
};

} // namespace vetra
