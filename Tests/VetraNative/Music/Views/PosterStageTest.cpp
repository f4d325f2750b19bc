#include "VetraNative/Music/Views/PosterStage.h"

#include "Support/EventLoop.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Music/ArtworkCache.h"
#include "VetraNative/Music/Views/MusicBake.h"
#include "VetraNative/System/AudioLevels.h"

#include <algorithm>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

// A tap that counts its starts and stops; levels are handed in by the test.
class CountedTap : public AudioLevels {
public:
    bool start() override { return ++starts, running_ = true; }
    void stop() override { ++stops, running_ = false; }
    bool running() const override { return running_; }
    int starts = 0, stops = 0;

private:
    bool running_ = false;
};

QImage solid(QColor colour, QSize size = QSize(64, 64)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A stage of 360 × 300 on a pulse of its own, on a clock the test steps, shown unless told.
struct StageRig {
    double now = 1000;
    CountedTap tap;
    MusicPulse pulse{MusicPulse::Deps{&tap, true, {}, {}, 40}};
    PosterStage stage{pulse};
    bool reduce = false;
    bool shown = true;

    StageRig() {
        FrameClock::shared().setTimeSource([this] { return now; });
        stage.reduceMotion = [this] { return reduce; };
        stage.onScreen = [this] { return shown; };
        stage.resize(360, 300);
    }
    ~StageRig() { FrameClock::shared().setTimeSource({}); }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
        FrameClock::shared().flush();
    }
    static PosterStage::Config config(PosterStage::Look look, const QImage& art, const char* key, bool playing) {
        return PosterStage::Config{look, art, QString::fromLatin1(key), false, playing};
    }
    double angle() const {
        return layervalue::toDouble(stage.scene().record->presentationValue(QStringLiteral("transform.rotation.z")));
    }
    double discX() const { return layervalue::toDouble(stage.scene().disc->presentationValue(QStringLiteral("position.x"))); }
};

} // namespace

