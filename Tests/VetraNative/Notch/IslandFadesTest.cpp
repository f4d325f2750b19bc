#include "IslandFixture.h"

#include "Support/EventLoop.h"
#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Notch/BlurSnapshots.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace vetra {
namespace {

using test::waitFor;

TEST(BlurSnapshots, PicturesOnlyWhatShowsAndBlurredPairsComeBack) {
    auto host = Layer::create();
    host->setFrame({0, 0, 40, 20});
    host->setOpacity(0); // an arriving chip, still transparent
    auto dot = Layer::create();
    dot->setFrame({10, 5, 10, 10});
    dot->setBackgroundColor(Qt::white);
    host->addSublayer(dot);
    auto hidden = Layer::create();
    hidden->setFrame({25, 5, 10, 10});
    hidden->setBackgroundColor(Qt::white);
    hidden->setHidden(true);
    host->addSublayer(hidden);

    EXPECT_TRUE(BlurSnapshots::snapshot(*host, {0, 0, 0.4, 20}, 2, false, 0).isNull())
        << "under a pixel wide";
    const QImage part = BlurSnapshots::snapshot(*host, {0, 0, 40, 20}, 2, false, 0);
    ASSERT_EQ(part.size(), QSize(80, 40));
    EXPECT_EQ(part.pixelColor(30, 20).alpha(), 255) << "the shown sublayer, whatever the host's opacity";
    EXPECT_EQ(part.pixelColor(60, 20).alpha(), 0) << "the hidden one is left out";

    // A 2x picture is blurred at one pixel per point; brightening lifts faint blurred edges.
    const QImage plain = BlurSnapshots::blurred(part, 2, 3, false);
    const QImage bright = BlurSnapshots::blurred(part, 2, 3, true);
    ASSERT_EQ(plain.size(), QSize(40, 20));
    EXPECT_GT(plain.pixelColor(9, 10).alpha(), 0);
    EXPECT_GT(bright.pixelColor(9, 10).alpha(), plain.pixelColor(9, 10).alpha());
    EXPECT_EQ(BlurSnapshots::blurred(part, 1, 3, false).size(), part.size())
        << "scale 1 is blurred at full size";

    QObject receiver;
    QImage near, far;
    bool called = false;
    BlurSnapshots::blur(part, 2, true, &receiver, [&](QImage n, QImage f) {
        near = n;
        far = f;
        called = true;
    });
    ASSERT_TRUE(waitFor([&] { return called; }));
    ASSERT_FALSE(near.isNull());
    ASSERT_FALSE(far.isNull());
    // The far blur spreads further from the dot than the near one.
    EXPECT_GT(far.pixelColor(2, 10).alpha(), near.pixelColor(2, 10).alpha());
}

class IslandFadesTest : public IslandFixture {
protected:
    QWidget* panel = new QWidget;
    void SetUp() override {
        IslandFixture::SetUp();
        auto* layout = new QVBoxLayout(panel);
        for (int i = 0; i < 4; ++i)
            layout->addWidget(new QLabel(QStringLiteral("Tile %1").arg(i)));
        panel->setStyleSheet(QStringLiteral("background: #336; color: white"));
        view->setContent(panel);
        view->blurSetting = [this] { return blur; };
    }
    void TearDown() override {
        MorphFade::setRadii(BlurRadii{3, 8});
        IslandFixture::TearDown();
    }
    MotionSettings::Blur blur = MotionSettings::Blur::standard;
};

TEST_F(IslandFadesTest, OpenPanelKeepsAPictureAndTheCloseFadesThroughIt) {
    view->to(IslandMode::expanded, false);
    EXPECT_FALSE(view->fades().panelShots()) << "no picture while the morph plays";
    land();
    EXPECT_TRUE(view->fades().panelShotPending()) << "taken a moment after the panel settles";
    ASSERT_TRUE(waitFor([&] { return view->fades().panelShots().has_value(); }));
    EXPECT_FALSE(view->fades().panelShotPending());
    const qint64 first = view->fades().panelShots()->sharp.cacheKey();
    view->takePanelShot(); // a second one at once: only it gets its blurs
    const qint64 second = view->fades().panelShots()->sharp.cacheKey();
    ASSERT_NE(first, second);
    ASSERT_TRUE(waitFor([&] { return !view->fades().panelShots()->far.isNull(); }));
    EXPECT_EQ(view->fades().panelShots()->sharp.cacheKey(), second);
    EXPECT_FALSE(view->fades().panelShots()->near.isNull());

    view->to(IslandMode::collapsed, false);
    const auto pictures = view->fades().pictures();
    // The clock on its way back to the pill crosses above the fading pictures.
    const Layer* stage = pictures[0]->superlayer();
    const Layer* travel = view->clock().traveller()->superlayer();
    ASSERT_EQ(travel->superlayer(), stage);
    const auto place = [&](const Layer* layer) {
        const auto& order = stage->sublayers();
        return std::find_if(order.begin(), order.end(), [&](const LayerPtr& l) { return l.get() == layer; }) -
               order.begin();
    };
    for (const LayerPtr& picture : pictures)
        EXPECT_LT(place(picture.get()), place(travel));
    EXPECT_FALSE(pictures[0]->hidden());
    EXPECT_FALSE(pictures[1]->hidden());
    EXPECT_TRUE(pictures[0]->animation("fade-opacity"));
    EXPECT_TRUE(view->stage().contentLayer()->animation("fade-opacity")) << "the live panel takes the sharp share";
    land();
    for (const LayerPtr& picture : view->fades().pictures()) {
        EXPECT_TRUE(picture->hidden());
        EXPECT_TRUE(picture->contents().isNull());
        EXPECT_FALSE(picture->hasAnimations());
    }
}

TEST_F(IslandFadesTest, WithBlurOffNothingIsPicturedAndTheMorphFadesPlainly) {
    blur = MotionSettings::Blur::off;
    view->to(IslandMode::expanded, false);
    land();
    view->takePanelShot();
    EXPECT_FALSE(view->fades().panelShots());
    EXPECT_FALSE(MorphFade::radii());
    view->to(IslandMode::collapsed, false);
    for (const LayerPtr& picture : view->fades().pictures())
        EXPECT_TRUE(picture->hidden());
    EXPECT_FALSE(view->stage().contentLayer()->animation("fade-opacity"));
}

TEST_F(IslandFadesTest, ChipSharpensThroughItsBlurredPicturesWhileThePeekArrives) {
    IslandView::PeekLine line;
    line.title = QStringLiteral("Build finished");
    line.sub = QStringLiteral("All green");
    view->setPeek(line);
    view->to(IslandMode::peek, false);
    EXPECT_TRUE(view->stage().chipLayer()->animation("fade-opacity"));
    EXPECT_TRUE(view->stage().chipLayer()->animation("fade-transform"));
    const auto chipFar = view->fades().pictures()[2];
    ASSERT_TRUE(waitFor([&] { return !chipFar->hidden(); })) << "the blurred chip joins the running morph";
    EXPECT_TRUE(chipFar->animation("fade-opacity"));
    land();
    EXPECT_TRUE(chipFar->hidden());
}

} // namespace
} // namespace vetra
