// The GitHub tile over its service, a scripted web client and a store in a temporary folder.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/GitHub/Views/GitHubTile.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../GitHubRig.h"
#include "Support/HandClock.h"
#include "Support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QMouseEvent>

using namespace vetra;
using namespace vetra::test;

TEST(GitHubTile, BodyCasesAndMeta) {
    TileContext ctx;
    using C = GitHubBodyCase;
    EXPECT_EQ(GitHubBody::decide(false, true, true, true, true), C::welcome);
    EXPECT_EQ(GitHubBody::decide(true, true, true, false, false), C::field);
    EXPECT_EQ(GitHubBody::decide(true, false, true, true, false), C::face);
    EXPECT_EQ(GitHubBody::decide(true, false, false, true, false), C::problem);
    EXPECT_EQ(GitHubBody::decide(true, false, false, true, true), C::loading);
    EXPECT_EQ(ContribGraph::columns(100), 6);
    EXPECT_EQ(ContribGraph::columns(10), 1);
    EXPECT_EQ(ContribGraph::columns(600), 26);

    HubRig rig;
    rig.store.write(JSONObject{{QStringLiteral("github.user"), "octocat"}});
    rig.store.encode(QStringLiteral("github.cache"), GitHubCalendar{"octocat", oldestFirst(GitHubTile::sample(1.75e12, 120)), 1.75e12});
    GitHubService& s = rig.make();
    GitHubTile tile(s);
    EXPECT_EQ(tile.meta(), QStringLiteral("@octocat"));
    std::unique_ptr<QWidget> body(tile.body(ctx));
    auto* b = static_cast<GitHubBody*>(body.get());
    EXPECT_EQ(b->shown(), GitHubBodyCase::face);
    tile.setEditing(true);
    EXPECT_EQ(tile.meta(), QString());
    EXPECT_EQ(b->shown(), GitHubBodyCase::field);
    EXPECT_TRUE(tile.escape(ctx));
    EXPECT_EQ(b->shown(), GitHubBodyCase::face);
    body->resize(336, 260);
    QImage image(672, 520, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    body->render(&image);
    // On screen a new view fades in with the kit's swap.
    body->show();
    tile.setEditing(true);
    EXPECT_TRUE(qobject_cast<QGraphicsOpacityEffect*>(b->content()->graphicsEffect())) << "the form fades in";
}

TEST(GitHubTile, SampleIsStableAndKeepsARecentStreak) {
    const auto a = GitHubTile::sample(1.75e12, 190);
    EXPECT_EQ(a, GitHubTile::sample(1.75e12, 190));
    ASSERT_EQ(a.size(), 190);
    for (int i = 0; i < 16; ++i)
        EXPECT_GT(a[i].count, 0) << i;
    EXPECT_EQ(a[16].count, 0);
}

TEST(ContribGraph, MonthsSkipTheLastColumnsAndCrowdedStarts) {
    const auto grid = GitHubContrib::grid({}, QStringLiteral("2025-06-11"), 26);
    const auto labels = ContribGraph::months(grid);
    ASSERT_FALSE(labels.isEmpty());
    for (qsizetype i = 0; i < labels.size(); ++i) {
        EXPECT_LE(labels[i].first, 23);
        if (i) {
            EXPECT_GE(labels[i].first - labels[i - 1].first, 3);
        }
    }
}

namespace {

QList<ContribDay> graphDays() {
    const double start = LocalCal::current().addDays(1.75e12, -200);
    return oldestFirst(GitHubTile::sample(LocalCal::current().addDays(start, 200), 190));
}

} // namespace

TEST(ContribGraph, ANewCalendarSweepsInOnceColumnByColumn) {
    test::HandClock clock(300);
    HubRig rig;
    GitHubService& service = rig.make();
    const QList<ContribDay> days = graphDays();
    const QString today = days.last().date;
    QWidget host;
    auto* graph = new ContribGraph(days, today, &host, 1234, &service);
    graph->setGeometry(0, 0, 390, 118);
    EXPECT_FALSE(graph->shown()) << "hidden before its sweep";
    host.show();
    EXPECT_EQ(service.played, 1234);
    QCoreApplication::processEvents(); // the next turn starts the sweep
    EXPECT_TRUE(graph->shown());
    EXPECT_DOUBLE_EQ(ContribGraph::delay(25, 6), 25 * 0.022 + 6 * 0.012);
    clock.jump(0.1);
    EXPECT_GT(graph->squareShown(0, 0), 0) << "the first column is on its way";
    EXPECT_EQ(graph->squareShown(25, 6), 0) << "the last square waits 0.622 s";
    clock.jump(0.6);
    EXPECT_GT(graph->squareShown(25, 6), 0);
    clock.jump(2);
    EXPECT_EQ(graph->squareShown(25, 6), 1);
    // The same calendar again does not sweep; neither does a preview or reduced motion.
    auto* again = new ContribGraph(days, today, &host, 1234, &service);
    EXPECT_TRUE(again->shown());
    again->show();
    EXPECT_EQ(again->squareShown(3, 3), 1);
    ContribGraph preview(days, today);
    EXPECT_TRUE(preview.shown());
    ThemeController::shared().reduceMotionSetting = [] { return true; };
    auto* calm = new ContribGraph(days, today, &host, 5678, &service);
    calm->show();
    EXPECT_EQ(service.played, 5678);
    EXPECT_EQ(calm->squareShown(10, 2), 1);
}

TEST(ContribGraph, AHoveredSquareGrowsAndTheOneLeftShrinksBack) {
    test::HandClock clock(300);
    const QList<ContribDay> days = graphDays();
    QWidget host;
    auto* graph = new ContribGraph(days, days.last().date, &host);
    graph->setGeometry(0, 0, 390, 118);
    host.show();
    const auto moveTo = [&](QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(graph, &e);
    };
    // Column 0, row 0: the leftmost square of the first week.
    moveTo(QPointF(390 - (26 * 15 - 3) + 5, 16 + 5));
    ASSERT_TRUE(graph->hovered());
    const QString first = graph->hovered()->date;
    EXPECT_EQ(graph->hoverShown(first), 0);
    clock.jump(1);
    EXPECT_NEAR(graph->hoverShown(first), 1, 1e-3);
    moveTo(QPointF(390 - (26 * 15 - 3) + 20, 16 + 5));
    ASSERT_TRUE(graph->hovered());
    EXPECT_NE(graph->hovered()->date, first);
    EXPECT_NEAR(graph->hoverShown(first), 1, 1e-3) << "it shrinks back from where it was";
    clock.jump(1);
    EXPECT_NEAR(graph->hoverShown(first), 0, 1e-3);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(graph, &leave);
    EXPECT_FALSE(graph->hovered());
}