TEST(MusicBake, BakesOncePerSizeAndStartsAgainPastForty) {
    MusicBake::clearForTesting();
    struct Case {
        double size;
        const char* text;
    };
    for (const Case& c : {Case{120, "120.0"}, Case{33.5, "33.5"}, Case{0.1, "0.1"}, Case{320, "320.0"}})
        EXPECT_EQ(MusicBake::sizeText(c.size), QString::fromLatin1(c.text));
    const QImage record = MusicBake::record(120);
    EXPECT_EQ(record.size(), QSize(240, 240));
    EXPECT_EQ(MusicBake::record(120).cacheKey(), record.cacheKey());
    // The record is dark and round: its corners are empty, its middle is not.
    EXPECT_EQ(qAlpha(record.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(record.pixel(120, 120)), 255);
    EXPECT_LT(qRed(record.pixel(120, 120)), 60);
    MusicBake::clearForTesting();
    for (int i = 0; i < 41; ++i) MusicBake::sheen(10 + i);
    EXPECT_EQ(MusicBake::cachedCount(), 41);
    MusicBake::sheen(100);
    EXPECT_EQ(MusicBake::cachedCount(), 1); // the 42nd found 41 kept and started again
    // Keys differ by size, appearance and monochrome look.
    EXPECT_NE(MusicBake::placeholder(320, true).cacheKey(), MusicBake::placeholder(320, false).cacheKey());
    EXPECT_EQ(MusicBake::placeholder(320, true).cacheKey(), MusicBake::image(QStringLiteral("ph-320.0-true-false"), {1, 1}, [](QPainter&) {}).cacheKey());
}

TEST(MusicBake, ColoursComeFromTheArtwork) {
    const QColor red = MusicBake::accent(solid(QColor(220, 30, 30)));
    EXPECT_NEAR(red.hsvHueF(), 0, 0.02);
    EXPECT_NEAR(red.hsvSaturationF(), 0.6, 0.01); // held to 0.38...0.6
    EXPECT_NEAR(red.valueF(), 1, 0.01);
    const QColor grey = MusicBake::accent(solid(QColor(128, 128, 128)));
    EXPECT_EQ(grey, MusicBake::accent(QImage())); // no dominant colour: the theme's pink
    // Deep ground: the lower half's hue, dimmed and capped.
    QImage halves = solid(QColor(255, 255, 255));
    QPainter(&halves).fillRect(QRect(0, 32, 64, 32), QColor(20, 40, 200));
    const QColor dark = MusicBake::deep(halves, true), light = MusicBake::deep(halves, false);
    EXPECT_NEAR(dark.hsvHueF(), QColor(20, 40, 200).hsvHueF(), 0.02);
    EXPECT_NEAR(dark.valueF(), 0.16, 0.01);
    EXPECT_NEAR(light.valueF(), 0.26, 0.01);
    EXPECT_NEAR(MusicBake::deep(QImage(), true).hsvHueF(), 0.92, 0.01);
    EXPECT_NEAR(MusicBake::deep(QImage(), true).valueF(), 0.16, 0.01); // 0.3 × 0.5 + 0.04, capped
}

TEST(MusicBake, TheSquareOfALetterBoxedThumbnail) {
    // A 4:3 thumbnail with black bars above and below a 16:9 picture.
    QImage boxed = solid(Qt::black, QSize(480, 360));
    QPainter(&boxed).fillRect(QRect(0, 45, 480, 270), QColor(200, 180, 40));
    const QRectF crop = MusicBake::square(boxed);
    EXPECT_NEAR(crop.height(), 270.0 / 360, 0.05);
    EXPECT_NEAR(crop.width(), 270.0 / 480, 0.05);
    EXPECT_NEAR(crop.center().x(), 0.5, 0.02);
    EXPECT_NEAR(crop.center().y(), 0.5, 0.05);
    EXPECT_EQ(MusicBake::square(QImage()), QRectF(0, 0, 1, 1));
}

TEST(ArtBackdrop, KeepsOneSmallCopyPerPictureAndStartsAgainPastTwenty) {
    const QImage art = solid(QColor(200, 60, 90), QSize(640, 360));
    const QImage wash = ArtBackdrop::blurred(art);
    EXPECT_EQ(wash.width(), 48);
    EXPECT_EQ(wash.height(), 27);
    EXPECT_EQ(ArtBackdrop::blurred(art).cacheKey(), wash.cacheKey());
    // More saturated than the picture.
    EXPECT_GT(wash.pixelColor(24, 13).hsvSaturationF(), art.pixelColor(0, 0).hsvSaturationF());
    QList<QImage> others;
    for (int i = 0; i < 22; ++i) others << solid(QColor(i * 10, 40, 90));
    for (const QImage& o : others) ArtBackdrop::blurred(o);
    EXPECT_LE(ArtBackdrop::cachedCount(), 21);
    EXPECT_NE(ArtBackdrop::blurred(art).cacheKey(), wash.cacheKey()); // let go, blurred again
    const QImage none;
    EXPECT_TRUE(ArtBackdrop::blurred(none).isNull());
}

TEST(PosterStage, TheFirstConfigurationLaysOutAtOnceAndAnEqualOneChangesNothing) {
    StageRig rig;
    rig.stage.configure(StageRig::config(PosterStage::Look::cover, solid(Qt::red), "a", true));
    EXPECT_EQ(rig.stage.scenesShown(), 1);
    EXPECT_FALSE(rig.stage.rootLayer()->animation(QStringLiteral("look")));
    EXPECT_EQ(rig.stage.scene().art->bounds(), QRectF(0, 0, 360, 300));
    EXPECT_FALSE(rig.stage.scene().art->hidden());
    EXPECT_TRUE(rig.stage.scene().disc->hidden());
    EXPECT_TRUE(rig.stage.wash()->hidden());
    const LayerPtr art = rig.stage.scene().art;
    rig.stage.configure(*rig.stage.config());
    EXPECT_EQ(rig.stage.scene().art, art);
    EXPECT_FALSE(rig.stage.rootLayer()->animation(QStringLiteral("look")));
}

// The veil's gradients run down the stage: it is kept as a narrow column, and drawn it
// covers the stage with rows of one colour each, its column's, deep at the bottom.
TEST(PosterStage, TheVeilIsAColumnItsLayerStretchesAcrossTheStage) {
    for (const PosterStage::Look look : {PosterStage::Look::cover, PosterStage::Look::vinyl}) {
        SCOPED_TRACE(int(look));
        StageRig rig;
        rig.stage.configure(StageRig::config(look, solid(QColor(40, 90, 200)), "a", false));
        const LayerPtr& veil = rig.stage.veil();
        const QImage column = veil->contents();
        ASSERT_FALSE(column.isNull());
        EXPECT_LE(column.width(), 4);
        EXPECT_EQ(column.height(), 600) << "two pixels a point down the stage";
        EXPECT_EQ(veil->frame(), QRectF(0, 0, 360, 300));
        const QImage drawn = LayerRenderer::renderImage(*veil, QRectF(0, 0, 360, 300), 2, RenderContext{0, true});
        ASSERT_EQ(drawn.size(), QSize(720, 600));
        for (const int y : {0, 40, 150, 300, 420, 599}) {
            SCOPED_TRACE(y);
            const QRgb want = column.pixel(column.width() / 2, y);
            for (const int x : {0, 1, 200, 360, 718, 719}) {
                const QRgb got = drawn.pixel(x, y);
                EXPECT_LE(std::abs(qAlpha(got) - qAlpha(want)), 1) << "x " << x;
                EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 1) << "x " << x;
            }
        }
        EXPECT_GT(qAlpha(drawn.pixel(360, 598)), 200) << "the deep colour at the bottom";
    }
}

