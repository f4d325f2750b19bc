// The desktop-wide drag feed on a private X server: a stand-in drag source on a connection
// of its own takes XdndSelection and answers for its data, as a file manager or a browser
// does, while XTest holds the button and moves the pointer.
#include "VetraNative/Platform/FileDrags.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xtest.h>

using namespace vetra;
using test::waitFor;

namespace {

// A drag source: owns XdndSelection on its window and answers "text/uri-list" with its list,
// or refuses it when it has none.
class Source : private X11Listener {
public:
    explicit Source(QByteArray uriList) : list_(std::move(uriList)) {
        c = x->xcb();
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        x->flush();
        sub_ = x->listen(*this);
    }
    ~Source() override {
        sub_.cancel();
        xcb_destroy_window(c, window);
        x->flush();
    }
    void take() {
        xcb_set_selection_owner(c, window, x->atom("XdndSelection"), XCB_CURRENT_TIME);
        x->flush();
    }
    int requests = 0;
    std::shared_ptr<X11Connection> x = X11Connection::open(QByteArray());
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_NONE;

private:
    void x11Event(const xcb_generic_event_t& event) override {
        if ((event.response_type & 0x7f) != XCB_SELECTION_REQUEST) return;
        const auto& r = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        ++requests;
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = r.time;
        answer.requestor = r.requestor;
        answer.selection = r.selection;
        answer.target = r.target;
        answer.property = XCB_ATOM_NONE;
        if (!list_.isEmpty() && r.target == x->atom("text/uri-list")) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, r.target, 8, uint32_t(list_.size()),
                                list_.constData());
            answer.property = r.property;
        }
        xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
        x->flush();
    }
    QByteArray list_;
    Subscription sub_;
};

void pointer(X11Connection& x, uint8_t type, QPoint at = {}) {
    if (type == XCB_MOTION_NOTIFY)
        xcb_test_fake_input(x.xcb(), type, 0, XCB_CURRENT_TIME, x.root(), int16_t(at.x()), int16_t(at.y()), 0);
    else xcb_test_fake_input(x.xcb(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.flush();
}

struct Seen {
    int began = 0, released = 0;
    QList<QPoint> moves;
    std::optional<bool> files;
};

} // namespace

TEST(FileDragFeed, ADragFromAnotherClientIsFollowedUntilItsButtonGoesUp) {
    struct Case {
        const char* name;
        QByteArray list;
        bool files;
    };
    for (const Case& k : {Case{"files", "file:///tmp/report.pdf\r\n", true},
                          Case{"a link", "https://example.com/\r\n", false}, Case{"text only", "", false}}) {
        SCOPED_TRACE(k.name);
        auto x = X11Connection::shared();
        ASSERT_TRUE(x->available());
        ASSERT_TRUE(x->hasXTest());
        XdndDragFeed feed;
        Seen seen;
        DragFeed::Hooks hooks;
        hooks.began = [&] {
            ++seen.began;
            feed.askFiles([&](bool files) { seen.files = files; });
        };
        hooks.moved = [&](QPoint at) { seen.moves << at; };
        hooks.released = [&] { ++seen.released; };
        ASSERT_TRUE(feed.start(hooks));

        Source source(k.list);
        pointer(*x, XCB_MOTION_NOTIFY, {100, 700});
        pointer(*x, XCB_BUTTON_PRESS);
        source.take();
        ASSERT_TRUE(waitFor([&] { return seen.began == 1 && seen.files.has_value(); }));
        EXPECT_EQ(*seen.files, k.files);
        EXPECT_TRUE(feed.following());
        pointer(*x, XCB_MOTION_NOTIFY, {640, 100});
        ASSERT_TRUE(waitFor([&] { return seen.moves.contains(QPoint(640, 100)); }));
        pointer(*x, XCB_MOTION_NOTIFY, {640, 20});
        ASSERT_TRUE(waitFor([&] { return seen.moves.contains(QPoint(640, 20)); }));
        pointer(*x, XCB_BUTTON_RELEASE);
        ASSERT_TRUE(waitFor([&] { return seen.released == 1; }));
        EXPECT_FALSE(feed.following()) << "nothing is read between drags";
        EXPECT_EQ(source.requests, 1);

        // The owner keeps the selection after the drop; the pointer moving on is no drag.
        const auto moves = seen.moves.size();
        pointer(*x, XCB_MOTION_NOTIFY, {300, 300});
        waitFor([] { return false; }, 100);
        EXPECT_EQ(seen.moves.size(), moves);
        EXPECT_EQ(seen.began, 1);
    }
}
