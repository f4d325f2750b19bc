#include "VetraNative/Platform/XEmbedTrayWatch.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// The smallest XEmbed tray: a window that takes the tray selection, says so on the root
// window, and may name the colour it wants icons in.
class FakeTray {
public:
    FakeTray() {
        int screen = 0;
        c_ = xcb_connect(nullptr, &screen);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        selection_ = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    }
    ~FakeTray() { xcb_disconnect(c_); }

    void start(std::optional<QColor> foreground) {
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (foreground) paint(*foreground);
        xcb_set_selection_owner(c_, window_, selection_, XCB_CURRENT_TIME);
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root_;
        message.type = atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection_;
        message.data.data32[2] = window_;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }
    void paint(const QColor& foreground) {
        const QRgba64 fg = foreground.rgba64();
        const std::uint32_t colours[12] = {fg.red(), fg.green(), fg.blue(), 65535, 0,     0,
                                           65535,    65535,      0,         0,     65535, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, colours);
        xcb_flush(c_);
    }
    void quit() {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }

private:
    xcb_atom_t atom(const QByteArray& name) {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, name.size(), name.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_atom_t selection_ = 0;
};

} // namespace

TEST(XEmbedTrayWatch, FollowsTraysThatComeAndGoAndTheColourTheyAskFor) {
    XEmbedTrayWatch watch;
    int changes = 0;
    QObject::connect(&watch, &TrayHostWatch::changed, [&] { ++changes; });
    ASSERT_FALSE(watch.present());

    FakeTray tray;
    tray.start(QColor(Qt::white));
    ASSERT_TRUE(waitFor([&] { return watch.present(); }));
    EXPECT_EQ(watch.iconColourHint(), QColor(Qt::white));
    // The desktop switched to a light theme and the tray says so.
    tray.paint(QColor(Qt::black));
    EXPECT_TRUE(waitFor([&] { return watch.iconColourHint() == QColor(Qt::black); }));
    tray.quit();
    ASSERT_TRUE(waitFor([&] { return !watch.present(); }));
    EXPECT_EQ(watch.iconColourHint(), std::nullopt);

    // A tray that restarts without a colour hint.
    FakeTray again;
    again.start(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return watch.present(); }));
    EXPECT_EQ(watch.iconColourHint(), std::nullopt);
    EXPECT_EQ(changes, 4);
}

TEST(XEmbedTrayWatch, WithoutADisplayThereIsNeverATray) {
    XEmbedTrayWatch watch(X11Connection::open(QByteArrayLiteral(":9999")));
    EXPECT_FALSE(watch.present());
}
