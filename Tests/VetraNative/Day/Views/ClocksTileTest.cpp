// The Clocks tile's model and views over a store in a temporary folder.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Day/Views/ClocksTile.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateTime>
#include <QHoverEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>

using namespace vetra;
using namespace vetra::test;

namespace {

WorldCities::Match firstMatch(WorldClocksModel& m, const char* query) {
    m.setQuery(QString::fromUtf8(query));
    const auto list = m.matches();
    EXPECT_FALSE(list.isEmpty()) << query;
    return list.value(0, WorldCities::Match{});
}

} // namespace

TEST(ClocksTile, LoadsLenientlyAndSavesBothKeysTogether) {
    TempDir dir;
    VetraStore store(dir.path());
    store.write(JSONObject{{WorldClocks::storeKey, JSONValue::array({"Asia/Tokyo", 3, "Nowhere/City", "Asia/Tokyo"})},
                           {WorldClocks::namesKey, JSONValue::object({{"Asia/Tokyo", "Home"}, {"Europe/Paris", 1}})}});
    ClocksTile tile(store);
    WorldClocksModel& m = tile.model();
    EXPECT_EQ(m.ids(), QStringList{"Asia/Tokyo"});
    EXPECT_EQ(m.names().value("Asia/Tokyo"), QStringLiteral("Home"));
    EXPECT_EQ(tile.meta(), QStringLiteral("1 city"));
    // Yokohama shares Tokyo's zone: its name is kept under the zone.
    m.remove(QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(tile.meta(), QString());
    EXPECT_EQ(store[WorldClocks::namesKey], JSONValue(JSONObject{}));
    m.add(firstMatch(m, "yokohama"));
    EXPECT_EQ(store[WorldClocks::namesKey], JSONValue::object({{"Asia/Tokyo", "Yokohama"}}));
    EXPECT_TRUE(m.query().isEmpty());
    // A city whose zone has a clock is not offered again.
    m.setQuery(QStringLiteral("tokyo"));
    for (const auto& match : m.matches())
        EXPECT_NE(match.zone, QStringLiteral("Asia/Tokyo"));
    m.setQuery(QString());
    m.add(firstMatch(m, "paris"));
    EXPECT_EQ(store[WorldClocks::storeKey], JSONValue::array({"Asia/Tokyo", "Europe/Paris"}));
    EXPECT_EQ(tile.meta(), QStringLiteral("2 cities"));
}

TEST(ClocksTile, ArrowsAndReturnPickAMatch) {
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    WorldClocksModel& m = tile.model();
    EXPECT_FALSE(m.move(1));
    m.setQuery(QStringLiteral("san"));
    const auto list = m.matches();
    ASSERT_GE(list.size(), 3);
    EXPECT_TRUE(m.move(-1));
    EXPECT_EQ(m.pick(), 0);
    for (int i = 0; i < 20; ++i)
        m.move(1);
    EXPECT_EQ(m.pick(), list.size() - 1);
    m.setPick(1);
    m.addPicked();
    EXPECT_EQ(m.ids(), QStringList{list[1].zone});
}

TEST(ClocksTile, BodyAndFootFollowTheClocks) {
    TileContext ctx;
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    tile.now = [] { return QDateTime::fromString(QStringLiteral("2025-01-10T12:05:00Z"), Qt::ISODate).toMSecsSinceEpoch(); };
    tile.localZone = [] { return QByteArray("UTC"); };
    std::unique_ptr<QWidget> body(tile.body(ctx));
    std::unique_ptr<QWidget> foot(tile.foot(ctx));
    auto* b = static_cast<ClocksBody*>(body.get());
    auto* f = static_cast<ClocksField*>(foot.get());
    EXPECT_EQ(b->shown(), ClocksBodyCase::empty);
    tile.model().setQuery(QStringLiteral("zzzzqx"));
    EXPECT_EQ(b->shown(), ClocksBodyCase::matches);
    EXPECT_TRUE(b->rows().isEmpty());
    tile.model().setQuery(QString());
    const QStringList eight{"Asia/Tokyo",       "Europe/Paris",  "Europe/Berlin",   "America/New_York",
                            "Australia/Sydney", "Europe/London", "America/Chicago", "Africa/Cairo"};
    for (const QString& id : eight)
        tile.model().add(WorldCities::Match{WorldClocks::city(id), std::nullopt, id});
    EXPECT_EQ(b->shown(), ClocksBodyCase::clocks);
    EXPECT_EQ(b->rows().size(), 8);
    EXPECT_TRUE(f->field()->isHidden());
    tile.model().remove(QStringLiteral("Asia/Tokyo"));
    EXPECT_FALSE(f->field()->isHidden());
    body->resize(280, 400);
    QImage image(560, 800, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    body->render(&image);
}

TEST(ClocksTile, AClocksRemoveButtonOpensOutOnlyWhileHoveredInAnOpenPanel) {
    TileContext ctx;
    double t = 100;
    FrameClock::shared().setTimeSource([&] { return t; });
    const auto step = [&] {
        t += 1;
        FrameClock::shared().tick();
    };
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    tile.model().add(WorldCities::Match{QStringLiteral("Tokyo"), std::nullopt, QStringLiteral("Asia/Tokyo")});
    std::unique_ptr<QWidget> body(tile.body(ctx));
    body->resize(280, 300);
    body->show();
    auto* b = static_cast<ClocksBody*>(body.get());
    ASSERT_EQ(b->rows().size(), 1);
    QWidget* row = b->rows()[0];
    auto* remove = row->findChild<DayRowButton*>();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), "Remove Tokyo");
    const auto hover = [&](bool in) {
        QHoverEvent e(in ? QEvent::HoverEnter : QEvent::HoverLeave, QPointF(4, 4), QPointF(4, 4), QPointF(-1, -1));
        QApplication::sendEvent(row, &e);
    };
    hover(true);
    step();
    EXPECT_FALSE(remove->isVisible()) << "a closed panel keeps it shut";
    EXPECT_EQ(remove->width(), 0);
    hover(false);
    ctx.setPanelOpen(true);
    hover(true);
    step();
    EXPECT_TRUE(remove->isVisible());
    EXPECT_EQ(remove->width(), 24);
    // Drawn inside the list, not only placed: its centre differs from the row beside it.
    QImage shot(body->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    body->render(&shot);
    const QPoint centre = remove->mapTo(body.get(), remove->rect().center());
    EXPECT_NE(shot.pixel(centre + QPoint(6, 0)), shot.pixel(centre + QPoint(20, 0)));
    remove->click();
    EXPECT_TRUE(tile.model().ids().isEmpty());
    ctx.setPanelOpen(false);
    FrameClock::shared().setTimeSource({});
}

TEST(ClocksTile, ClocksKeepTheirRowsAsTheMinuteMovesOnAndAClockGoes) {
    TileContext ctx;
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    double now = QDateTime::fromString(QStringLiteral("2025-01-10T12:05:00Z"), Qt::ISODate).toMSecsSinceEpoch();
    tile.now = [&] { return now; };
    tile.localZone = [] { return QByteArray("UTC"); };
    for (const char* id : {"Asia/Tokyo", "Europe/Paris", "America/New_York"})
        tile.model().add(WorldCities::Match{WorldClocks::city(QString::fromLatin1(id)), std::nullopt, QString::fromLatin1(id)});
    std::unique_ptr<QWidget> body(tile.body(ctx));
    auto* b = static_cast<ClocksBody*>(body.get());
    body->resize(280, 300);
    body->show();
    const QList<QWidget*> before = b->rows();
    ASSERT_EQ(before.size(), 3);
    const auto timeOf = [](QWidget* row) { return row->findChild<DayClockText*>()->text(); };
    EXPECT_EQ(timeOf(before[0]), QStringLiteral("9:05 pm"));
    now += 60'000;
    b->refresh(); // what the minute's tick does
    EXPECT_EQ(b->rows(), before) << "the same rows, not new ones";
    EXPECT_EQ(timeOf(before[0]), QStringLiteral("9:06 pm"));
    tile.model().remove(QStringLiteral("Europe/Paris"));
    EXPECT_EQ(b->rows(), (QList<QWidget*>{before[0], before[2]}));
    // Another content (here the matches of a search) comes in with the kit's swap.
    tile.model().setQuery(QStringLiteral("par"));
    ASSERT_EQ(b->shown(), ClocksBodyCase::matches);
    QWidget* matches = nullptr;
    for (auto* scroll : body->findChildren<TileScroll*>())
        if (scroll->isVisible()) matches = scroll->parentWidget();
    ASSERT_TRUE(matches);
    EXPECT_TRUE(qobject_cast<QGraphicsOpacityEffect*>(matches->graphicsEffect()));
}

TEST(ClocksTile, AMatchLitByTheArrowsIsScrolledIntoView) {
    TileContext ctx;
    double t = 100;
    FrameClock::shared().setTimeSource([&] { return t; });
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    std::unique_ptr<QWidget> body(tile.body(ctx));
    body->resize(280, 120);
    body->show();
    tile.model().setQuery(QStringLiteral("san"));
    auto* b = static_cast<ClocksBody*>(body.get());
    ASSERT_EQ(b->rows().size(), 8);
    TileScroll* list = nullptr;
    for (auto* scroll : body->findChildren<TileScroll*>())
        if (scroll->isVisible()) list = scroll;
    ASSERT_TRUE(list);
    const auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            t += 1;
            FrameClock::shared().tick();
        }
    };
    const auto inView = [&](int i) {
        const QRect r(b->rows()[i]->mapTo(list, QPoint()), b->rows()[i]->size());
        return list->rect().contains(r);
    };
    EXPECT_TRUE(inView(0));
    EXPECT_FALSE(inView(7));
    for (int i = 0; i < 7; ++i)
        tile.model().move(1);
    settle();
    EXPECT_TRUE(inView(7)) << "the list followed the light down";
    EXPECT_GT(list->scrolledTo(), 0);
    tile.model().setPick(0);
    settle();
    EXPECT_TRUE(inView(0)) << "and back up";
    FrameClock::shared().setTimeSource({});
}

// The system's zone list is read at the first search, not when the tile is made (the start
// makes every tile); a zone the city table lacks is still found through it.
TEST(ClocksTile, TheSystemsZonesAreListedAtTheFirstSearch) {
    TempDir dir;
    VetraStore store(dir.path());
    ClocksTile tile(store);
    WorldClocksModel& m = tile.model();
    EXPECT_FALSE(m.zones.has_value());
    m.setQuery(QStringLiteral("troll"));
    const auto list = m.matches();
    ASSERT_TRUE(m.zones.has_value());
    EXPECT_TRUE(std::any_of(list.cbegin(), list.cend(),
                            [](const WorldCities::Match& match) { return match.zone == QStringLiteral("Antarctica/Troll"); }));
}
