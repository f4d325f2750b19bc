// The mascot stage: its art, its loops by state and its moments.
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/StageArt.h"
#include "VetraNative/Panel/Kit/PulseHalo.h"
#include "VetraNative/Theme/Theme.h"

#include "Support/EventLoop.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QWindow>

using namespace vetra;

namespace {

const QString mint = QStringLiteral("sibling-mint-panel");

bool hasKeyStarting(const Layer& layer, const QString& prefix) {
    for (const QString& k : layer.animationKeys())
        if (k.startsWith(prefix)) return true;
    return false;
}

struct Stage : ::testing::Test {
    double media = 5000;
    MascotStage stage;
    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return media; });
        stage.setPhase(0);
        stage.resize(120, 120);
        stage.QWidget::show();
    }
    void TearDown() override { FrameClock::shared().setTimeSource({}); }
    void showLive(const QString& set, const QString& state) {
        stage.show(set, state, 104);
        stage.setLive(true);
    }
};

} // namespace

// The pieces cut out of the art move by themselves: three bubbles pulse 0.28 s apart while
// thinking, two letters drift up 1.7 s apart while sleepy; other states have none.
TEST_F(Stage, BubblesAndLettersAreCutOutAndMoveInTurn) {
    struct Case {
        const char* state;
        const char* key;
        QList<double> offsets;
    };
    const Case cases[] = {{"thinking", "pulse", {1.8, 1.52, 1.24}}, {"sleepy", "drift", {1.7, 3.4}}, {"idle", "", {}}};
    for (const Case& c : cases) {
        MascotStage s;
        s.show(mint, QString::fromLatin1(c.state), 104);
        s.setLive(true);
        ASSERT_EQ(qsizetype(s.props().size()), c.offsets.size()) << c.state;
        for (qsizetype i = 0; i < c.offsets.size(); ++i) {
            const LayerPtr& prop = s.props()[std::size_t(i)];
            EXPECT_EQ(prop->superlayer(), s.lift().get());
            auto a = prop->animation(QString::fromLatin1(c.key));
            ASSERT_NE(a, nullptr) << c.state << " " << i;
            EXPECT_NEAR(a->timeOffset, c.offsets[i], 1e-9) << c.state << " " << i;
            EXPECT_TRUE(std::isinf(a->repeatCount));
        }
    }
    // The first bubble sits where it was cut: (79, 20, 4, 5) of the 112-pixel cell, y up.
    MascotStage s;
    s.show(mint, QStringLiteral("thinking"), 112);
    const QRectF f = s.props()[0]->frame();
    EXPECT_NEAR(f.x(), 79, 1e-6);
    EXPECT_NEAR(f.y(), 112 - 25, 1e-6);
    EXPECT_NEAR(f.width(), 4, 1e-6);
    // The body has a hole where the piece was cut out.
    const QImage body = s.figure()->contents();
    ASSERT_FALSE(body.isNull());
    const std::optional<StageArt::Cut> plain =
        StageArt::cut(QStringLiteral("vetra-panel"), QStringLiteral("thinking"), StageArt::SheetFacts{body, 112, 0, 2, {}});
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->props.isEmpty()) << "only sibling sets are cut";
    for (const QRectF& r : StageArt::spots(QStringLiteral("thinking")))
        EXPECT_EQ(body.pixelColor(r.center().toPoint()).alpha(), 0);
}

// At work the figure gets a screen of four code lines in a lighter shade of the screen's
// colour; the work loop draws the lines and flickers the glow.
TEST_F(Stage, WorkShowsAScreenOfCodeLines) {
    showLive(mint, QStringLiteral("working"));
    ASSERT_EQ(stage.screen().size(), 3u);
    ASSERT_EQ(stage.lineLayers().size(), 4u);
    auto ground = std::dynamic_pointer_cast<ShapeLayer>(stage.screen()[0]);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->superlayer(), stage.figure().get());
    const QColor g = ground->fillColor(), code = stage.lineLayers()[0]->strokeColor();
    EXPECT_GT(code.lightnessF(), g.lightnessF());
    EXPECT_NEAR(code.alphaF(), 0.95, 0.01);
    EXPECT_NE(stage.screen()[2]->animation(QStringLiteral("work-opacity")), nullptr) << "the glow flickers";
    EXPECT_NE(stage.screen()[1]->animation(QStringLiteral("work-opacity")), nullptr) << "the lines blink away";
    for (const auto& line : stage.lineLayers())
        EXPECT_NE(line->animation(QStringLiteral("work-strokeEnd")), nullptr);
    EXPECT_EQ(stage.figure()->animation(QStringLiteral("breath-transform.scale.x")), nullptr);

    // Thinking again: the screen goes.
    stage.show(mint, QStringLiteral("thinking"), 104);
    EXPECT_TRUE(stage.screen().empty());
    EXPECT_TRUE(stage.lineLayers().empty());
}

