// The file previewer's window found under a point of the screen, as the shelf's click-away
// watch asks, on a private X server with a window manager.
#include "VetraNative/Platform/FilePreviewer.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QWidget>

using namespace vetra;
using test::waitFor;

namespace {

// A top-level window whose WM_CLASS is set before it is mapped.
void showWithClass(QWidget& w, const QRect& at, const QByteArray& instanceAndClass) {
    w.setGeometry(at);
    w.winId();
    auto x = X11Connection::shared();
    xcb_change_property(x->xcb(), XCB_PROP_MODE_REPLACE, xcb_window_t(w.winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, uint32_t(instanceAndClass.size()), instanceAndClass.constData());
    x->flush();
    w.show();
}

} // namespace

TEST(PreviewerWindow, AClickInThePreviewIsOnThePreviewersWindow) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->available());
    QWidget other, preview;
    showWithClass(other, QRect(0, 0, 500, 400), QByteArray("editor\0Editor\0", 14));
    showWithClass(preview, QRect(600, 100, 400, 300), QByteArray("sushi\0Org.gnome.NautilusPreviewer\0", 34));
    const QPoint inPreview(800, 250), inOther(250, 200);
    ASSERT_TRUE(waitFor([&] {
        const auto a = x->managedWindowAt(inPreview);
        const auto b = x->managedWindowAt(inOther);
        return a && b && *a != *b;
    })) << "both windows are managed";
    NautilusPreviewer previewer;
    EXPECT_TRUE(previewer.windowAt(inPreview));
    EXPECT_FALSE(previewer.windowAt(inOther));
    EXPECT_FALSE(previewer.windowAt(QPoint(1200, 700))) << "the bare desktop";

    EXPECT_TRUE(NautilusPreviewer::isPreviewerClass(QStringLiteral("org.gnome.NautilusPreviewer")));
    EXPECT_FALSE(NautilusPreviewer::isPreviewerClass(QStringLiteral("Nautilus")));
}