// Without artwork the stage shows the placeholder's ramp, from a picture of a few kilobytes
// that draws what the ramp baked at the stage's full size drew, in both appearances.
TEST(PosterStage, WithoutArtworkTheRampIsDrawnWholeFromASmallPicture) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        MusicBake::clearForTesting();
        StageRig rig;
        rig.stage.configure(PosterStage::Config{PosterStage::Look::cover, QImage(), QStringLiteral("a"), dark, false});
        const LayerPtr& art = rig.stage.scene().art;
        const QImage small = art->contents();
        ASSERT_FALSE(small.isNull());
        EXPECT_LE(small.sizeInBytes(), 64 * 1024) << small.width() << " x " << small.height();
        const QImage drawn = LayerRenderer::renderImage(*art, QRectF(0, 0, 360, 300), 2, RenderContext{0, true});
        art->setContents(MusicBake::placeholder(320, dark));
        const QImage whole = LayerRenderer::renderImage(*art, QRectF(0, 0, 360, 300), 2, RenderContext{0, true});
        ASSERT_EQ(drawn.size(), whole.size());
        int worst = 0;
        for (int y = 0; y < drawn.height(); y += 7)
            for (int x = 0; x < drawn.width(); x += 7) {
                const QRgb a = drawn.pixel(x, y), b = whole.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 2) << "the small picture drawn up strays from the ramp";
        EXPECT_NE(drawn.pixel(4, 596), drawn.pixel(716, 4)) << "one corner to the other is a ramp";
    }
}

// The blurred wash is baked at the pixels of the stage's screen, not finer: on a 1x screen a
// quarter of a 2x picture, drawn there one pixel for one, and drawn into a 2x picture it still
// covers the stage with the same colours.
TEST(PosterStage, TheWashIsBakedAtTheStagesOwnPixels) {
    StageRig rig;
    QImage art = solid(QColor(200, 60, 90), QSize(160, 90));
    QPainter(&art).fillRect(QRect(80, 0, 80, 90), QColor(30, 160, 220));
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", false));
    const LayerPtr& wash = rig.stage.wash();
    ASSERT_FALSE(wash->hidden());
    const QImage laid = wash->contents();
    const double ratio = std::max(1.0, rig.stage.devicePixelRatioF());
    EXPECT_EQ(laid.size(), (QSizeF(360, 300) * ratio).toSize());
    for (const double scale : {ratio, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage drawn = LayerRenderer::renderImage(*wash, QRectF(0, 0, 360, 300), scale, RenderContext{0, true});
        ASSERT_EQ(drawn.size(), (QSizeF(360, 300) * scale).toSize());
        for (const QPointF at : {QPointF(10, 10), QPointF(100, 150), QPointF(260, 150), QPointF(350, 290)}) {
            const QRgb want = laid.pixel((at * ratio).toPoint());
            const QRgb got = drawn.pixel((at * scale).toPoint());
            EXPECT_LE(std::abs(qRed(got) - qRed(want)), 3) << at.x() << "," << at.y();
            EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 3) << at.x() << "," << at.y();
        }
    }
    EXPECT_GT(qBlue(laid.pixel(laid.width() - 4, laid.height() / 2)), qBlue(laid.pixel(3, laid.height() / 2)))
        << "the picture's two halves, blurred, still tell apart";
}

