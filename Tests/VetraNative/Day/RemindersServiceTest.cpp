// The reminders service over the day's reader and a stand-in task store.
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"

#include "ReminderRig.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QThread>

using namespace vetra;
using namespace vetra::test;

TEST(RemindersService, ReadsTodayAndOverdue) {
    ReminderRig rig;
    QCoro::waitFor(rig.service.load(true));
    ASSERT_TRUE(rig.service.view());
    const RemindersView& v = *rig.service.view();
    EXPECT_EQ(v.access, RemindersAccess::granted);
    ASSERT_EQ(v.today.size(), 1);
    EXPECT_EQ(v.today[0].title, QStringLiteral("Call the bank"));
    ASSERT_EQ(v.overdue.size(), 1);
    EXPECT_EQ(v.overdue[0].color, QStringLiteral("#6d9ef0"));
    EXPECT_EQ(v.defaultListId, QStringLiteral("tasks"));
    EXPECT_TRUE(rig.service.tried());
    // Fresh for a minute.
    const int reads = rig.store.todoReads;
    QCoro::waitFor(rig.service.load(false));
    EXPECT_EQ(rig.store.todoReads, reads);
}

TEST(RemindersService, WithoutTheStoreItReadsUnavailable) {
    ReminderRig rig;
    rig.store.code = EdsEventMap::unavailableStatus;
    QCoro::waitFor(rig.service.load(true));
    EXPECT_EQ(rig.service.view()->access, RemindersAccess::restricted);
    EXPECT_EQ(rig.store.todoReads, 0);
    const auto r = QCoro::waitFor(rig.service.connectStore());
    EXPECT_FALSE(r.ok);
}

TEST(RemindersService, AddAndTickReportWhatHappened) {
    ReminderRig rig;
    EXPECT_EQ(QCoro::waitFor(rig.service.add(ReminderDraft{QStringLiteral("  "), {}, false, {}})).message,
              QStringLiteral("A reminder needs a few words."));
    const auto added = QCoro::waitFor(rig.service.add(ReminderDraft{QStringLiteral(" Buy milk "), {}, false, {}}));
    EXPECT_TRUE(added.ok);
    EXPECT_EQ(added.message, QStringLiteral("Added to Personal"));
    EXPECT_EQ(rig.store.todoDrafts.last().title, QStringLiteral("Buy milk"));
    EXPECT_EQ(rig.writes, 1);
    EXPECT_EQ(QCoro::waitFor(rig.service.complete(QString(), true)).message, QStringLiteral("Nothing to tick."));
    EXPECT_TRUE(QCoro::waitFor(rig.service.complete(QStringLiteral("tasks/a"), true)).ok);
    EXPECT_TRUE(rig.service.view()->today.isEmpty());
    rig.store.refuseWrites = true;
    EXPECT_EQ(QCoro::waitFor(rig.service.complete(QStringLiteral("tasks/b"), true)).message,
              QStringLiteral("Reminders would not accept the change."));
    EXPECT_EQ(QCoro::waitFor(rig.service.add(ReminderDraft{QStringLiteral("x"), {}, false, {}})).message,
              QStringLiteral("Reminders would not take it. Try again."));
    EXPECT_EQ(rig.writes, 2);
}

TEST(RemindersService, AskDuringAReadIsServedByOneMoreRead) {
    ReminderRig rig;
    rig.store.hang = true;
    rig.service.panelOpened();
    ASSERT_TRUE(rig.service.loading());
    rig.service.panelOpened();
    rig.service.panelOpened();
    rig.store.release();
    ASSERT_TRUE(waitFor([&] { return !rig.service.loading() && rig.service.tried(); }));
    turnTheLoop();
    EXPECT_EQ(rig.store.todoReads, 2);
}

// A tick made while a read is under way (the panel opened, another app wrote) is in the view
// when the tick's await returns, though the read under way began before it and still lists it.
TEST(RemindersService, ATickDuringAReadIsInTheViewWhenItReturns) {
    ReminderRig rig;
    rig.store.hang = true;
    rig.service.panelOpened();
    ASSERT_TRUE(rig.service.loading());
    bool ticked = false;
    const auto tick = [](RemindersService& s, bool& done) -> QCoro::Task<> {
        EXPECT_TRUE((co_await s.complete(QStringLiteral("tasks/a"), true)).ok);
        done = true;
    }(rig.service, ticked);
    turnTheLoop();
    EXPECT_FALSE(ticked) << "the tick waits for the read after the one under way";
    rig.store.release();
    ASSERT_TRUE(waitFor([&] { return ticked; }));
    ASSERT_TRUE(rig.service.view());
    EXPECT_TRUE(rig.service.view()->today.isEmpty()) << "the ticked to-do is gone from the view";
    EXPECT_EQ(rig.store.todoReads, 2);
}

// A tick that waits for the read after the one under way still returns when the reminders go
// meanwhile: it says it did not reach them, and waits no longer.
TEST(RemindersService, ATickWaitingOnAReadReturnsWhenTheRemindersGo) {
    ReminderRig rig;
    auto service = std::make_unique<RemindersService>(rig.reader, [&rig] { return rig.now; }, [] { return true; });
    rig.store.hang = true;
    service->panelOpened();
    ASSERT_TRUE(service->loading());
    bool ticked = false;
    const auto tick = [](RemindersService& s, bool& done) -> QCoro::Task<> {
        co_await s.complete(QStringLiteral("tasks/a"), true);
        done = true;
    }(*service, ticked);
    turnTheLoop();
    ASSERT_FALSE(ticked);
    service.reset();
    rig.store.release();
    EXPECT_TRUE(waitFor([&] { return ticked; }, 3000)) << "the tick ended with the reminders gone";
}

TEST(RemindersService, ChangesWhileClosedReloadOnOpening) {
    ReminderRig rig;
    rig.service.start();
    QCoro::waitFor(rig.service.load(true));
    const int reads = rig.store.todoReads;
    rig.open = false;
    rig.store.change();
    ASSERT_TRUE(waitFor([&] { return true; }, 10));
    turnTheLoop();
    QThread::msleep(EdsEventReader::settleMs + 100);
    turnTheLoop();
    EXPECT_EQ(rig.store.todoReads, reads);
    rig.service.panelOpened();
    ASSERT_TRUE(waitFor([&] { return rig.store.todoReads > reads && !rig.service.loading(); }));
}
