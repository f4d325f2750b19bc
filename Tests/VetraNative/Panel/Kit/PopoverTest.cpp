#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>

using namespace vetra;

namespace {

TEST(PopoverPlacement, Table) {
    const QRectF anchor(300, 200, 100, 20);
    const QSizeF card(120, 80), area(600, 400);
    struct Case {
        PopoverEdge edge;
        QRectF anchor;
        QSizeF card;
        QPointF expected;
    };
    const Case cases[] = {
        {PopoverEdge::bottom, anchor, card, {290, 228}},
        {PopoverEdge::top, anchor, card, {290, 112}},
        {PopoverEdge::trailing, anchor, card, {408, 170}},
        {PopoverEdge::leading, anchor, card, {172, 170}},
        {PopoverEdge::trailing, QRectF(460, 200, 100, 20), card, {472, 170}}, // clamped, never flipped
        {PopoverEdge::bottom, anchor, QSizeF(700, 80), {8, 228}},              // wider than the area
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopoverPlacement::origin(c.edge, c.anchor, c.card, area), c.expected) << int(c.edge);
}

TEST(PanelPopovers, DismissAllOnlyWhenSomethingIsOpen) {
    PanelPopovers registry;
    EXPECT_FALSE(registry.dismissAll());
    EXPECT_EQ(registry.closeToken(), 0);
    registry.opened(QUuid::createUuid());
    EXPECT_TRUE(registry.dismissAll());
    EXPECT_EQ(registry.closeToken(), 1);
    EXPECT_FALSE(registry.dismissAll());
    EXPECT_EQ(registry.closeToken(), 1);
}

struct PopoverFixture : ::testing::Test {
    PanelPopovers registry;
    QWidget window;
    QWidget* anchorA = new QWidget(&window);
    QWidget* anchorB = new QWidget(&window);
    PindlePopover* a = nullptr;
    PindlePopover* b = nullptr;
    void SetUp() override {
        window.resize(600, 400);
        anchorA->setGeometry(10, 10, 40, 20);
        anchorB->setGeometry(100, 10, 40, 20);
        window.show();
        auto card = [] { return new QLabel(QStringLiteral("card")); };
        a = new PindlePopover(anchorA, PopoverEdge::bottom, card, registry);
        b = new PindlePopover(anchorB, PopoverEdge::bottom, card, registry);
    }
};

TEST_F(PopoverFixture, OpeningOneClosesTheOtherButNeverItself) {
    a->setPresented(true);
    EXPECT_TRUE(a->presented());
    b->setPresented(true);
    EXPECT_FALSE(a->presented());
    EXPECT_TRUE(b->presented()); // its own opening raised the token; it stays open
    EXPECT_EQ(registry.open(), QSet<QUuid>{b->id()});
    EXPECT_TRUE(registry.dismissAll());
    EXPECT_FALSE(b->presented());
    EXPECT_TRUE(registry.open().isEmpty());
}

// Where nothing blends the screen (here: no compositing X server) the card keeps to its
// rounded shape, so its clear corners never show black; it holds the open panel meanwhile.
TEST_F(PopoverFixture, WithoutSeeThroughWindowsTheCardKeepsToItsShape) {
    ASSERT_FALSE(TopWindows::seeThroughNow());
    a->setPresented(true);
    ASSERT_NE(a->card(), nullptr);
    const QRegion shape = a->card()->mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "a corner is cut";
    EXPECT_FALSE(shape.contains(QPoint(a->card()->width() - 1, a->card()->height() - 1)));
    EXPECT_TRUE(shape.contains(a->card()->rect().center()));
    EXPECT_TRUE(shape.contains(QPoint(a->card()->width() / 2, 1))) << "the edges stay";
    EXPECT_FALSE(a->card()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(PanelPopovers::holdPanel()) << "a card on screen holds the panel";
    a->setPresented(false);
}

TEST_F(PopoverFixture, EscapeClosesTheCard) {
    a->setPresented(true);
    ASSERT_NE(a->card(), nullptr);
    input::key(a->card(), Qt::Key_Escape);
    EXPECT_FALSE(a->presented());
    EXPECT_TRUE(registry.open().isEmpty());
}

TEST_F(PopoverFixture, TheCardFadesInWithTheSkinsMotion) {
    double now = 10;
    FrameClock::shared().setTimeSource([&] { return now; });
    Theme::resetForTesting();
    a->setPresented(true);
    ASSERT_NE(a->card(), nullptr);
    EXPECT_DOUBLE_EQ(a->card()->shown(), 0);
    now += 0.05;
    FrameClock::shared().tick();
    EXPECT_GT(a->card()->shown(), 0);
    EXPECT_LT(a->card()->shown(), 1);
    a->setPresented(false);
    // A skin that keeps still shows it at once.
    Theme::setSkin(Skin::eink);
    b->setPresented(true);
    EXPECT_DOUBLE_EQ(b->card()->shown(), 1);
    Theme::resetForTesting();
    FrameClock::shared().setTimeSource({});
}

TEST_F(PopoverFixture, TheCardGrowsFromNineTenthsAboutItsCentre) {
    double now = 10;
    FrameClock::shared().setTimeSource([&] { return now; });
    Theme::resetForTesting();
    a->setPresented(true);
    PopoverCard* card = a->card();
    ASSERT_NE(card, nullptr);
    EXPECT_DOUBLE_EQ(card->scale(), 0.9);
    // Shrunk about its centre, the card leaves its top edge bare.
    const auto topEdge = [&] {
        card->resize(card->sizeHint());
        QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The card's own picture: where nothing blends the screen the window under it is
        // opaque, and that background is not what grows.
        card->render(&image, {}, {}, QWidget::DrawChildren);
        return image.pixelColor(image.width() / 2, 1).alpha();
    };
    EXPECT_EQ(topEdge(), 0);
    now += 0.05;
    FrameClock::shared().tick();
    EXPECT_GT(card->scale(), 0.9);
    EXPECT_LT(card->scale(), 1);
    now += 5;
    FrameClock::shared().tick();
    EXPECT_DOUBLE_EQ(card->scale(), 1);
    EXPECT_EQ(topEdge(), 255);
    a->setPresented(false);
    // Reduced motion fades it in at full size; a skin that keeps still only cuts.
    struct Case {
        Skin skin;
        bool reduce;
    };
    for (const Case c : {Case{Skin::og, true}, Case{Skin::eink, false}}) {
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        Theme::setSkin(c.skin);
        b->setPresented(true);
        ASSERT_NE(b->card(), nullptr);
        EXPECT_DOUBLE_EQ(b->card()->scale(), 1) << rawValue(c.skin).toStdString();
        b->setPresented(false);
    }
    ThemeController::shared().reduceMotionSetting = [] { return false; };
    Theme::resetForTesting();
    FrameClock::shared().setTimeSource({});
}

} // namespace
