// The reminders service over the day's reader and a stand-in task store.
#include "VetraNative/Day/EventKitReader.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Tiles/Reminders/RemindersService.h"
#include "VetraNative/Panel/Tiles/Reminders/RemindersTile.h"
#include "VetraCore/Day/EventKitMap.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/Day/DayParts.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Layers/FrameClock.h"

#include "../../../Day/FakeCalendarStore.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>

using namespace vetra;
using namespace vetra::test;

namespace {

struct ReminderRig {
    FakeCalendarStore store;
    double now = LocalCal::current().make(2025, 5, 10, 9, 0, 0);
    bool open = true;
    EventKitReader reader{store, [this] { return now; }};
    RemindersService service{reader, [this] { return now; }, [this] { return open; }};
    int writes = 0;

    ReminderRig() {
        service.onWrite = [this] { ++writes; };
        const LocalCal cal = LocalCal::current();
        store.todos = {
            StoreTodo{"tasks/a", "tasks", "Personal", "#62a0ea", "Call the bank", cal.make(2025, 5, 10, 15, 0, 0), true, 0, {}},
            StoreTodo{"tasks/b", "tasks", "Personal", "", "Pay rent", cal.make(2025, 5, 8, 0, 0, 0), false, 0, {}},
            StoreTodo{"tasks/c", "tasks", "Personal", "", "Someday", std::nullopt, false, 0, {}},
        };
    }
};

} // namespace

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
    rig.store.code = EventKitMap::unavailableStatus;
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

TEST(RemindersService, ChangesWhileClosedReloadOnOpening) {
    ReminderRig rig;
    rig.service.start();
    QCoro::waitFor(rig.service.load(true));
    const int reads = rig.store.todoReads;
    rig.open = false;
    rig.store.change();
    ASSERT_TRUE(waitFor([&] { return true; }, 10));
    turnTheLoop();
    QThread::msleep(EventKitReader::settleMs + 100);
    turnTheLoop();
    EXPECT_EQ(rig.store.todoReads, reads);
    rig.service.panelOpened();
    ASSERT_TRUE(waitFor([&] { return rig.store.todoReads > reads && !rig.service.loading(); }));
}

TEST(RemindersTile, ListsLateFirstAndTicksAfterAMoment) {
    ReminderRig rig;
    RemindersTile tile(rig.service);
    tile.settleMs = 1;
    std::unique_ptr<QWidget> body(tile.body(TileContext::shared()));
    auto* b = static_cast<RemindersBody*>(body.get());
    EXPECT_EQ(b->shown(), RemindersBodyCase::reading);
    std::unique_ptr<QWidget> foot(tile.foot(TileContext::shared()));
    EXPECT_TRUE(foot->isHidden()) << "no quick add before the lists are read";
    QCoro::waitFor(rig.service.load(true));
    EXPECT_EQ(b->shown(), RemindersBodyCase::list);
    ASSERT_EQ(b->rows().size(), 2);
    EXPECT_TRUE(b->rows()[0]->accessibleName().startsWith(QStringLiteral("Pay rent")));
    EXPECT_FALSE(foot->isHidden()) << "the same foot shows once the lists can be written";
    TileContext ctx(true);
    tile.tick(rig.service.view()->today.first(), ctx);
    EXPECT_TRUE(tile.ticked().contains(QStringLiteral("tasks/a")));
    ASSERT_TRUE(waitFor([&] { return tile.ticked().isEmpty(); }));
    EXPECT_EQ(rig.store.completed, QStringList{"tasks/a"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b->rows().size(), 1);
    tile.setDraft(QStringLiteral("dentist tomorrow at 3"));
    tile.add(ctx);
    ASSERT_TRUE(waitFor([&] { return ctx.toastText().has_value(); }));
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Added to Personal"));
    EXPECT_TRUE(tile.draft().isEmpty()) << "a saved phrase leaves the field";
    EXPECT_EQ(rig.store.todoDrafts.last().title, QStringLiteral("dentist"));
    EXPECT_TRUE(rig.store.todoDrafts.last().hasTime);
}

TEST(RemindersTile, WithoutTheStoreItSaysSo) {
    ReminderRig rig;
    rig.store.code = EventKitMap::unavailableStatus;
    RemindersTile tile(rig.service);
    QCoro::waitFor(rig.service.load(true));
    std::unique_ptr<QWidget> body(tile.body(TileContext::shared()));
    EXPECT_EQ(static_cast<RemindersBody*>(body.get())->shown(), RemindersBodyCase::noAccess);
    EXPECT_TRUE(std::unique_ptr<QWidget>(tile.foot(TileContext::shared()))->isHidden());
}

namespace {

// Remembers the links it was given and opens nothing else.
class RemindersOpener : public UrlOpener {
public:
    QStringList opened;
    std::optional<QString> open(const QString& url, const QStringList& schemes) override {
        if (!schemes.contains(UrlOpener::schemeOf(url).value_or(QString()))) return cannotOpenSentence();
        opened << url;
        return std::nullopt;
    }
};

QStringList remindersButtons(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<PindleButton*>()) out << b->text();
    return out;
}

} // namespace