// The screen colour comes from one pixel; a faint one gives no screen.
TEST(StageArtScreen, FromTheScreenPixel) {
    QImage cell(112, 112, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    EXPECT_FALSE(StageArt::screen(cell)) << "transparent";
    cell.setPixelColor(22, 76, QColor(0, 100, 200, 200));
    EXPECT_FALSE(StageArt::screen(cell)) << "alpha 200 is too faint";
    cell.setPixelColor(22, 76, QColor(0, 100, 200, 255));
    const auto s = StageArt::screen(cell);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ground, QColor(0, 100, 200));
    EXPECT_NEAR(s->code.redF(), 0.62, 0.01);
    EXPECT_NEAR(s->code.blueF(), 200 / 255.0 + (1 - 200 / 255.0) * 0.62, 0.01);
    EXPECT_FALSE(StageArt::screen(QImage(10, 10, QImage::Format_ARGB32))) << "outside the picture";
}

// In the grey look the art, and so the screen, is grey.
TEST_F(Stage, TheMonoStyleGivesGreyArt) {
    Theme::setStyle(ThemeStyle::mono);
    MascotStage s;
    s.show(mint, QStringLiteral("working"), 104);
    Theme::setStyle(ThemeStyle::colourful);
    ASSERT_FALSE(s.lineLayers().empty());
    const QColor code = s.lineLayers()[0]->strokeColor();
    EXPECT_NEAR(code.redF(), code.greenF(), 0.02);
    EXPECT_NEAR(code.greenF(), code.blueF(), 0.02);
}

// Waiting: the alert plays once after 0.15 s and the hop begins 1.65 s from the start;
// coming back to the stage later only starts the hop. Done: the cheer plays once with its
// stars.
TEST_F(Stage, TheAlertAndTheCheerPlayOnce) {
    showLive(mint, QStringLiteral("waiting"));
    EXPECT_TRUE(stage.leaned());
    EXPECT_TRUE(hasKeyStarting(*stage.lift(), QStringLiteral("moment-")));
    auto hop = stage.lift()->animation(QStringLiteral("hop"));
    ASSERT_NE(hop, nullptr);
    EXPECT_NEAR(hop->beginTime - stage.lift()->currentTime(), 1.65, 1e-6);

    stage.setLive(false);
    EXPECT_TRUE(stage.lift()->animationKeys().isEmpty());
    stage.setLive(true);
    EXPECT_FALSE(hasKeyStarting(*stage.lift(), QStringLiteral("moment-"))) << "the alert does not play again";
    hop = stage.lift()->animation(QStringLiteral("hop"));
    ASSERT_NE(hop, nullptr);
    EXPECT_NEAR(hop->beginTime, stage.lift()->currentTime(), 1e-6) << "the hop starts at once";

    const std::size_t before = stage.root()->sublayers().size();
    stage.show(mint, QStringLiteral("done"), 104);
    EXPECT_TRUE(stage.bounced());
    EXPECT_TRUE(hasKeyStarting(*stage.lift(), QStringLiteral("moment-")));
    EXPECT_GT(stage.root()->sublayers().size(), before) << "the cheer's stars";
    EXPECT_NE(stage.root()->animation(QStringLiteral("blend")), nullptr) << "a new state cross-fades";
    stage.root()->removeAnimation(QStringLiteral("blend"));
    stage.QWidget::hide();
    stage.show(mint, QStringLiteral("sleepy"), 104);
    EXPECT_EQ(stage.root()->animation(QStringLiteral("blend")), nullptr) << "out of sight nothing fades";
    stage.QWidget::show();
    stage.show(mint, QStringLiteral("idle"), 104);
    stage.show(mint, QStringLiteral("done"), 104);
    EXPECT_FALSE(hasKeyStarting(*stage.lift(), QStringLiteral("moment-"))) << "the cheer does not play again";
}

// The idle panel mascot only breathes: 0.02 deep, a full cycle of 2 s. The same show again
// restarts nothing; a still stage has no loops.
TEST_F(Stage, IdleOnlyBreathesAndTheSameShowChangesNothing) {
    stage.show(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 120);
    EXPECT_TRUE(stage.figure()->animationKeys().isEmpty()) << "not live";
    EXPECT_EQ(stage.root()->animation(QStringLiteral("blend")), nullptr) << "the first show does not fade";
    stage.setLive(true);
    auto breath = std::dynamic_pointer_cast<const BasicAnimation>(
        stage.figure()->animation(QStringLiteral("breath-transform.scale.y")));
    ASSERT_NE(breath, nullptr);
    EXPECT_NEAR(layervalue::toDouble(breath->toValue), 1.02, 1e-9);
    EXPECT_TRUE(breath->autoreverses);
    EXPECT_NEAR(breath->duration, 1.0, 1e-9);
    EXPECT_TRUE(stage.tilt()->animationKeys().isEmpty());
    EXPECT_TRUE(stage.lift()->animationKeys().isEmpty());
    EXPECT_TRUE(stage.props().empty());

    stage.show(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 120);
    EXPECT_EQ(stage.figure()->animation(QStringLiteral("breath-transform.scale.y")), breath);
}

