#include "LayerTestSupport.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/WidgetLayer.h"

#include <QPalette>
#include <QWidget>

namespace vetra::test {
namespace {

// A host 200 by 100 (unflipped) holding a clip layer whose mask keeps only its left part,
// and in it the panel layer standing for a red widget.
class WidgetLayerTest : public LayerTest {
protected:
    LayerHost host;
    LayerPtr clip = Layer::create();
    LayerPtr mask = Layer::create();
    std::shared_ptr<WidgetLayer> panel = WidgetLayer::create();
    QWidget widget;

    void SetUp() override {
        LayerTest::SetUp();
        host.resize(200, 100);
        auto root = Layer::create();
        clip->setFrame({0, 0, 200, 100});
        mask->setFrame({0, 0, 80, 100});
        mask->setBackgroundColor(Qt::black);
        clip->setMask(mask);
        root->addSublayer(clip);
        panel->setFrame({20, 10, 100, 60});
        clip->addSublayer(panel);
        host.setRootLayer(root);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::red);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        panel->setWidget(&widget);
        host.show();
        host.hostWidget(panel);
        step(0);
    }
    void TearDown() override {
        panel->setWidget(nullptr);
        widget.setParent(nullptr);
        LayerTest::TearDown();
    }
};

TEST_F(WidgetLayerTest, AtRestTheLiveWidgetShowsInPlaceClippedByTheMask) {
    EXPECT_EQ(widget.parentWidget(), &host);
    EXPECT_TRUE(widget.isVisible());
    EXPECT_FALSE(panel->showsPicture());
    // y up: the layer's bottom edge at 10 is the widget's bottom edge 10 above the host's.
    EXPECT_EQ(widget.geometry(), QRect(20, 30, 100, 60));
    // The mask keeps x < 80 of the host: x < 60 of the widget.
    EXPECT_TRUE(widget.mask().contains(QPoint(10, 30)));
    EXPECT_FALSE(widget.mask().contains(QPoint(70, 30)));
    // A mask that grows at rest moves the clip with it.
    mask->setFrame({0, 0, 200, 100});
    step(0.016);
    EXPECT_TRUE(widget.mask().isEmpty() || widget.mask().contains(QPoint(90, 30)));
}

TEST_F(WidgetLayerTest, WhileTheTreeMovesAPictureTakesTheFadeAndTheMask) {
    BasicAnimation fade("opacity", 0.0, 1.0, 0.5);
    clip->addAnimation(fade, "fade");
    step(0.25);
    EXPECT_FALSE(widget.isVisible());
    ASSERT_TRUE(panel->showsPicture());
    const QImage frame = host.renderToImage(1);
    const QColor inside = frame.pixelColor(40, 50), outside = frame.pixelColor(100, 50);
    EXPECT_NEAR(inside.alpha(), 128, 8) << "half way through the fade";
    EXPECT_EQ(inside.red(), 255);
    EXPECT_EQ(outside.alpha(), 0) << "cut by the mask";

    step(0.3); // landed
    EXPECT_TRUE(widget.isVisible());
    EXPECT_FALSE(panel->showsPicture());

    clip->setHidden(true);
    step(0.016);
    EXPECT_FALSE(widget.isVisible());
}

// A fade that ends hidden (a panel folding) lets the picture it drew go; so does one that
// lands on the live widget.
TEST_F(WidgetLayerTest, APictureIsLetGoOnceItNoLongerShows) {
    struct Case {
        const char* name;
        bool endsHidden;
    };
    for (const Case& c : {Case{"ends hidden", true}, Case{"lands live", false}}) {
        BasicAnimation fade("opacity", 1.0, 0.2, 0.5);
        clip->addAnimation(fade, "fade");
        step(0.25);
        ASSERT_TRUE(panel->showsPicture()) << c.name;
        ASSERT_TRUE(panel->holdsPicture()) << c.name;
        if (c.endsHidden) clip->setHidden(true);
        step(0.3);
        EXPECT_FALSE(panel->showsPicture()) << c.name;
        EXPECT_FALSE(panel->holdsPicture()) << c.name << ": the picture stays after it stopped showing";
        EXPECT_EQ(widget.isVisible(), !c.endsHidden) << c.name;
        clip->setHidden(false);
        step(0.016);
    }
}

// A host never shown still has its resize to deliver: drawing the widget's picture
// delivers it, which syncs the host again in the middle of the sync.
TEST(WidgetLayerHostTest, APictureTakenInsideAHostNotYetShownSyncsOnce) {
    double now = 50;
    FrameClock::shared().setTimeSource([&] { return now; });
    {
        LayerHost host;
        host.resize(120, 80);
        auto root = Layer::create();
        auto panel = WidgetLayer::create();
        panel->setFrame({10, 10, 60, 40});
        root->addSublayer(panel);
        host.setRootLayer(root);
        QWidget widget;
        panel->setWidget(&widget);
        host.hostWidget(panel);
        root->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.5), "fade");
        now += 0.1;
        FrameClock::shared().tick();
        EXPECT_TRUE(panel->showsPicture());
        panel->setWidget(nullptr);
        widget.setParent(nullptr);
    }
    FrameClock::shared().flush();
    FrameClock::shared().setTimeSource({});
}

} // namespace
} // namespace vetra::test
