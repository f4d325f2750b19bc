#include "TileChromeFixture.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"

#include "Support/EventLoop.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::testing;

namespace {

// A tile that counts the views it is asked to make: its body holds a field, as a tile's
// first control.
class CountingTile : public Tile {
public:
    explicit CountingTile(TileSpec spec) : spec_(std::move(spec)) {}
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override {
        ++bodies;
        auto* body = new QWidget;
        field = new QLineEdit(body);
        return body;
    }
    QWidget* foot(TileContext&) override {
        ++feet;
        return new QLabel(QStringLiteral("foot"));
    }
    int bodies = 0;
    int feet = 0;
    QPointer<QLineEdit> field;

private:
    TileSpec spec_;
};

// Twenty cards 300 points wide: far more rail than a panel shows.
struct LongRail : ::testing::Test {
    TileContext ctx;
    TileRegistry registry{ctx, TileLayout{}};
    QList<std::shared_ptr<CountingTile>> tiles;
    std::unique_ptr<RailController> rail;

    void SetUp() override {
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("t%1").arg(i);
            auto t = std::make_shared<CountingTile>(
                TileSpec{id, id, QStringLiteral("Title ") + id, 300, QStringLiteral("tone-sky"), i + 1, true});
            tiles.append(t);
            registry.registerTile(t);
        }
        ctx.setActiveTab(QStringLiteral("t0"));
        rail = std::make_unique<RailController>(registry, ctx);
    }
    int filled(const WorkspaceScreen& screen) const {
        int n = 0;
        for (TileFrame* f : screen.frames()) n += f->filled() ? 1 : 0;
        return n;
    }
    CountingTile& tile(int i) const { return *tiles[i]; }
    TileFrame* frameOf(const WorkspaceScreen& screen, int i) const {
        for (TileFrame* f : screen.frames())
            if (&f->tile() == tiles[i].get()) return f;
        return nullptr;
    }
};

// Built with the panel folded (as at the start) or open (a new look, new tiles), the rail
// makes the views of the cards it shows and of those a view's width on (the first 1,200
// points and as far again), and none of the rest, however long it is left.
TEST_F(LongRail, TheRailMakesOnlyTheCardsNearItsView) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "folded");
        for (auto& t : tiles) t->bodies = t->feet = 0;
        ctx.setPanelOpen(open);
        WorkspaceScreen screen(registry, ctx, *rail);
        screen.resize(800, 400);
        ASSERT_EQ(screen.frames().size(), 20);
        EXPECT_EQ(tile(0).bodies, 1);
        EXPECT_EQ(tile(0).feet, 1);
        EXPECT_EQ(tile(6).bodies, 1);
        EXPECT_EQ(tile(19).bodies, 0);
        EXPECT_EQ(tile(19).feet, 0);
        EXPECT_FALSE(frameOf(screen, 19)->filled());
        EXPECT_EQ(frameOf(screen, 19)->body(), nullptr);
        const int first = filled(screen);
        EXPECT_GT(first, 5);
        EXPECT_LT(first, 12);
        EXPECT_FALSE(test::waitFor([&] { return filled(screen) != first; }, 500));
    }
    ctx.setPanelOpen(false);
}

// The cards an active tab far along the rail stands among are made as it becomes active,
// before the rail brings them in; a card the keys reach is made as they ask for its home.
TEST_F(LongRail, TheActiveCardAndACardTheKeysReachAreMadeAtOnce) {
    WorkspaceScreen screen(registry, ctx, *rail);
    screen.resize(800, 400);
    screen.show();
    test::turnTheLoop();
    ASSERT_FALSE(frameOf(screen, 16)->filled());
    ctx.setActiveTab(QStringLiteral("t16"));
    EXPECT_TRUE(frameOf(screen, 16)->filled());
    EXPECT_TRUE(frameOf(screen, 19)->filled()) << "a neighbour within a view's width waits";
    EXPECT_EQ(tile(16).bodies, 1);

    TileFrame* far = nullptr;
    for (int i = 0; i < 20 && !far; ++i)
        if (!frameOf(screen, i)->filled()) far = frameOf(screen, i);
    ASSERT_NE(far, nullptr);
    QWidget* home = far->keysHome();
    EXPECT_TRUE(far->filled());
    auto& reached = static_cast<CountingTile&>(far->tile());
    EXPECT_EQ(reached.bodies, 1);
    EXPECT_EQ(home, reached.field.data()) << "the keys go to the made card's field";
}

// The rail scrolled by hand to its far end makes the cards it brings in as they come.
TEST_F(LongRail, ScrollingBringsInMadeCards) {
    WorkspaceScreen screen(registry, ctx, *rail);
    screen.resize(800, 400);
    screen.show();
    test::turnTheLoop();
    ASSERT_FALSE(frameOf(screen, 19)->filled());
    QScrollBar* bar = screen.rail()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(frameOf(screen, 19)->filled());
    EXPECT_TRUE(frameOf(screen, 19)->body()->isVisible()) << "made on screen, its views show";
    EXPECT_EQ(tile(19).bodies, 1);
    // Every card the rail passed on its way was made once, none twice.
    for (int i = 0; i < 20; ++i) EXPECT_LE(tile(i).bodies, 1) << i;
}

} // namespace
