// Another application's menu seen on a private X server: override-redirect windows of the
// pop-up and drop-down menu types, made here with the process id of someone else.
#include "VetraNative/Notch/OtherMenus.h"

#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

using namespace vetra;

namespace {

// An override-redirect window of one EWMH type, with a _NET_WM_PID when one is given.
class RawWindow {
public:
    RawWindow(X11Connection& x, const QByteArray& type, std::optional<quint32> pid) : x_(x) {
        xcb_connection_t* c = x.xcb();
        window_ = xcb_generate_id(c);
        const uint32_t values[] = {1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x.root(), 10, 10, 120, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_atom_t atom = x.atom(type);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &atom);
        if (pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                                     32, 1, &*pid);
        x.flush();
    }
    ~RawWindow() {
        xcb_destroy_window(x_.xcb(), window_);
        x_.flush();
    }
    void map(bool on) {
        if (on) xcb_map_window(x_.xcb(), window_);
        else xcb_unmap_window(x_.xcb(), window_);
        // The check asks on this same connection, so the server has mapped it by then.
        x_.flush();
    }

private:
    X11Connection& x_;
    xcb_window_t window_ = XCB_NONE;
};

} // namespace

TEST(OtherMenus, AnotherAppsPopUpOrDropDownMenuCounts) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->available());
    const qint64 me = QCoreApplication::applicationPid();
    const quint32 someoneElse = quint32(me + 1);
    struct Case {
        const char* name;
        QByteArray type;
        std::optional<quint32> pid;
        bool counts;
    };
    const Case cases[] = {
        {"another app's pop-up menu", "_NET_WM_WINDOW_TYPE_POPUP_MENU", someoneElse, true},
        {"another app's drop-down menu", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", someoneElse, true},
        {"a menu without a process id", "_NET_WM_WINDOW_TYPE_POPUP_MENU", std::nullopt, true},
        {"our own pop-up menu", "_NET_WM_WINDOW_TYPE_POPUP_MENU", quint32(me), false},
        {"another app's tooltip", "_NET_WM_WINDOW_TYPE_TOOLTIP", someoneElse, false},
    };
    EXPECT_FALSE(OtherMenus::open(*x, me)) << "nothing open";
    for (const Case& c : cases) {
        RawWindow w(*x, c.type, c.pid);
        EXPECT_FALSE(OtherMenus::open(*x, me)) << c.name << ": not shown yet";
        w.map(true);
        EXPECT_EQ(OtherMenus::open(*x, me), c.counts) << c.name;
        w.map(false);
        EXPECT_FALSE(OtherMenus::open(*x, me)) << c.name << ": closed";
    }
}
