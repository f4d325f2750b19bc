#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Wellbeing/Views/WellbeingTile.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vetra;

namespace {

const LocalCal zurich(QByteArrayLiteral("Europe/Zurich"));
double at(int day, int hour, int minute = 0, int second = 0) { return zurich.make(2025, 5, day, hour, minute, second); }

struct Rig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    TileContext tiles{false};
    double clock = at(10, 8);
    std::optional<double> idle;
    bool screenOff = false;
    bool timeFocus = false; // the time engine's focus or break run
    bool lineTaken = false; // the pill's live line is held
    test::RecordingPill pill{tiles};
    const QList<PeekAsk>& asks = pill.asks;
    const QStringList& retracted = pill.retracted;
    bool notchShows = true; // the card goes on the pill at once, else it is only queued
    QList<std::optional<int>> painted;
    std::unique_ptr<WellbeingService> service;

    Rig() {
        pill.answer = [this](const PeekAsk& ask) {
            if (notchShows && ask.shown) ask.shown();
            return true;
        };
        make();
    }
    void make() {
        WellbeingService::Deps d;
        d.store = &store;
        d.tiles = &tiles;
        d.now = [this] { return clock; };
        d.calendar = [] { return zurich; };
        d.idleSeconds = [this] { return idle; };
        d.screenUnavailable = [this] { return screenOff; };
        d.timeFocusRunning = [this] { return timeFocus; };
        d.liveLineTaken = [this] { return lineTaken; };
        d.paintCountdown = [this](std::optional<int> left) { painted << left; };
        service = std::make_unique<WellbeingService>(d);
    }
    void startNudges(bool eyes = false, bool others = true) {
        service->start();
        service->update([eyes, others](WellbeingSettings& s) {
            s.started = true;
            s.eyes = eyes;
            s.water = s.stand = others;
        });
    }
};

} // namespace

TEST(WellbeingService, AFreshInstallSchedulesNothingButTheDayRollover) {
    Rig rig;
    rig.clock = at(10, 23, 50);
    rig.make();
    rig.service->start();
    EXPECT_TRUE(rig.service->due().empty());
    const auto water = rig.store.value(QStringLiteral("wellbeingWater"));
    ASSERT_TRUE(water);
    EXPECT_EQ(WaterLog::fromJSON(*water), (WaterLog{QStringLiteral("2025-06-10"), 0, {}}));
    // The timer sleeps until one second past midnight, not a moment less.
    ASSERT_TRUE(rig.service->wakeAt());
    EXPECT_EQ(*rig.service->wakeAt(), at(11, 0, 0, 1));
    rig.clock = at(10, 12);
    rig.service->tick();
    EXPECT_EQ(*rig.service->wakeAt(), at(10, 12, 30)) << "never more than 30 minutes ahead";
}

TEST(WellbeingService, TheLogRollsOverAtMidnight) {
    Rig rig;
    rig.clock = at(10, 22);
    rig.make();
    rig.service->start();
    rig.service->addGlass(6);
    rig.clock = at(11, 0, 0, 1);
    rig.service->tick();
    EXPECT_EQ(rig.service->log().day, QStringLiteral("2025-06-11"));
    EXPECT_EQ(rig.service->log().glasses, 0);
    EXPECT_EQ(WaterLog::fromJSON(*rig.store.value(QStringLiteral("wellbeingWater")))->day, QStringLiteral("2025-06-11"));
}

TEST(WellbeingService, StartingAt8PlansWaterAndStand) {
    Rig rig;
    rig.startNudges();
    EXPECT_EQ(rig.service->due().at(Nudge::water), at(10, 9));
    EXPECT_EQ(rig.service->due().at(Nudge::stand), at(10, 9, 50));
    EXPECT_FALSE(rig.service->due().count(Nudge::eyes));
    EXPECT_EQ(*rig.service->wakeAt(), at(10, 8, 30));
    rig.clock = at(10, 8, 30);
    rig.service->tick();
    EXPECT_EQ(*rig.service->wakeAt(), at(10, 9));
}

TEST(WellbeingService, ADueNudgeShowsAsACardAndItsAnswerCounts) {
    Rig rig;
    rig.startNudges();
    rig.service->addGlass(3);
    rig.clock = at(10, 9);
    rig.service->tick();
    ASSERT_EQ(rig.asks.size(), 1);
    const PeekAsk card = rig.asks.first();
    EXPECT_EQ(card.id, QStringLiteral("wellbeing-water"));
    EXPECT_EQ(card.title, QStringLiteral("Time for a glass of water"));
    EXPECT_EQ(card.sub, QStringLiteral("3 of 8 glasses so far"));
    EXPECT_EQ(card.yes, QStringLiteral("+1 glass"));
    EXPECT_EQ(card.ms, 14000);
    card.approve();
    EXPECT_EQ(rig.service->log().glasses, 4);
    EXPECT_EQ(rig.service->due().at(Nudge::water), at(10, 10));
}

