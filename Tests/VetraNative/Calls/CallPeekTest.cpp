#include "CallFakes.h"

#include "VetraNative/Calls/CallPeek.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

using namespace vetra;
using namespace vetra::test;

namespace {

class FakeHost : public CallPeekHost {
public:
    std::optional<Away> awayReason() const override { return away; }
    void toggleMeeting() override {
        ++toggles;
        away = away == Away::meeting ? std::nullopt : std::optional(Away::meeting);
    }
    std::optional<Away> away;
    int toggles = 0;
};

class CallPeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        processes->table = {{100, 1, "zoom", "zoom"}, {101, 100, "zoom", "zoom"}, {300, 1, "gedit", "gedit"}};
        windows->all = {{1, 100, "Zoom Workplace"}, {2, 101, "Zoom Meeting"}, {3, 300, "notes.txt"}};
        windows->activeId = 3;
        CallPeek::Deps d{windows,
                         processes,
                         [this] { return state; },
                         [this] { return now; },
                         [this](const PeekAsk& a) {
                             asks.append(a);
                             return true;
                         },
                         {}};
        peek = std::make_unique<CallPeek>(std::move(d));
        peek->keyDelayMs = 0;
    }
    void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    std::optional<CallState> state;
    double now = 10'000'000;
    QList<PeekAsk> asks;
    FakeHost host;
    std::unique_ptr<CallPeek> peek;
};

} // namespace

TEST_F(CallPeekTest, NoCallNoCard) {
    peek->show(host);
    EXPECT_TRUE(asks.isEmpty());
}

TEST_F(CallPeekTest, ZoomCardMutesAndLeavesWithKeystrokes) {
    state = CallState{*Calls::app("zoom"), true, false, now - 180000};
    peek->show(host);
    ASSERT_EQ(asks.size(), 1);
    const PeekAsk& a = asks[0];
    EXPECT_EQ(a.title, "Zoom call");
    EXPECT_EQ(a.sub, "Mic on \u00B7 3 min");
    EXPECT_EQ(a.yes, "Mute");
    EXPECT_EQ(a.no, "Leave");
    EXPECT_EQ(a.id, "call");
    EXPECT_EQ(a.ms, 8000);
    EXPECT_EQ(a.color, "#F27BB5");
    EXPECT_EQ(a.tone, NoticeGlow::Tone::info());
    EXPECT_FALSE(a.escapable);
    ASSERT_TRUE(a.more.has_value());
    EXPECT_EQ(a.more->first, "Hide pill");

    state.reset(); // the card keeps the call it was built for
    a.approve();
    EXPECT_EQ(windows->activations, (QList<quint32>{2})); // the meeting window
    settle();
    ASSERT_EQ(windows->keys.size(), 1);
    EXPECT_EQ(windows->keys[0], (std::pair<quint32, quint8>{CallShortcut::altA.keysym, CallShortcut::alt}));
    a.deny();
    settle();
    EXPECT_EQ(windows->keys.last(),
              (std::pair<quint32, quint8>{CallShortcut::altQ.keysym, CallShortcut::alt}));
}

TEST_F(CallPeekTest, NoKeystrokeWhenTheAppStaysBehind) {
    windows->raises = false; // the window manager refuses the focus change
    peek->press(CallShortcut::ctrlShiftM, *Calls::app("zoom"));
    settle();
    EXPECT_EQ(windows->activations.size(), 1);
    EXPECT_TRUE(windows->keys.isEmpty());
    // Nothing at all for an app that does not run.
    peek->press(CallShortcut::ctrlShiftM, *Calls::app("slack"));
    settle();
    EXPECT_EQ(windows->activations.size(), 1);
}

TEST_F(CallPeekTest, WithoutADisplayTheCardOnlyShowsAndWaits) {
    windows->display = false;
    state = CallState{*Calls::app("zoom"), true, false, now};
    peek->show(host);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].yes, "Show");
    EXPECT_EQ(asks[0].no, "Later");
    asks[0].approve(); // brings Zoom forward
    EXPECT_EQ(windows->activations.size(), 1);
    asks[0].deny(); // nothing
    settle();
    EXPECT_TRUE(windows->keys.isEmpty());
    peek->press(CallShortcut::altA, *Calls::app("zoom"));
    EXPECT_EQ(windows->activations.size(), 1);
}

TEST_F(CallPeekTest, HidePillAndTheCallsEnd) {
    state = CallState{*Calls::app("zoom"), true, false, now};
    peek->show(host);
    asks[0].more->second();
    EXPECT_TRUE(peek->hidPill());
    EXPECT_EQ(host.away, CallPeekHost::Away::meeting);
    peek->show(host);
    EXPECT_FALSE(asks[1].more.has_value()); // already out of the way
    peek->ended(host);
    EXPECT_EQ(host.away, std::nullopt);
    EXPECT_EQ(host.toggles, 2);
    EXPECT_FALSE(peek->hidPill());
    // The user turned meeting mode off first: the end only clears the flag.
    peek->show(host);
    asks.last().more->second();
    host.toggleMeeting();
    peek->ended(host);
    EXPECT_EQ(host.toggles, 4);
    EXPECT_EQ(host.away, std::nullopt);
    // Sharing hides the pill: no offer, and no meeting toggle at the end.
    host.away = CallPeekHost::Away::sharing;
    peek->show(host);
    EXPECT_FALSE(asks.last().more.has_value());
    peek->ended(host);
    EXPECT_EQ(host.toggles, 4);
}

TEST_F(CallPeekTest, HidePillAfterTheNotchIsGoneDoesNothing) {
    state = CallState{*Calls::app("zoom"), true, false, now};
    auto gone = std::make_unique<FakeHost>();
    peek->show(*gone);
    ASSERT_TRUE(asks[0].more.has_value());
    gone.reset();
    asks[0].more->second();
    EXPECT_FALSE(peek->hidPill());
}