TEST(RemindersTile, WithoutAccessASampleAndTheButtonThatFitsTheAccess) {
    struct Case {
        int code;
        QStringList buttons;
        bool error;
    };
    const Case cases[] = {
        {0, {"Allow Reminders"}, false},
        {2, {"Open Settings"}, false},
        {4, {"Open Settings"}, false},
        {1, {}, false},
        {EventKitMap::unavailableStatus, {}, true},
    };
    for (const Case& c : cases) {
        ReminderRig rig;
        rig.store.code = c.code;
        RemindersTile tile(rig.service);
        std::unique_ptr<QWidget> body(tile.body(TileContext::shared()));
        EXPECT_TRUE(body->findChild<DaySkeleton*>()) << "before the first snapshot";
        QCoro::waitFor(rig.service.load(true));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* preview = body->findChild<PreviewEmpty*>();
        ASSERT_TRUE(preview) << c.code;
        QStringList buttons = remindersButtons(preview);
        buttons.removeAll(QString());
        EXPECT_EQ(buttons, c.buttons) << c.code;
        QStringList texts;
        for (auto* l : preview->findChildren<QLabel*>()) texts << l->text();
        EXPECT_EQ(texts.contains(QStringLiteral("Today's reminders from every list, and a quick add.")), !c.error) << c.code;
        EXPECT_TRUE(std::unique_ptr<QWidget>(tile.foot(TileContext::shared()))->isHidden()) << c.code;
    }
}

TEST(RemindersTile, ARowLightsOnlyInAnOpenPanelOpensOnADoubleClickAndComesBackWhenRefused) {
    ReminderRig rig;
    RemindersOpener opener;
    rig.service.opener = &opener;
    RemindersTile tile(rig.service);
    tile.settleMs = 1;
    TileContext ctx(true);
    std::unique_ptr<QWidget> body(tile.body(ctx));
    body->resize(296, 300);
    body->show();
    QCoro::waitFor(rig.service.load(true));
    auto* b = static_cast<RemindersBody*>(body.get());
    ASSERT_EQ(b->rows().size(), 2);
    QWidget* row = b->rows()[1];
    const auto hover = [](QWidget* w, bool in) {
        QHoverEvent e(in ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(4, 4), QPointF(4, 4), QPointF(-1, -1));
        QApplication::sendEvent(w, &e);
    };
    double t = 100;
    FrameClock::shared().setTimeSource([&] { return t; });
    const auto settled = [&] {
        t += 2;
        FrameClock::shared().tick();
        return row->grab().toImage();
    };
    const QImage plain = settled();
    hover(row, true);
    EXPECT_EQ(settled(), plain) << "a closed panel lights nothing";
    hover(row, false);
    TileContext::shared().setPanelOpen(true);
    hover(row, true);
    EXPECT_NE(settled(), plain) << "the veil under the pointer";
    hover(row, false);
    EXPECT_EQ(settled(), plain);
    TileContext::shared().setPanelOpen(false);
    FrameClock::shared().setTimeSource({});
    // A double click opens the to-do in the task app.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(150, 20), row->mapToGlobal(QPointF(150, 20)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(row, &dbl);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].startsWith(QStringLiteral("task:")));
    // A refused tick: the sentence, and the row is not done any more.
    rig.store.refuseWrites = true;
    tile.tick(rig.service.view()->today.first(), ctx);
    ASSERT_TRUE(waitFor([&] { return tile.ticked().isEmpty(); }));
    EXPECT_EQ(ctx.toastText(), QStringLiteral("Reminders would not accept the change."));
    EXPECT_EQ(b->rows().size(), 2);
}
