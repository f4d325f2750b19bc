// The sprite layer: moods, fades, frame runs and what it draws.
#include "VetraNative/Mascot/MascotLayer.h"

#include "Support/TempDir.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Mascot/MascotMotion.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace vetra {
namespace {

class MascotLayerTest : public ::testing::Test {
protected:
    double now = 500;
    test::TempDir dir;
    std::unique_ptr<Atlas> atlas;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        MascotMotion::overrideForTesting(false, true);
        // Six frames at 12 fps; each cell a flat colour: red by frame, green by row.
        QImage img(6 * 8, 11 * 8, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(40 * (x / 8), 20 * (y / 8), 90, 255));
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        dir.write(QStringLiteral("s.png"), png);
        dir.write(QStringLiteral("atlas.json"),
                  R"({"sets": {"s": {"file": "s.png", "cell": 8, "frames": 6, "fps": 12, "rest": 2,
                       "states": ["idle","happy","thinking","focused","sleepy","waiting","done","celebrate","working","tool","error"]},
                      "t": {"file": "s.png", "cell": 8, "frames": 6, "fps": 0, "states": ["idle"]},
                      "none": {"file": "s.png", "cell": 8}}})");
        atlas = std::make_unique<Atlas>(dir.path());
    }
    void TearDown() override {
        MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
    }
    std::shared_ptr<MascotLayer> layer(const QString& set = QStringLiteral("s")) {
        return MascotLayer::create(set, 34, atlas.get());
    }
    // The colour the layer draws at its centre now.
    QColor centre(const MascotLayer& l) {
        const QImage img = LayerRenderer::renderImage(l, l.bounds(), 1, RenderContext{now, true});
        return QColor::fromRgba(img.pixel(17, 17));
    }
};

TEST_F(MascotLayerTest, ShowsTheRestFrameOfTheMoodsRow) {
    auto l = layer();
    EXPECT_FALSE(l->mood());
    EXPECT_TRUE(l->contents().isNull());
    l->show(Mood::waiting, false, 0.14);
    EXPECT_EQ(l->mood(), Mood::waiting);
    EXPECT_TRUE(l->animationKeys().isEmpty()); // no fade from nothing, no run
    const QColor c = centre(*l);
    EXPECT_EQ(c.red(), 80);   // rest column 2
    EXPECT_EQ(c.green(), 100); // row 5
}

TEST_F(MascotLayerTest, FrameRunPlaysOnceAndSettlesOnTheRest) {
    auto l = layer();
    l->show(Mood::idle, false, 0);
    l->show(Mood::happy, true, 0.14);
    EXPECT_TRUE(l->animation(MascotLayer::blendKey));
    const auto run = l->animation(MascotLayer::framesKey);
    ASSERT_TRUE(run);
    EXPECT_DOUBLE_EQ(run->duration, 0.5);
    now += 0.26; // frame 3 of the run (1/12 s each), after the fade
    FrameClock::shared().tick();
    EXPECT_EQ(centre(*l).red(), 120);
    EXPECT_EQ(centre(*l).green(), 20);
    now += 0.5;
    FrameClock::shared().tick();
    EXPECT_FALSE(l->animation(MascotLayer::framesKey));
    EXPECT_EQ(centre(*l).red(), 80);

    // The same mood again changes nothing: the run keeps playing.
    l->show(Mood::thinking, true, 0);
    const auto first = l->animation(MascotLayer::framesKey);
    l->show(Mood::thinking, true, 0.14);
    EXPECT_EQ(l->animation(MascotLayer::framesKey), first);
}

TEST_F(MascotLayerTest, WorkingToToolOnlySwapsTheRow) {
    auto l = layer();
    l->show(Mood::working, true, 0);
    ASSERT_TRUE(l->animation(MascotLayer::framesKey));
    l->show(Mood::tool, true, 0);
    EXPECT_FALSE(l->animation(MascotLayer::framesKey));
    EXPECT_EQ(centre(*l).green(), 180);
}

TEST_F(MascotLayerTest, NoRunWithoutFpsStatesOrMotion) {
    auto t = layer(QStringLiteral("t"));
    t->show(Mood::happy, true, 0); // not a state of "t": the first state shows
    EXPECT_FALSE(t->animation(MascotLayer::framesKey));
    EXPECT_EQ(centre(*t).green(), 0);
    auto n = layer(QStringLiteral("none"));
    n->show(Mood::idle, true, 0);
    EXPECT_EQ(n->contentsRect(), QRectF(0, 0, 1, 1)); // no states: the whole sheet
    MascotMotion::overrideForTesting(true, false);
    auto r = layer();
    r->show(Mood::idle, false, 0);
    r->show(Mood::happy, true, 0.3);
    EXPECT_TRUE(r->animationKeys().isEmpty());
}

TEST_F(MascotLayerTest, MissingSetsLeaveTheLayerAloneAndUseSwitchesSets) {
    auto l = layer(QStringLiteral("absent"));
    l->show(Mood::happy, true, 0.14);
    EXPECT_FALSE(l->mood());
    l->use(QStringLiteral("absent"));
    EXPECT_EQ(l->setName(), QStringLiteral("absent"));
    l->use(QStringLiteral("s")); // no mood yet: only the name changes
    EXPECT_FALSE(l->mood());
    EXPECT_TRUE(l->contents().isNull());
    l->show(Mood::done, false, 0);
    l->use(QStringLiteral("t"));
    EXPECT_EQ(l->setName(), QStringLiteral("t"));
    EXPECT_EQ(l->mood(), Mood::done);
    EXPECT_EQ(centre(*l).green(), 0); // "t" has only idle: its first state
}

} // namespace
} // namespace vetra
