// The reminders tile over the reminders service, its day reader and a stand-in task store.
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Platform/UrlOpener.h"

#include "../ReminderRig.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>

using namespace vetra;
using namespace vetra::test;

TEST(RemindersTile, ListsLateFirstAndTicksAfterAMoment) {
    TileContext panel;
    ReminderRig rig;
    RemindersTile tile(rig.service);
    tile.settleMs = 1;
    std::unique_ptr<QWidget> body(tile.body(panel));
    auto* b = static_cast<RemindersBody*>(body.get());
    EXPECT_EQ(b->shown(), RemindersBodyCase::reading);
    std::unique_ptr<QWidget> foot(tile.foot(panel));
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
    TileContext ctx;
    ReminderRig rig;
    rig.store.code = EdsEventMap::unavailableStatus;
    RemindersTile tile(rig.service);
    QCoro::waitFor(rig.service.load(true));
    std::unique_ptr<QWidget> body(tile.body(ctx));
    EXPECT_EQ(static_cast<RemindersBody*>(body.get())->shown(), RemindersBodyCase::noAccess);
    EXPECT_TRUE(std::unique_ptr<QWidget>(tile.foot(ctx))->isHidden());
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
    TileContext ctx;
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
        {EdsEventMap::unavailableStatus, {}, true},
    };
    for (const Case& c : cases) {
        ReminderRig rig;
        rig.store.code = c.code;
        RemindersTile tile(rig.service);
        std::unique_ptr<QWidget> body(tile.body(ctx));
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
        EXPECT_TRUE(std::unique_ptr<QWidget>(tile.foot(ctx))->isHidden()) << c.code;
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
    ctx.setPanelOpen(true);
    hover(row, true);
    EXPECT_NE(settled(), plain) << "the veil under the pointer";
    hover(row, false);
    EXPECT_EQ(settled(), plain);
    ctx.setPanelOpen(false);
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