TEST(WellbeingService, AQueuedCardIsTakenBackAndStartsNoCountdown) {
    Rig rig;
    rig.startNudges(true, false);
    rig.notchShows = false;
    rig.clock = at(10, 9, 20);
    rig.service->tick();
    ASSERT_EQ(rig.asks.size(), 1);
    EXPECT_EQ(rig.asks.first().id, QStringLiteral("wellbeing-eyes"));
    EXPECT_EQ(rig.retracted, QStringList{QStringLiteral("wellbeing-eyes")});
    EXPECT_FALSE(rig.service->countingDown());
    EXPECT_TRUE(rig.painted.isEmpty());
    EXPECT_EQ(rig.service->due().at(Nudge::eyes), at(10, 9, 25)) << "held five minutes";

    rig.notchShows = true;
    rig.clock = at(10, 9, 25);
    rig.service->tick();
    EXPECT_TRUE(rig.service->countingDown());
    ASSERT_FALSE(rig.painted.isEmpty());
    EXPECT_EQ(rig.painted.first(), 20);
    rig.asks.last().approve();
    EXPECT_FALSE(rig.service->countingDown());
    EXPECT_EQ(rig.painted.last(), std::nullopt) << "the line is given back";
}

TEST(WellbeingService, FocusAndAbsenceHoldNudges) {
    Rig rig;
    rig.startNudges();
    rig.clock = at(10, 9);
    rig.store.write(JSONObject{{QStringLiteral("ultraFocus"),
                                JSONValue::object({{QStringLiteral("on"), true}, {QStringLiteral("endsAt"), at(10, 10)}})}});
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::focus);
    rig.service->tick();
    EXPECT_TRUE(rig.asks.isEmpty());
    rig.store.write(JSONObject{{QStringLiteral("ultraFocus"), JSONValue::object({{QStringLiteral("on"), true}})}});
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::none) << "no end time: no hold";
    rig.timeFocus = true;
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::focus) << "the time engine's focus run holds too";
    rig.timeFocus = false;
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::none);
    rig.idle = 299;
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::none);
    rig.idle = 300;
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::away);
    rig.idle.reset();
    rig.screenOff = true;
    EXPECT_EQ(rig.service->block(), NudgeClock::Block::away);
}

TEST(WellbeingService, GlassesFlashAndGoalChangesSettleToday) {
    Rig rig;
    rig.startNudges();
    rig.service->addGlass(7);
    rig.service->addGlass(1);
    EXPECT_EQ(rig.pill.moods(), (QList<Mood>{Mood::happy, Mood::celebrate}));
    EXPECT_EQ(rig.service->log().met, QStringList{QStringLiteral("2025-06-10")});
    rig.service->addGlass(-1);
    EXPECT_EQ(rig.pill.moods().size(), 2) << "taking one back does not flash";
    rig.service->addGlass(1);
    rig.service->update([](WellbeingSettings& s) { s.goal = 10; });
    EXPECT_TRUE(rig.service->log().met.isEmpty());
    const auto before = rig.service->due();
    rig.service->update([](WellbeingSettings& s) { s.unit = WaterUnit::ml; });
    EXPECT_EQ(rig.service->due(), before) << "the unit restarts nothing";
    rig.clock = at(10, 12);
    rig.service->update([](WellbeingSettings& s) { s.waterEvery = 45; });
    EXPECT_EQ(rig.service->due().at(Nudge::water), rig.clock + 45 * 60000.0);
    EXPECT_EQ(rig.service->due().at(Nudge::stand), before.at(Nudge::stand));
}

TEST(WellbeingTile, StartEditUndo) {
    Rig rig;
    rig.service->start();
    WellbeingTile tile(rig.service.get());
    WellbeingBody body(tile, *rig.service, rig.tiles);
    EXPECT_EQ(body.face(), WellbeingBody::Face::start);
    // The card makes its head and foot once: before the start they stand hidden, then show.
    QWidget card;
    QWidget* actions = tile.actions(rig.tiles);
    QWidget* foot = tile.foot(rig.tiles);
    actions->setParent(&card);
    foot->setParent(&card);
    EXPECT_TRUE(actions->isHidden());
    EXPECT_TRUE(foot->isHidden());
    tile.start();
    EXPECT_EQ(body.face(), WellbeingBody::Face::water);
    EXPECT_FALSE(actions->isHidden());
    EXPECT_FALSE(foot->isHidden());
    tile.addGlass();
    EXPECT_TRUE(tile.undoable());
    EXPECT_EQ(body.lines().value(0), QStringLiteral("7 to go"));
    EXPECT_EQ(body.lines().value(1), QStringLiteral("1 of 8 glasses \u00B7 250 ml"));
    tile.undo();
    EXPECT_FALSE(tile.undoable());
    EXPECT_EQ(rig.service->log().glasses, 0);
    EXPECT_EQ(tile.adds(), 1);
    tile.setEditing(true);
    EXPECT_EQ(body.face(), WellbeingBody::Face::settings);
    tile.panelClosed(rig.tiles);
    EXPECT_EQ(body.face(), WellbeingBody::Face::water);
}