TEST(PosterStage, ANewSongLeavesAndLandsOnlyWhereItIsSeenAndMoves) {
    struct Case {
        bool shown, reduce;
        PosterStage::Look look;
        bool swaps;
    };
    const Case cases[] = {
        {true, false, PosterStage::Look::cover, true},   {true, false, PosterStage::Look::vinyl, true},
        {false, false, PosterStage::Look::cover, false}, {true, true, PosterStage::Look::cover, false},
        {true, false, PosterStage::Look::ground, false},
    };
    for (const Case& c : cases) {
        StageRig rig;
        rig.shown = c.shown;
        rig.reduce = c.reduce;
        rig.stage.configure(StageRig::config(c.look, solid(Qt::red), "a", true));
        const QImage next = solid(Qt::blue);
        rig.stage.configure(StageRig::config(c.look, next, "b", true));
        EXPECT_EQ(rig.stage.scenesShown(), c.swaps ? 2 : 1) << c.shown << c.reduce << int(c.look);
        // Without the swap, a new picture fades in unless motion is reduced.
        EXPECT_EQ(bool(rig.stage.rootLayer()->animation(QStringLiteral("look"))), !c.swaps && !c.reduce)
            << c.shown << c.reduce << int(c.look);
        rig.step(0.2);
        rig.step(0.3);
        EXPECT_EQ(rig.stage.scenesShown(), 1) << "the old scene is gone once it left";
        EXPECT_EQ(rig.stage.scene().art->contents().cacheKey(), next.cacheKey());
    }
}

TEST(PosterStage, TheRecordSpinsWhilePlayingAndKeepsItsAngleWhenPaused) {
    StageRig rig;
    const QImage art = solid(Qt::red);
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", true));
    ASSERT_TRUE(rig.stage.scene().record->animation(QStringLiteral("spin")));
    EXPECT_FALSE(rig.stage.scene().sleeve->hidden());
    EXPECT_DOUBLE_EQ(rig.stage.scene().disc->position().x(), rig.stage.discTarget());
    const double side = std::min(0.42 * 360, 0.47 * 300);
    EXPECT_NEAR(rig.stage.discTarget(), 16 + side / 2 + 0.5 * side, 1e-9);
    rig.step(0.45);
    const double turned = rig.angle();
    EXPECT_NEAR(turned, -6.28318530718 * 0.45 / 1.8, 1e-6); // clockwise
    // Paused: the angle holds and the disc slides back under the sleeve with the spring.
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", false));
    EXPECT_TRUE(rig.stage.scene().disc->animation(QStringLiteral("slide")));
    EXPECT_NEAR(rig.stage.discTarget(), 16 + side / 2 + 0.2 * side, 1e-9);
    rig.step(0.5);
    EXPECT_NEAR(rig.angle(), turned, 1e-6);
    EXPECT_LT(rig.discX(), 16 + side / 2 + 0.5 * side);
    // Playing again goes on from there.
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", true));
    rig.step(0.45);
    EXPECT_NEAR(rig.angle(), 2 * turned, 1e-6);
    // Another look stops the spin and puts the record away.
    rig.stage.configure(StageRig::config(PosterStage::Look::cover, art, "a", true));
    EXPECT_FALSE(rig.stage.scene().record->animation(QStringLiteral("spin")));
    EXPECT_TRUE(rig.stage.scene().disc->hidden());
    EXPECT_TRUE(rig.stage.scene().sleeve->hidden());
}

TEST(PosterStage, ReducedMotionStillsEverythingButTheBeat) {
    StageRig rig;
    const QImage art = solid(Qt::red);
    rig.reduce = true;
    rig.pulse.run(true);
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", true));
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", false));
    rig.stage.configure(StageRig::config(PosterStage::Look::vinyl, art, "a", true));
    EXPECT_FALSE(rig.stage.scene().disc->animation(QStringLiteral("slide")));
    EXPECT_FALSE(rig.stage.scene().sleeve->animation(QStringLiteral("breath")));
    rig.step(0.5);
    EXPECT_NEAR(rig.angle(), 0, 1e-9);
    rig.tap.deliver(std::vector<double>{0.5, 0.1, 0.1, 0.1, 0.1});
    EXPECT_NEAR(rig.stage.scene().sleeve->transform().scaleX, 1.016, 1e-9);
}

