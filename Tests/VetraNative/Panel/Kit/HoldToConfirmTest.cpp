#include "VetraNative/Panel/Kit/HoldToConfirm.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <map>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>

using namespace vetra;

namespace {

// A clock the test steps by hand; due work runs in time order.
struct FakeClock {
    double now = 0;
    int next = 0;
    std::map<int, std::pair<double, std::function<void()>>> pending;

    HoldScheduler scheduler() {
        return [this](double seconds, std::function<void()> fire) -> std::function<void()> {
            const int id = next++;
            pending[id] = {now + seconds, std::move(fire)};
            return [this, id] { pending.erase(id); };
        };
    }
    void advance(double seconds) {
        const double until = now + seconds;
        for (;;) {
            auto due = pending.end();
            for (auto it = pending.begin(); it != pending.end(); ++it)
                if (it->second.first <= until && (due == pending.end() || it->second.first < due->second.first))
                    due = it;
            if (due == pending.end()) break;
            now = due->second.first;
            auto fire = std::move(due->second.second);
            pending.erase(due);
            fire();
        }
        now = until;
    }
};

struct HoldFixture : ::testing::Test {
    FakeClock clock;
    int confirms = 0;
    std::unique_ptr<HoldToConfirm> hold;
    void SetUp() override {
        hold = std::make_unique<HoldToConfirm>(QStringLiteral("Hold to approve"), 0.9, [this] { ++confirms; },
                                               nullptr, clock.scheduler());
        hold->resize(220, 32);
    }
    void press() { input::press(hold.get(), QPoint(20, 16)); }
    void release() { input::release(hold.get(), QPoint(20, 16)); }
    void moveOutside() {
        QMouseEvent move(QEvent::MouseMove, QPointF(400, 90), QPointF(400, 90), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(hold.get(), &move);
    }
};

TEST_F(HoldFixture, ConfirmsOnceWhenTheHoldIsUpAndResetsAfterDone) {
    press();
    EXPECT_TRUE(hold->holding());
    EXPECT_EQ(hold->progress(), 1);
    moveOutside(); // moving neither restarts nor cancels
    clock.advance(0.899);
    EXPECT_EQ(confirms, 0);
    clock.advance(0.001);
    EXPECT_EQ(confirms, 1);
    EXPECT_TRUE(hold->done());
    EXPECT_FALSE(hold->holding());
    release(); // the later release changes nothing visible
    EXPECT_TRUE(hold->done());
    EXPECT_EQ(hold->progress(), 1);
    clock.advance(HoldToConfirm::doneSeconds);
    EXPECT_FALSE(hold->done());
    EXPECT_EQ(hold->progress(), 0);
    press(); // ready for another hold
    clock.advance(1);
    EXPECT_EQ(confirms, 2);
}

TEST_F(HoldFixture, EarlyReleaseConfirmsNothing) {
    press();
    clock.advance(0.5);
    release();
    EXPECT_FALSE(hold->holding());
    EXPECT_EQ(hold->progress(), 0);
    clock.advance(5);
    EXPECT_EQ(confirms, 0);
    EXPECT_TRUE(clock.pending.empty());
}

TEST_F(HoldFixture, APressStillDownAfterAConfirmNeverConfirmsAgain) {
    press();
    clock.advance(0.9);
    ASSERT_EQ(confirms, 1);
    clock.advance(HoldToConfirm::doneSeconds); // back to idle with the pointer still down
    ASSERT_FALSE(hold->done());
    moveOutside(); // the pointer moves on with the button still down
    clock.advance(5);
    EXPECT_EQ(confirms, 1);
    EXPECT_FALSE(hold->holding());
}

TEST_F(HoldFixture, APressDuringDoneIsIgnoredForItsWholeLength) {
    press();
    clock.advance(0.9);
    release();
    press(); // while "Done" shows
    clock.advance(HoldToConfirm::doneSeconds + 2);
    EXPECT_EQ(confirms, 1);
    release();
    press();
    clock.advance(0.9);
    EXPECT_EQ(confirms, 2);
}

TEST_F(HoldFixture, DisabledThenEnabledWhilePressedDoesNotConfirm) {
    press();
    clock.advance(0.4);
    hold->setEnabled(false);
    EXPECT_FALSE(hold->holding());
    hold->setEnabled(true);
    moveOutside();
    clock.advance(5);
    EXPECT_EQ(confirms, 0);

    // A press that began on the disabled control does not start a hold once enabled.
    release();
    hold->setEnabled(false);
    press();
    hold->setEnabled(true);
    moveOutside();
    clock.advance(5);
    EXPECT_EQ(confirms, 0);
}

TEST_F(HoldFixture, AssistiveTechnologyCannotConfirmWithoutTheHold) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(hold.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Hold to approve");
    if (auto* actions = a->actionInterface()) {
        for (const QString& name : actions->actionNames())
            actions->doAction(name);
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    clock.advance(5);
    EXPECT_EQ(confirms, 0);
    EXPECT_FALSE(hold->done());
}

} // namespace