// Every labelled line of the settings shows its label whole beside its control, at least 8
// points apart; where the tile is too narrow for both on one line the control goes under it.
TEST(WellbeingTile, SettingsLinesShowTheirLabelsWhole) {
    Rig rig;
    rig.service->start();
    WellbeingTile tile(rig.service.get());
    tile.start();
    tile.setEditing(true);
    const QStringList labels{"Goal", "Unit", "Every", "From", "Until"};
    for (const int width : {288, 200}) {
        WellbeingBody body(tile, *rig.service, rig.tiles);
        ASSERT_EQ(body.face(), WellbeingBody::Face::settings);
        body.resize(width, 900);
        body.show();
        test::turnTheLoop();
        int lines = 0, wrapped = 0;
        for (StatusText* label : body.findChildren<StatusText*>()) {
            if (!labels.contains(label->text())) continue;
            ++lines;
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " at " << width;
            QWidget* row = label->parentWidget();
            for (QWidget* control : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control == label) continue;
                EXPECT_LE(control->geometry().right(), row->width()) << "inside the line at " << width;
                const bool beside = control->geometry().left() >= label->geometry().right() + 8;
                const bool under = control->geometry().top() > label->geometry().bottom();
                EXPECT_TRUE(beside || under) << label->text().toStdString() << " at " << width;
                if (under) ++wrapped;
            }
        }
        EXPECT_EQ(lines, 7);
        if (width == 288) EXPECT_EQ(wrapped, 0) << "all on one line in the tile's own width";
        else EXPECT_GT(wrapped, 0);
    }
}

// When a nudge is next due, in the list's words.
TEST(WellbeingTile, DueTexts) {
    struct Row {
        double ahead; // ms
        const char* text;
    };
    const double now = at(10, 8);
    for (const Row& r : {Row{30'000, "in 1 min"}, Row{-5'000, "now"}, Row{59 * 60000.0, "in 59 min"},
                         Row{60 * 60000.0, "in 1 h"}, Row{90 * 60000.0, "in 1 h 30 min"},
                         Row{179 * 60000.0, "in 2 h 59 min"}, Row{180 * 60000.0, "at 11:00"}})
        EXPECT_EQ(WellbeingTile::dueText(now + r.ahead, now, zurich), QString::fromLatin1(r.text)) << r.text;
    EXPECT_EQ(WellbeingTile::dueText(at(11, 0, 5), now, zurich), QStringLiteral("at 12:05")) << "midnight reads 12";
    EXPECT_EQ(WellbeingTile::dueText(std::nullopt, now, zurich), QStringLiteral("later"));
    EXPECT_EQ(FillingGlass::marks(8, QRectF(0, 0, 88, 160)).size(), 7);
    EXPECT_TRUE(FillingGlass::marks(1, QRectF(0, 0, 88, 160)).isEmpty());
    EXPECT_TRUE(FillingGlass::marks(17, QRectF(0, 0, 88, 160)).isEmpty());
    EXPECT_EQ(FillingGlass::waterTop(0, 160), 168) << "an empty glass hides its water below the bottom";
    EXPECT_EQ(FillingGlass::waterTop(1, 160), -6);
}

// An eye card while the time engine, a call or a meeting holds the pill's line: the card shows,
// the line keeps what it shows, no countdown starts. On a free line the countdown's line is a
// break ring from 0:20 emptying by a twentieth a second.
TEST(WellbeingService, TheEyesCountdownKeepsToAFreeLine) {
    Rig rig;
    rig.lineTaken = true;
    rig.startNudges(true, false);
    rig.clock = at(10, 9, 20);
    rig.service->tick();
    ASSERT_EQ(rig.asks.size(), 1);
    EXPECT_FALSE(rig.service->countingDown());
    EXPECT_TRUE(rig.painted.isEmpty());

    rig.lineTaken = false;
    rig.asks.last().deny();
    rig.clock = at(10, 9, 21) + WellbeingSettings::snoozeMin * 60000.0;
    rig.service->tick();
    ASSERT_EQ(rig.asks.size(), 2);
    EXPECT_TRUE(rig.service->countingDown());
    EXPECT_EQ(rig.painted, (QList<std::optional<int>>{20}));

    struct Row {
        int left;
        QString text;
        double progress;
    };
    for (const Row& r : {Row{20, "0:20", 1.0}, Row{5, "0:05", 0.25}, Row{1, "0:01", 0.05}}) {
        const LiveLine line = WellbeingService::countdownLine(r.left);
        EXPECT_EQ(line.kind, IslandLive::Kind::break_);
        EXPECT_EQ(line.text, r.text);
        EXPECT_DOUBLE_EQ(line.progress, r.progress);
        EXPECT_DOUBLE_EQ(line.rate, -0.05);
        EXPECT_FALSE(line.icon);
    }
}