TEST(PosterStage, ThePulseBreathesThenBeatsWithWhatIsHeard) {
    StageRig rig;
    const QImage art = solid(Qt::red);
    rig.stage.configure(StageRig::config(PosterStage::Look::cover, art, "a", true));
    rig.pulse.run(true);
    rig.pulse.run(true);
    EXPECT_EQ(rig.tap.starts, 1);
    EXPECT_TRUE(rig.stage.scene().art->animation(QStringLiteral("breath")));
    rig.tap.deliver(std::vector<double>{0.9, 0, 0, 0, 0});
    EXPECT_EQ(rig.pulse.mode(), MusicPulse::Mode::heard);
    EXPECT_FALSE(rig.stage.scene().art->animation(QStringLiteral("breath")));
    EXPECT_NEAR(rig.stage.scene().art->transform().scaleX, 1.02, 1e-9);
    EXPECT_DOUBLE_EQ(rig.stage.scene().art->animation(QStringLiteral("level"))->duration, 0.036); // rising
    rig.step(0.1);
    rig.tap.deliver(std::vector<double>{0.1, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(rig.stage.scene().art->animation(QStringLiteral("level"))->duration, 0.84); // falling
    // Silence: back to breathing, once.
    rig.tap.deliver(std::nullopt);
    EXPECT_EQ(rig.pulse.mode(), MusicPulse::Mode::breath);
    const auto breath = rig.stage.scene().art->animation(QStringLiteral("breath"));
    rig.tap.deliver(std::vector<double>{});
    EXPECT_EQ(rig.stage.scene().art->animation(QStringLiteral("breath")), breath);
    // A paused song neither breathes nor beats.
    rig.stage.configure(StageRig::config(PosterStage::Look::cover, art, "a", false));
    EXPECT_FALSE(rig.stage.scene().art->animation(QStringLiteral("breath")));
    rig.tap.deliver(std::vector<double>{0.9, 0, 0, 0, 0});
    EXPECT_FALSE(rig.stage.scene().art->animation(QStringLiteral("level")));
}

TEST(MusicPulse, ListensUntilASecondAfterItStopsAndOnlyWhereAllowed) {
    StageRig rig;
    rig.pulse.run(true);
    rig.pulse.run(false);
    EXPECT_TRUE(rig.pulse.listening());
    rig.pulse.run(true); // within the second: still listening, not started again
    EXPECT_EQ(rig.tap.starts, 1);
    rig.pulse.run(false);
    ASSERT_TRUE(vetra::test::waitFor([&] { return !rig.pulse.listening(); }));
    EXPECT_EQ(rig.tap.stops, 1);
    EXPECT_TRUE(rig.tap.holders().isEmpty());

    for (const MusicPulse::Deps& refused : {MusicPulse::Deps{&rig.tap, false, {}, {}, 40},
                                            MusicPulse::Deps{&rig.tap, true, [] { return true; }, {}, 40},
                                            MusicPulse::Deps{&rig.tap, true, {}, [] { return true; }, 40}}) {
        MusicPulse pulse(refused);
        pulse.run(true);
        EXPECT_EQ(pulse.mode(), MusicPulse::Mode::breath);
        EXPECT_FALSE(pulse.listening());
    }
    EXPECT_EQ(rig.tap.starts, 1);
}

// A folded panel's stage lets its baked pictures go, megabytes at 2x, and bakes the same
// pictures again as it shows; a stage on screen keeps what it shows.
TEST(PosterStage, AHiddenStageLetsItsPicturesGoAndShowsTheSameOnesAgain) {
    struct Case {
        PosterStage::Look look;
        QImage art; // none: the placeholder
        bool hidden;
    };
    const auto baked = [](const PosterStage& stage) {
        const PosterStage::Scene& s = stage.scene();
        QList<QImage> out;
        for (const LayerPtr& l : {s.art, s.grooves, s.label, s.sheen, s.cover, s.sleeveShade, s.discShade, stage.wash()})
            out.append(l ? l->contents() : QImage());
        return out;
    };
    for (const Case& c : {Case{PosterStage::Look::cover, QImage(), true}, Case{PosterStage::Look::vinyl, solid(Qt::blue), true},
                          Case{PosterStage::Look::ground, solid(Qt::green), true}, Case{PosterStage::Look::cover, QImage(), false}}) {
        SCOPED_TRACE(int(c.look));
        MusicBake::clearForTesting();
        StageRig rig;
        rig.stage.show();
        rig.stage.configure(StageRig::config(c.look, c.art, "a", false));
        const QList<QImage> before = baked(rig.stage);
        const qsizetype pictures = std::count_if(before.begin(), before.end(), [](const QImage& i) { return !i.isNull(); });
        ASSERT_GE(pictures, 1);
        if (c.hidden) rig.stage.hide();
        PosterStage::letGoHidden();
        const QList<QImage> held = baked(rig.stage);
        const qsizetype kept = std::count_if(held.begin(), held.end(), [](const QImage& i) { return !i.isNull(); });
        EXPECT_EQ(MusicBake::cachedCount(), 0);
        EXPECT_EQ(kept, c.hidden ? 0 : pictures);
        rig.stage.show();
        EXPECT_EQ(baked(rig.stage), before) << "the same pictures as it showed before";
    }
}
