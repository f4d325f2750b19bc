#include "VetraNative/Platform/DefaultColormaps.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace vetra {

DefaultColormaps::DefaultColormaps(xcb_connection_t* connection, QObject* parent)
    : QObject(parent), connection_(connection) {}

void DefaultColormaps::install() {
    static bool installed = false;
    if (installed) return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    installed = true;
    app->installEventFilter(new DefaultColormaps(x11->connection(), app));
}

bool DefaultColormaps::useDefault(xcb_connection_t* connection, quint32 window) {
    if (!connection || window == XCB_NONE) return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return false;
    const xcb_visualid_t visual = attributes->visual;
    const xcb_colormap_t colormap = attributes->colormap;
    std::free(attributes);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return false;
    const xcb_window_t root = tree->root;
    std::free(tree);
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* screen = it.data;
        if (screen->root != root) continue;
        if (visual != screen->root_visual) return false;
        if (colormap != screen->default_colormap) {
            const uint32_t value = screen->default_colormap;
            xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &value);
        }
        return true;
    }
    return false;
}

bool DefaultColormaps::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::PlatformSurface) return false;
    if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || window->parent() || window->surfaceClass() != QSurface::Window) return false;
    useDefault(connection_, quint32(window->winId()));
    return false;
}

} // namespace vetra
