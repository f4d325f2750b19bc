// Repaints a small window many times on the display and prints how often the main thread had
// to wait for something meanwhile (its voluntary context switches): with the app's way of
// handing pixels to the X server (`--app`), or with Qt's own (no argument). Also prints whether
// the environment still names the choice once the application is made, and how many bytes the
// X connection takes unsent before a flush must wait for the server to read, and how often the
// thread waited while one whole panel-sized frame was repainted and handed over.
#include "VetraNative/Platform/X11Uploads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <xcb/xcb.h>

namespace {

// Mappings of memory shared with another process (the X server's shared-memory segments:
// System V ones, or memory handed over as a file descriptor).
int sharedSegments() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return -1;
    int n = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        char perms[8] = {};
        if (std::sscanf(line, "%*s %7s", perms) != 1 || perms[3] != 's') continue;
        if (std::strstr(line, "/SYSV") || std::strstr(line, "memfd:") || std::strstr(line, "/dev/shm/")) ++n;
    }
    std::fclose(maps);
    return n;
}

long waits() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

class Square : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // In bands: a fill this tall in one go may go to the engine's pool, and the wait for
        // its threads would count.
        const QColor colour = (++frame_ % 2) ? Qt::darkCyan : Qt::darkMagenta;
        for (int y = 0; y < height(); y += 16)
            p.fillRect(QRect(0, y, width(), 16), colour);
    }

private:
    int frame_ = 0;
};

bool shown(QWidget& widget, QSize size, const char* what) {
    widget.resize(size);
    widget.show();
    QElapsedTimer clock;
    clock.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (widget.windowHandle() && widget.windowHandle()->isExposed()) return true;
    std::fprintf(stderr, "the %s was never shown\n", what);
    return false;
}

// A round trip: the server has read everything sent before it.
void roundTrip() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (c) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

int main(int argc, char** argv) {
    const bool app = argc > 1 && std::strcmp(argv[1], "--app") == 0;
    std::optional<vetra::X11Uploads> uploads;
    if (app) uploads.emplace();
    QApplication application(argc, argv);
    if (uploads) uploads->applied();
    Square square;
    if (!shown(square, QSize(48, 48), "window")) return 2;
    square.repaint();
    const long before = waits();
    constexpr int repaints = 40;
    for (int i = 0; i < repaints; ++i)
        square.repaint();
    const long after = waits();
    // The panel's whole frame, 916 by 422 pixels.
    Square panel;
    if (!shown(panel, QSize(916, 422), "panel-sized window")) return 2;
    panel.repaint();
    roundTrip();
    const long beforePanel = waits();
    panel.repaint();
    const long panelWaits = waits() - beforePanel;
    std::printf("repaints %d waits %ld shared %d environment %s room %d panel %ld\n", repaints,
                after - before, sharedSegments(),
                qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") ? "set" : "clear",
                vetra::X11Uploads::sendRoomNow(), panelWaits);
    return 0;
}