// A set the atlas lacks shows nothing and keeps nothing, so a later show tries again.
TEST_F(Stage, AMissingSetShowsNothing) {
    const int kept = StageArt::cachedCount();
    stage.show(QStringLiteral("no-such-set"), QStringLiteral("idle"), 104);
    EXPECT_TRUE(stage.figure()->contents().isNull());
    EXPECT_TRUE(stage.props().empty());
    EXPECT_EQ(StageArt::cachedCount(), kept);
}

// The stage's loops and a chip's pulse are drawn at ten pictures a second at most while
// the screen refreshes sixty times: over two seconds the stage at work
// (typing, a lift, a glowing screen), thinking (a rock and three bubbles) and a chip's ring
// each repaint twenty times or fewer, and still move.
TEST_F(Stage, ItsLoopsAndAChipsPulseDrawTenPicturesASecondAtMost) {
    HaloView halo;
    halo.resize(18, 18);
    halo.QWidget::show();
    struct Case {
        const char* name;
        LayerHost* host;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"at work", &stage, [&] { showLive(mint, QStringLiteral("working")); }},
        {"thinking", &stage, [&] { showLive(mint, QStringLiteral("thinking")); }},
        {"a chip's pulse", &halo, [&] { halo.set(6, 3, QStringLiteral("blue"), 2.2, 1.5, 1.4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage.setLive(false);
        c.start();
        ASSERT_TRUE(waitFor([&] { return c.host->windowHandle() && c.host->windowHandle()->isExposed(); }));
        c.host->repaint();
        // Past the cross-fade of a new state.
        for (int i = 0; i < 30; ++i) {
            media += 1.0 / 60;
            FrameClock::shared().tick();
            QCoreApplication::processEvents();
        }
        const int before = c.host->framesPresented();
        for (int i = 0; i < 120; ++i) {
            media += 1.0 / 60;
            FrameClock::shared().tick();
            QCoreApplication::processEvents();
        }
        const int frames = c.host->framesPresented() - before;
        EXPECT_LE(frames, 21);
        EXPECT_GE(frames, 8) << "it still moves";
    }
    stage.setLive(false);
    halo.set(6, 3, QStringLiteral("blue"), 2.2, 1.5, 1.4);
    halo.ring()->removeAllAnimations();
}

namespace {

// The tree drawn afresh at the stage's time, and the stage as its own repaint shows it.
QImage drawnAfresh(const MascotStage& stage) { return stage.renderToImage(1); }
QImage shown(MascotStage& stage) {
    return stage.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// A figure that only breathes shows the same pictures every breath: after its first breath
// the stage copies each step's picture and draws its tree no more, and what it shows is what
// the tree drawn afresh shows. A figure that also rocks (thinking) keeps none and draws every
// step; a stage standing still keeps none either.
TEST_F(Stage, AFigureThatOnlyBreathesCopiesEachStepOfItsFirstBreath) {
    struct Case {
        const char* state;
        double breath; // 0: its loops have no period worth keeping
    };
    const Case cases[] = {{"idle", 2.0}, {"done", 2.0}, {"error", 2.6}, {"thinking", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        stage.setLive(false);
        showLive(mint, QString::fromLatin1(c.state));
        ASSERT_TRUE(waitFor([&] { return stage.windowHandle() && stage.windowHandle()->isExposed(); }));
        auto run = [&](double seconds) {
            for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
                media += 1.0 / 60;
                FrameClock::shared().tick();
                QCoreApplication::processEvents();
            }
        };
        // Past the cross-fade and the cheer, then one whole breath drawn.
        run(3 + 2.6);
        const int draws = stage.treeDraws();
        const int frames = stage.framesPresented();
        run(2 * 2.6);
        EXPECT_GE(stage.framesPresented() - frames, 20) << "it still moves";
        if (c.breath > 0) {
            const int steps = int(std::lround(c.breath * MascotStage::loopRate));
            EXPECT_EQ(stage.loopPeriod(), c.breath);
            EXPECT_EQ(stage.treeDraws() - draws, 0) << "over " << stage.framesPresented() - frames << " frames";
            // Steps where the breath moved by less than shows are not drawn at all.
            EXPECT_GT(stage.loopPicturesKept(), 0);
            EXPECT_LE(stage.loopPicturesKept(), steps);
        } else {
            EXPECT_EQ(stage.loopPicturesKept(), 0);
            EXPECT_GE(stage.treeDraws() - draws, 20);
        }
        // At the start of a step, the copy is the tree as it stands.
        media = std::ceil(media * MascotStage::loopRate) / MascotStage::loopRate;
        const QImage fresh = drawnAfresh(stage);
        const QImage copy = shown(stage);
        ASSERT_EQ(copy.size(), fresh.size());
        EXPECT_TRUE(copy == fresh) << "the picture kept for this step is not the tree now";
    }
    stage.setLive(false);
    EXPECT_EQ(stage.loopPicturesKept(), 0);
    EXPECT_EQ(stage.loopPeriod(), 0);
}
