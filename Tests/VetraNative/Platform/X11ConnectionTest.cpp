// The process's X connection: every listener hears the events it reads, and a lost display
// is noticed, logged and told once to every user, however many there are.
#include "VetraNative/Platform/X11Connection.h"

#include "Support/DisplayProxy.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace vetra;
using test::turnTheLoop;
using test::waitFor;

namespace {

struct Counting : X11Listener {
    int lost = 0;
    int rootProperties = 0;
    xcb_window_t root = XCB_NONE;
    void x11Event(const xcb_generic_event_t& event) override {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).window == root) ++rootProperties;
    }
    void x11Lost() override { ++lost; }
};

TEST(X11Connection, EveryListenerHearsTheEvents) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    auto x = X11Connection::open({});
    ASSERT_TRUE(x->available());
    Counting a, b;
    a.root = b.root = x->root();
    Subscription sa = x->listen(a), sb = x->listen(b);
    // Two features select on the same window: neither takes the other's mask away.
    x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    x->selectEvents(x->root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const xcb_atom_t mark = x->atom("VETRA_TEST_MARK");
    ASSERT_NE(mark, XCB_ATOM_NONE);
    EXPECT_EQ(x->atom("VETRA_TEST_MARK"), mark);
    const uint32_t value = 1;
    xcb_change_property(x->xcb(), XCB_PROP_MODE_REPLACE, x->root(), mark, XCB_ATOM_CARDINAL, 32, 1, &value);
    x->flush();
    ASSERT_TRUE(waitFor([&] { return a.rootProperties > 0 && b.rootProperties > 0; }));
    sb.cancel();
    const int before = b.rootProperties;
    xcb_change_property(x->xcb(), XCB_PROP_MODE_REPLACE, x->root(), mark, XCB_ATOM_CARDINAL, 32, 1, &value);
    x->flush();
    ASSERT_TRUE(waitFor([&] { return a.rootProperties > 1; }));
    EXPECT_EQ(b.rootProperties, before);
}

// A call that waits for a reply reads every event that came before it into xcb's queue,
// leaving the socket quiet: each such call must hand those events on, or they wait for
// the next event to wake the loop.
TEST(X11Connection, EventsReadWhileWaitingForAReplyStillReachListeners) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::vector<std::pair<const char*, std::function<void(X11Connection&)>>> waits = {
        {"atom", [](X11Connection& x) { x.atom("VETRA_TEST_WAIT"); }},
        {"keycode", [](X11Connection& x) { x.keycode('k'); }},
        {"watchRawButtons", [](X11Connection& x) { x.watchRawButtons(true); }},
        {"compositing", [](X11Connection& x) { x.compositing(); }},
        {"pointer", [](X11Connection& x) { x.pointer(); }},
    };
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        auto x = X11Connection::open({});
        ASSERT_TRUE(x->available());
        Counting heard;
        heard.root = x->root();
        Subscription s = x->listen(heard);
        x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
        // Another client changes the root, and its round trip makes sure the server has
        // sent us the event before we wait for a reply of our own.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        const uint32_t value = 1;
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, x->root(), XCB_ATOM_CUT_BUFFER0, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
        wait(*x);
        EXPECT_TRUE(waitFor([&] { return heard.rootProperties > 0; }, 3000));
        xcb_disconnect(other);
    }
}

TEST(X11Connection, ALostDisplayIsSeenOnceByEveryUser) {
    test::DisplayProxy proxy;
    ASSERT_TRUE(proxy.ok());
    test::CapturedLog captured;
    auto x = X11Connection::open(proxy.display());
    ASSERT_TRUE(x->available());
    Counting a, b;
    Subscription sa = x->listen(a), sb = x->listen(b);
    x->selectEvents(x->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);

    proxy.cut();
    // One user finds the loss on a request of its own, the loop finds it too: still once.
    x->atom("VETRA_AFTER_THE_CUT");
    EXPECT_FALSE(x->available());
    turnTheLoop();
    Counting late;
    Subscription sl = x->listen(late);
    turnTheLoop();
    const QString log = captured.take();

    EXPECT_EQ(a.lost, 1);
    EXPECT_EQ(b.lost, 1);
    EXPECT_EQ(late.lost, 1);
    EXPECT_EQ(log.count(QStringLiteral("[vetra] x11: lost the display")), 1) << log.toStdString();
    EXPECT_FALSE(x->available());
}

TEST(X11Connection, WithoutADisplayNothingIsAvailable) {
    auto x = X11Connection::open(QByteArrayLiteral(":4077"));
    EXPECT_FALSE(x->available());
    Counting a;
    Subscription s = x->listen(a);
    turnTheLoop();
    EXPECT_EQ(a.lost, 0); // there was nothing to lose
    EXPECT_FALSE(x->activeWindow());
    EXPECT_TRUE(x->clientList().isEmpty());
    EXPECT_EQ(x->atom("ANY"), XCB_ATOM_NONE);
    EXPECT_FALSE(x->raise(1));
}

} // namespace
