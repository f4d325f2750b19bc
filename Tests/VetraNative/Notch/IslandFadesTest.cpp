#include "IslandFixture.h"

#include "Support/EventLoop.h"
#include "VetraCore/Notch/Goo.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Notch/BlurSnapshots.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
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

// Each radius is blurred at the smallest halving that still spans it in 1.5 pixels; stretched,
// smoothed, back over the picture's place it shows as the full-size blur does.
TEST(BlurSnapshots, SmallBlursStretchedShowAsTheFullSizeOnes) {
    QImage picture(240, 160, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 40, 60));
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(30, 30, 80, 50), Qt::white);
        p.setPen(QPen(QColor(255, 120, 0), 3));
        p.drawLine(QPointF(20, 140), QPointF(220, 20));
        p.setFont(QFont(QStringLiteral("Sans"), 14));
        p.drawText(QPointF(130, 130), QStringLiteral("Tile"));
    }
    struct Case {
        double scale, radius, small;
    };
    for (const Case c : {Case{1, 3, 0.5}, Case{1, 8, 0.25}, Case{2, 3, 0.25}, Case{1, 1, 1}, Case{2, 8, 0.125}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", radius " << c.radius);
        EXPECT_EQ(BlurSnapshots::smallScale(c.scale, c.radius), c.small);
    }
    for (const double radius : {3.0, 8.0}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        const QImage full = BlurSnapshots::blurred(picture, 1, radius, false);
        const QImage small = BlurSnapshots::blurredSmall(picture, 1, radius, false);
        const double k = BlurSnapshots::smallScale(1, radius);
        ASSERT_EQ(small.size(), QSize(int(240 * k), int(160 * k)));
        // As a layer draws it: stretched over the picture's place, smoothed.
        QImage stretched(full.size(), QImage::Format_ARGB32_Premultiplied);
        stretched.fill(Qt::transparent);
        {
            QPainter p(&stretched);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(stretched.rect()), small);
        }
        int worst = 0;
        double sum = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = full.pixel(x, y), b = stretched.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                worst = std::max(worst, d);
                sum += d;
            }
        EXPECT_LE(worst, 10) << "no pixel off by more than 10 in 255";
        EXPECT_LE(sum / (full.width() * full.height()), 1.5) << "on average, off by at most 1.5 in 255";
    }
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
    const qint64 first = view->fades().panelShots()->key;
    EXPECT_EQ(view->fades().panelShots()->sharp.cacheKey(), first);
    view->takePanelShot(); // a second one at once: only it gets its blurs
    const qint64 second = view->fades().panelShots()->key;
    ASSERT_NE(first, second);
    ASSERT_TRUE(waitFor([&] { return !view->fades().panelShots()->far.isNull(); }));
    const BlurSnapshots::Shots& shots = *view->fades().panelShots();
    EXPECT_EQ(shots.key, second);
    ASSERT_FALSE(shots.near.isNull());
    // Only the blurs are kept, each at the size its radius needs (3 and 8 points: a half and a
    // quarter of the panel's picture).
    EXPECT_TRUE(shots.sharp.isNull()) << "the sharp picture goes once its blurs are in";
    EXPECT_EQ(shots.near.width(), panel->width() / 2);
    EXPECT_EQ(shots.near.height(), panel->height() / 2);
    EXPECT_EQ(shots.far.width(), panel->width() / 4);
    EXPECT_EQ(shots.far.height(), panel->height() / 4);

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

TEST_F(IslandFadesTest, ARestingPanelLetsTheOffscreenBuffersOfItsOpeningGo) {
    for (const auto setting : {MotionSettings::Blur::standard, MotionSettings::Blur::off}) {
        SCOPED_TRACE(setting == MotionSettings::Blur::off ? "blur off" : "blur on");
        blur = setting;
        view->to(IslandMode::expanded, false);
        { ScratchImage frame(QSize(900, 400), 1); } // a fade the opening drew offscreen
        land();
        ASSERT_GE(ScratchImage::keptBytes(), size_t(900 * 400 * 4));
        ASSERT_TRUE(view->fades().panelShotPending());
        ASSERT_TRUE(waitFor([&] { return !view->fades().panelShotPending(); }));
        EXPECT_EQ(ScratchImage::keptBytes(), 0u);
        view->to(IslandMode::collapsed, false);
        land();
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
