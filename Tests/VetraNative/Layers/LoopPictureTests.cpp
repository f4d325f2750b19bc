// A host whose tree moves only in loops of one period, a whole number of its loop rate's
// steps: each step of a period is drawn once and copied at the same step of every later
// period; anything else in the tree that moves draws the tree at every frame as before.
#include "LayerTestSupport.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/LayerHost.h"

#include "Support/EventLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace vetra::test {
namespace {

using vetra::test::waitFor;

class LoopPictureTest : public LayerTest {
protected:
    LayerHost host;
    LayerPtr dot = Layer::create();
    LayerPtr other = Layer::create();

    void SetUp() override {
        LayerTest::SetUp();
        host.resize(40, 40);
        host.setLoopRate(10);
        // Four steps of a tenth of a second.
        host.setLoopPeriod(0.4);
        auto root = Layer::create();
        dot->setFrame({10, 10, 20, 20});
        dot->setBackgroundColor(Qt::blue);
        other->setFrame({0, 0, 4, 4});
        other->setBackgroundColor(Qt::red);
        root->addSublayer(dot);
        root->addSublayer(other);
        host.setRootLayer(root);
        KeyframeAnimation fade(QStringLiteral("opacity"));
        fade.values = {LayerValue(0.2), LayerValue(1.0), LayerValue(0.2)};
        fade.duration = 0.4;
        fade.repeatCount = Animation::repeatForever;
        dot->addAnimation(fade, QStringLiteral("pulse"));
        host.show();
        ASSERT_TRUE(waitFor([this] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        host.repaint();
    }
    // Frames at the screen's rate for `seconds`, each painted as it comes.
    void run(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            step(1.0 / 60);
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(LoopPictureTest, EachStepOfThePeriodIsDrawnOnceAndCopiedAfter) {
    run(0.5);
    const int draws = host.treeDraws();
    const int frames = host.framesPresented();
    run(1.2);
    EXPECT_GE(host.framesPresented() - frames, 8) << "the loop still moves";
    EXPECT_LE(host.treeDraws() - draws, 4) << "over " << host.framesPresented() - frames << " frames";
    EXPECT_LE(host.loopPicturesKept(), 4);
}

// Counts the paints a widget takes: on a loaded machine two frames can come before one paint.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(LoopPictureTest, AOneShotAnimationBesideTheLoopDrawsTheTreeAtEveryPaint) {
    run(0.5);
    BasicAnimation slide(QStringLiteral("position.x"), LayerValue(2.0), LayerValue(30.0), 2.0);
    other->addAnimation(slide, QStringLiteral("slide"));
    run(0.1);
    PaintCount count;
    host.installEventFilter(&count);
    const int draws = host.treeDraws();
    const int frames = host.framesPresented();
    run(1.2);
    host.removeEventFilter(&count);
    EXPECT_GE(host.framesPresented() - frames, 60);
    EXPECT_GE(count.paints, 12) << "the slide still moves";
    EXPECT_EQ(host.treeDraws() - draws, count.paints);
    EXPECT_EQ(host.loopPicturesKept(), 0);
}

TEST_F(LoopPictureTest, AModelChangeLetsThePicturesGo) {
    run(0.5);
    ASSERT_GT(host.loopPicturesKept(), 0);
    dot->setBackgroundColor(Qt::green);
    EXPECT_EQ(host.loopPicturesKept(), 0);
    run(0.5);
    const QImage shown = host.grab().toImage();
    const QColor middle = shown.pixel(20, 20);
    EXPECT_GT(middle.green(), middle.blue()) << "an old picture shows";
}

} // namespace
} // namespace vetra::test
