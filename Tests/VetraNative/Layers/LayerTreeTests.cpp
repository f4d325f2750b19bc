// Model values by key path, geometry, layer time, animation keys and completions,
// transactions, hit testing and the frame clock.
#include "LayerTestSupport.h"
#include "Support/EventLoop.h"

#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/Transaction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWindow>

namespace vetra::test {
namespace {

// ---------------------------------------------------------------- key paths

TEST(KeyPathTest, ReadsAndWritesPartsOfProperties) {
    LayerProperties p;
    p.bounds = QRectF(0, 0, 40, 20);
    p.position = QPointF(5, 6);
    p.transform = Transform{3, 4, 2, 0.5, 0.25, 0, 0};
    const struct {
        const char* path;
        double before;
        double written;
    } cases[] = {
        {"position.x", 5, 7},
        {"position.y", 6, 1},
        {"bounds.size.width", 40, 80},
        {"bounds.size.height", 20, 2},
        {"bounds.origin.x", 0, -3},
        {"transform.scale.x", 2, 3},
        {"transform.scale.y", 0.5, 1},
        {"transform.translation.x", 3, 9},
        {"transform.translation.y", 4, -1},
        {"transform.rotation.z", 0.25, 1},
        {"transform.rotation", 1, 2},
        {"transform.rotation.x", 0, 0.5},
        {"anchorPoint.y", 0.5, 0.16},
        {"strokeEnd", 1, 0.3},
        {"opacity", 1, 0.2},
        {"cornerRadius", 0, 13.75},
        {"shadowOffset.y", -3, 4},
        {"contentsRect.size.height", 1, 0.5},
    };
    for (const auto& c : cases) {
        const KeyPath k = KeyPath::parse(c.path);
        ASSERT_TRUE(k.isValid()) << c.path;
        EXPECT_DOUBLE_EQ(layervalue::toDouble(k.get(p)), c.before) << c.path;
        EXPECT_TRUE(k.set(p, c.written)) << c.path;
        EXPECT_DOUBLE_EQ(layervalue::toDouble(k.get(p)), c.written) << c.path;
    }
    // Writing one part leaves the others.
    EXPECT_EQ(p.bounds, QRectF(-3, 0, 80, 2));
    // transform.scale reads the mean and writes both.
    EXPECT_DOUBLE_EQ(layervalue::toDouble(KeyPath::parse("transform.scale").get(p)), 2);
    KeyPath::parse("transform.scale").set(p, 0.4);
    EXPECT_DOUBLE_EQ(p.transform.scaleX, 0.4);
    EXPECT_DOUBLE_EQ(p.transform.scaleY, 0.4);
}

TEST(KeyPathTest, RejectsUnknownPathsAndWrongKinds) {
    LayerProperties p;
    for (const char* bad :
         {"", "opacity.x", "position.z", "transform.scale.z", "bounds.size.depth", "colour"}) {
        EXPECT_FALSE(KeyPath::parse(bad).isValid()) << bad;
        EXPECT_FALSE(KeyPath::parse(bad).set(p, 1.0)) << bad;
    }
    EXPECT_FALSE(KeyPath::parse("position").set(p, 1.0));
    EXPECT_FALSE(KeyPath::parse("backgroundColor").set(p, QPointF()));
    EXPECT_EQ(p.position, QPointF());
}

// ---------------------------------------------------------------- transforms and frames

TEST(TransformTest, PartsAndMatricesAgree) {
    const Transform t{5, -2, 2, 0.5, M_PI / 6, 0, 0};
    const QTransform expected =
        QTransform().scale(2, 0.5) * QTransform().rotateRadians(M_PI / 6) * QTransform::fromTranslate(5, -2);
    for (const QPointF p : {QPointF(1, 0), QPointF(0, 1), QPointF(3, -4)}) {
        EXPECT_NEAR(t.map(p).x(), expected.map(p).x(), 1e-9);
        EXPECT_NEAR(t.map(p).y(), expected.map(p).y(), 1e-9);
    }
    const Transform back = Transform::fromMatrix(t.matrix());
    EXPECT_NEAR(back.scaleX, 2, 1e-9);
    EXPECT_NEAR(back.scaleY, 0.5, 1e-9);
    EXPECT_NEAR(back.rotationZ, M_PI / 6, 1e-9);
    // A press about a point: translate(a, b) · scale(0.97) · translate(−a, −b) keeps (a, b).
    const Transform press =
        Transform::translation(-10, -4).then(Transform::scale(0.97)).then(Transform::translation(10, 4));
    EXPECT_NEAR(press.map({10, 4}).x(), 10, 1e-9);
    EXPECT_NEAR(press.map({20, 4}).x(), 10 + 9.7, 1e-9);
    // Turning about x shortens y as seen from the front.
    EXPECT_NEAR(Transform::rotationAboutX(M_PI / 3).map({0, 10}).y(), 5, 1e-9);
}

TEST(LayerGeometryTest, FrameComesFromPositionAnchorBoundsAndTransform) {
    auto layer = Layer::create();
    layer->setBounds({0, 0, 40, 20});
    layer->setAnchorPoint({0, 1});
    layer->setPosition({10, 100});
    EXPECT_EQ(layer->frame(), QRectF(10, 80, 40, 20));
    layer->setTransform(Transform::scale(2));
    EXPECT_EQ(layer->frame(), QRectF(10, 60, 80, 40)); // scaled about the anchor
    layer->setTransform({});
    layer->setFrame({5, 5, 10, 30});
    EXPECT_EQ(layer->bounds().size(), QSizeF(10, 30));
    EXPECT_EQ(layer->position(), QPointF(5, 35));
    EXPECT_EQ(layer->frame(), QRectF(5, 5, 10, 30));
}

TEST(LayerGeometryTest, ConvertsPointsThroughTheTree) {
    auto root = Layer::create();
    root->setFrame({0, 0, 200, 100});
    root->setSublayerTransform(Transform::scale(2));
    auto child = Layer::create();
    child->setFrame({110, 60, 20, 20}); // centre (120, 70); the root doubles about its centre (100, 50)
    root->addSublayer(child);
    EXPECT_EQ(child->convertPoint({10, 10}, root.get()), QPointF(140, 90));
    EXPECT_EQ(root->convertPoint({140, 90}, child.get()), QPointF(10, 10));
}

TEST(LayerTreeTest, OrderMovesAndLoops) {
    auto root = Layer::create();
    auto a = Layer::create(), b = Layer::create(), c = Layer::create();
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayerBelow(c, b.get());
    EXPECT_EQ(root->sublayers(), std::vector<LayerPtr>({a, c, b}));
    root->insertSublayerAbove(a, b.get()); // moving within the same parent
    EXPECT_EQ(root->sublayers(), std::vector<LayerPtr>({c, b, a}));
    b->addSublayer(a); // moving to another parent
    EXPECT_EQ(a->superlayer(), b.get());
    EXPECT_EQ(root->sublayers().size(), 2u);
    a->addSublayer(root); // an ancestor cannot become a descendant
    EXPECT_TRUE(a->sublayers().empty());
    EXPECT_EQ(root->superlayer(), nullptr);
    a->removeFromSuperlayer();
    EXPECT_EQ(a->superlayer(), nullptr);
    EXPECT_TRUE(b->sublayers().empty());
}

TEST(LayerTreeTest, SublayerTakenStraightFromTheTreeBecomesTheMask) {
    // The argument refers into the list that taking the layer out of its superlayer
    // changes, and that list may hold the only reference to it.
    auto root = Layer::create();
    auto a = Layer::create(), b = Layer::create();
    root->addSublayer(a);
    root->addSublayer(b);
    const std::weak_ptr<Layer> weakA = a;
    a.reset();
    root->setMask(root->sublayers().front());
    EXPECT_EQ(root->mask(), weakA.lock());
    EXPECT_EQ(root->sublayers(), std::vector<LayerPtr>({b}));
    EXPECT_EQ(b->superlayer(), root.get());
}

// ---------------------------------------------------------------- layer time

using LayerTimeTest = LayerTest;

TEST_F(LayerTimeTest, SpeedOffsetAndBeginTimeMapMediaTime) {
    auto parent = Layer::create();
    parent->setSpeed(2);
    parent->setTimeOffset(3);
    auto child = Layer::create();
    child->setLayerBeginTime(1);
    parent->addSublayer(child);
    EXPECT_DOUBLE_EQ(parent->localTime(10), 23);
    EXPECT_DOUBLE_EQ(child->localTime(10), 22);
    EXPECT_DOUBLE_EQ(child->mediaTime(22), 10);
    // Now (media time 1000) in the child: (1000 × 2 + 3) − 1.
    EXPECT_DOUBLE_EQ(child->convertTime(now, nullptr), 2002);
    EXPECT_DOUBLE_EQ(child->currentTime(), 2002);
    EXPECT_DOUBLE_EQ(parent->convertTime(22, child.get()), 23);
}

TEST_F(LayerTimeTest, BeginTimeZeroMeansWhenAdded) {
    auto layer = Layer::create();
    layer->setSpeed(0.5);
    BasicAnimation a("opacity", 0.0, 1.0, 1.0);
    layer->addAnimation(a, "fade");
    EXPECT_DOUBLE_EQ(layer->animation("fade")->beginTime, layer->currentTime());
    step(1); // half a second of the layer's time
    EXPECT_NEAR(number(*layer, "opacity"), 0.5, 1e-9);
}

TEST_F(LayerTimeTest, PausingAndResumingALayerKeepsTheSpinWhereItWas) {
    auto record = Layer::create();
    BasicAnimation spin("transform.rotation.z", 0.0, -2 * M_PI, 1.8);
    spin.repeatCount = Animation::repeatForever;
    spin.removedOnCompletion = false;
    record->addAnimation(spin, "spin");
    step(0.45);
    const double before = number(*record, "transform.rotation.z");
    EXPECT_NEAR(before, -M_PI / 2, 1e-9);
    // Pause: freeze the layer's time.
    record->setTimeOffset(record->convertTime(currentMediaTime(), nullptr));
    record->setSpeed(0);
    step(5);
    EXPECT_NEAR(number(*record, "transform.rotation.z"), before, 1e-9);
    // Resume from the paused time.
    const double paused = record->timeOffset();
    record->setSpeed(1);
    record->setTimeOffset(0);
    record->setLayerBeginTime(0);
    record->setLayerBeginTime(record->convertTime(currentMediaTime(), nullptr) - paused);
    EXPECT_NEAR(number(*record, "transform.rotation.z"), before, 1e-9);
    step(0.45);
    EXPECT_NEAR(number(*record, "transform.rotation.z"), -M_PI, 1e-9);
}

// ---------------------------------------------------------------- keys and completions

struct Ending {
    const char* name;
    std::function<void(Layer&, LayerTest&)> end;
    bool finished;
};

class CompletionTest : public LayerTest, public ::testing::WithParamInterface<int> {
public:
    static std::vector<Ending> endings() {
        return {
            {"ends", [](Layer&, LayerTest& t) { t.advance(2); }, true},
            {"replaced",
             [](Layer& l, LayerTest&) { l.addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "fade"); },
             false},
            {"removed", [](Layer& l, LayerTest&) { l.removeAnimation("fade"); }, false},
            {"all removed", [](Layer& l, LayerTest&) { l.removeAllAnimations(); }, false},
        };
    }
};

} // namespace

// LayerTest::step is protected; endings reach it through this helper.
void LayerTest::advance(double seconds) { step(seconds); }

namespace {

TEST_P(CompletionTest, RunsExactlyOnce) {
    const Ending e = endings()[size_t(GetParam())];
    auto layer = Layer::create();
    std::vector<bool> calls;
    BasicAnimation a("opacity", 0.0, 1.0, 1.0);
    a.completion = [&](bool finished) { calls.push_back(finished); };
    layer->addAnimation(a, "fade");
    step(0.5);
    EXPECT_TRUE(calls.empty());
    e.end(*layer, *this);
    FrameClock::shared().flush();
    ASSERT_EQ(calls.size(), 1u) << e.name;
    EXPECT_EQ(calls[0], e.finished) << e.name;
    // Nothing later calls it again: more frames, removal, the layer going away.
    step(3);
    layer->removeAllAnimations();
    layer.reset();
    FrameClock::shared().flush();
    EXPECT_EQ(calls.size(), 1u) << e.name;
}

INSTANTIATE_TEST_SUITE_P(Endings, CompletionTest, ::testing::Range(0, 4));

using AnimationKeyTest = LayerTest;

TEST_F(AnimationKeyTest, SameKeyReplacesOtherKeysStay) {
    auto layer = Layer::create();
    layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 1.0), "fade");
    layer->addAnimation(BasicAnimation("position.x", 0.0, 10.0, 1.0), "slide");
    layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "fade");
    EXPECT_EQ(layer->animationKeys(), QStringList({"slide", "fade"}));
    step(0.25);
    EXPECT_NEAR(number(*layer, "opacity"), 0.75, 1e-9);
}

TEST_F(AnimationKeyTest, KeptAnimationCompletesOnceAndStaysUntilRemoved) {
    auto layer = Layer::create();
    int calls = 0;
    BasicAnimation a("bounds.size.width", 0.0, 50.0, 1.0);
    a.fillMode = FillMode::Forwards;
    a.removedOnCompletion = false;
    a.completion = [&](bool finished) { calls += finished ? 1 : 100; };
    layer->addAnimation(a, "run");
    step(1.5);
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(number(*layer, "bounds.size.width"), 50, 1e-9);
    layer->removeAnimation("run");
    FrameClock::shared().flush();
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(number(*layer, "bounds.size.width"), 0, 1e-9);
}

TEST_F(AnimationKeyTest, CompletionMayAddAnimations) {
    auto layer = Layer::create();
    int calls = 0;
    BasicAnimation first("opacity", 0.0, 1.0, 1.0);
    first.completion = [&](bool) {
        ++calls;
        layer->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "fade");
    };
    layer->addAnimation(first, "fade");
    step(1.1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(layer->animation("fade"));
    step(0.4);
    EXPECT_NEAR(number(*layer, "opacity"), 0.6, 1e-9);
}

// ---------------------------------------------------------------- transactions

using TransactionTest = LayerTest;

TEST_F(TransactionTest, CompletionWaitsForEveryAnimationAddedInIt) {
    auto a = Layer::create();
    auto b = Layer::create();
    int calls = 0;
    {
        Transaction::Scope tx;
        Transaction::setCompletion([&] { ++calls; });
        a->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.2), "x");
        b->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.5), "x");
    }
    b->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 5), "later"); // not part of it
    step(0.3);
    EXPECT_EQ(calls, 0);
    step(0.3);
    EXPECT_EQ(calls, 1);
    step(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(TransactionTest, CompletionRunsWhenAnimationsAreReplacedOrThereAreNone) {
    int empty = 0, replaced = 0;
    {
        Transaction::Scope tx;
        Transaction::setCompletion([&] { ++empty; });
    }
    FrameClock::shared().flush();
    EXPECT_EQ(empty, 1);

    auto layer = Layer::create();
    Transaction::begin();
    Transaction::setCompletion([&] { ++replaced; });
    layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 5), "glow");
    Transaction::commit();
    layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 5), "glow");
    FrameClock::shared().flush();
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(layer->animation("glow")); // the newer one keeps running
}

// ---------------------------------------------------------------- hit testing

TEST(HitTestTest, FindsTheDeepestVisibleLayer) {
    auto root = Layer::create();
    root->setFrame({0, 0, 200, 100});
    auto left = Layer::create();
    left->setFrame({0, 0, 100, 100});
    auto inner = Layer::create();
    inner->setFrame({10, 10, 20, 20});
    left->addSublayer(inner);
    auto clipped = Layer::create();
    clipped->setFrame({90, 0, 50, 50}); // pokes out of `left`'s right edge
    left->addSublayer(clipped);
    auto right = Layer::create();
    right->setFrame({100, 0, 100, 100});
    right->setTransform(Transform::scale(0.5)); // shrinks to (125, 25)-(175, 75)
    auto hiddenLayer = Layer::create();
    hiddenLayer->setFrame({0, 0, 200, 100});
    hiddenLayer->setHidden(true);
    root->addSublayer(left);
    root->addSublayer(right);
    root->addSublayer(hiddenLayer);

    const struct {
        QPointF point;
        Layer* expected;
    } cases[] = {
        {{15, 15}, inner.get()},    {{50, 50}, left.get()},  {{95, 10}, clipped.get()},
        {{120, 10}, clipped.get()}, {{110, 60}, root.get()}, {{150, 50}, right.get()},
        {{130, 30}, right.get()},   {{300, 50}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->hitTest(c.point), c.expected) << c.point.x() << "," << c.point.y();

    left->setMasksToBounds(true);
    EXPECT_EQ(root->hitTest({120, 10}), root.get());
    EXPECT_EQ(root->hitTest({95, 10}), clipped.get());
}

TEST(HitTestTest, HostConvertsUnflippedWidgetPoints) {
    LayerHost host;
    host.resize(200, 100);
    auto root = Layer::create();
    root->setFrame({0, 0, 200, 100});
    auto bottom = Layer::create();
    bottom->setFrame({0, 0, 200, 20}); // y grows upwards: the bottom strip
    root->addSublayer(bottom);
    host.setRootLayer(root);
    EXPECT_EQ(host.hitTest({50, 95}), bottom.get());
    EXPECT_EQ(host.hitTest({50, 5}), root.get());
    host.setFlipped(true);
    EXPECT_EQ(host.hitTest({50, 5}), bottom.get());

    // The root follows the widget's size unless told otherwise.
    host.show();
    host.resize(300, 50);
    EXPECT_EQ(root->frame(), QRectF(0, 0, 300, 50));
    host.setRootFollowsSize(false);
    host.resize(10, 10);
    EXPECT_EQ(root->frame(), QRectF(0, 0, 300, 50));
}

// ---------------------------------------------------------------- frame clock

using FrameClockTest = LayerTest;

TEST_F(FrameClockTest, TicksOnlyWhileSomethingMoves) {
    auto& clock = FrameClock::shared();
    LayerHost host;
    host.resize(100, 40);
    auto root = Layer::create();
    root->setFrame({0, 0, 100, 40});
    host.setRootLayer(root);
    step(0);
    step(0);
    EXPECT_FALSE(clock.isTicking()) << "idle: no timer";

    root->setBackgroundColor(Qt::black); // a model change asks for one frame
    EXPECT_TRUE(clock.isTicking());
    step(0.016);
    step(0.016);
    EXPECT_FALSE(clock.isTicking());
    root->setBackgroundColor(Qt::black); // the same value again: nothing to draw
    root->setFrame({0, 0, 100, 40});
    EXPECT_FALSE(clock.isTicking());

    root->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.1), "fade");
    for (int i = 0; i < 5; ++i) {
        step(0.016);
        EXPECT_TRUE(clock.isTicking()) << i;
    }
    step(0.1); // ends here
    step(0.016);
    EXPECT_FALSE(clock.isTicking());

    // A finished animation that stays (fill forwards) does not keep the clock running.
    BasicAnimation kept("opacity", 0.0, 0.5, 0.05);
    kept.fillMode = FillMode::Forwards;
    kept.removedOnCompletion = false;
    root->addAnimation(kept, "kept");
    step(0.1);
    step(0.016);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_NEAR(number(*root, "opacity"), 0.5, 1e-9);
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    // Lets queued paints through.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

// A shown host whose root holds a pill masked by its left half.
struct MaskedPill {
    LayerHost host;
    LayerPtr root = Layer::create();
    LayerPtr pill = Layer::create();
    LayerPtr mask = Layer::create();
    MaskedPill() {
        host.resize(60, 30);
        root->setFrame({0, 0, 60, 30});
        pill->setFrame({0, 0, 60, 30});
        mask->setFrame({0, 0, 30, 30});
        pill->setBackgroundColor(Qt::black);
        mask->setBackgroundColor(Qt::black);
        pill->setMask(mask);
        root->addSublayer(pill);
        host.setRootLayer(root);
        host.show();
    }
};

TEST_F(FrameClockTest, HostRepaintsOnFramesWhileItsTreeMoves) {
    struct Case {
        const char* name;
        LayerPtr MaskedPill::*mover;
        const char* keyPath;
        double from, to;
    };
    const Case cases[] = {
        {"the root fades", &MaskedPill::root, "opacity", 0.0, 1.0},
        {"the mask of a sublayer grows", &MaskedPill::mask, "bounds.size.width", 30.0, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskedPill tree;
        PaintCounter counter(tree.host);
        step(0);
        step(0);
        counter.settle();
        counter.paints = 0;

        (tree.*c.mover)->addAnimation(BasicAnimation(c.keyPath, c.from, c.to, 0.1), "move");
        for (int i = 0; i < 3; ++i) {
            step(0.016);
            counter.settle();
        }
        EXPECT_GE(counter.paints, 3);

        step(0.2);
        step(0.016);
        counter.settle();
        counter.paints = 0;
        step(0.016);
        counter.settle();
        EXPECT_EQ(counter.paints, 0) << "no repaint once nothing moves";
    }
}

// A frame tells its host before anything of it is painted, with the time it shows; a host
// that holds its frame time paints that frame whenever the repaint comes, late or asked for by
// something else, so what its owner matched to the frame (a window's shape) and the picture
// agree. A host that does not hold it paints a late repaint at the time it is drawn.
TEST_F(FrameClockTest, AHostHoldingItsFrameTimePaintsThatFrameHoweverLateItsRepaintComes) {
    struct Told : LayerHost {
        QList<std::pair<double, int>> frames; // the frame's time, and the pictures drawn by then
        void framePresenting(double mediaTime) override { frames.append({mediaTime, treeDraws()}); }
    };
    struct Case {
        const char* name;
        bool hold;
    };
    for (const Case c : {Case{"held", true}, Case{"not held", false}}) {
        SCOPED_TRACE(c.name);
        Told host;
        host.resize(80, 80);
        auto root = Layer::create();
        host.setRootLayer(root);
        auto square = Layer::create();
        square->setFrame({10, 10, 60, 60});
        square->setBackgroundColor(Qt::darkCyan);
        root->addSublayer(square);
        host.show();
        ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        host.repaint();
        host.holdFrameTime(c.hold);
        square->addAnimation(BasicAnimation("opacity", 1.0, 0.0, 1.0), "fade");
        step(1.0 / 60);
        const double frame = now;
        ASSERT_FALSE(host.frames.isEmpty());
        EXPECT_EQ(host.frames.last().first, frame);
        const int drawnBefore = host.frames.last().second;
        EXPECT_EQ(host.heldTime().has_value(), c.hold);
        // The loop was busy: the frame's repaint comes a fifth of a second late, and another
        // widget asks for one after it.
        now += 0.2;
        for (int repaint = 0; repaint < 2; ++repaint) {
            host.repaint();
            EXPECT_GT(host.treeDraws(), drawnBefore) << "told only after the frame was painted";
            EXPECT_EQ(host.paintedAt(), c.hold ? frame : now);
        }
        host.holdFrameTime(false);
        host.repaint();
        EXPECT_EQ(host.paintedAt(), now) << "let go, it paints the time it is drawn at";
        square->removeAllAnimations();
        step(1.0 / 60);
    }
}

TEST_F(FrameClockTest, MaskChangesRepaintTheHostOfTheLayerTheyMask) {
    auto& clock = FrameClock::shared();
    MaskedPill tree;
    PaintCounter counter(tree.host);
    step(0);
    step(0);
    counter.settle();
    ASSERT_FALSE(clock.isTicking());
    EXPECT_EQ(tree.mask->host(), &tree.host);

    // A settle that only sets the mask draws one frame.
    counter.paints = 0;
    tree.mask->setBounds({0, 0, 40, 30});
    EXPECT_TRUE(clock.isTicking());
    step(0.016);
    counter.settle();
    EXPECT_GE(counter.paints, 1);

    // A moving mask runs on its owner's time.
    tree.mask->addAnimation(BasicAnimation("bounds.size.width", 30.0, 60.0, 0.1), "grow");
    step(0.016);
    step(0.016);
    tree.pill->setSpeed(0);
    const double frozen = number(*tree.mask, "bounds.size.width");
    step(0.05);
    EXPECT_DOUBLE_EQ(number(*tree.mask, "bounds.size.width"), frozen);

    // Once it masks nothing it belongs to no host.
    tree.pill->setMask(nullptr);
    EXPECT_EQ(tree.mask->host(), nullptr);
    EXPECT_EQ(tree.mask->maskOwner(), nullptr);
}

TEST_F(FrameClockTest, SleepsBetweenDiscreteStepsAndUntilDelayedStarts) {
    auto& clock = FrameClock::shared();
    auto sprite = Layer::create();
    KeyframeAnimation frames("contentsRect");
    frames.values = {QRectF(0, 0, 0.25, 1), QRectF(0.25, 0, 0.25, 1), QRectF(0.5, 0, 0.25, 1),
                     QRectF(0.75, 0, 0.25, 1)};
    frames.calculationMode = CalculationMode::Discrete;
    frames.duration = 0.4; // ten frames a second
    sprite->addAnimation(frames, "frames");
    step(0);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_NEAR(clock.scheduledIn(), 0.1, 1e-9);
    step(0.03);
    EXPECT_NEAR(clock.scheduledIn(), 0.07, 1e-9);
    step(0.07);
    EXPECT_NEAR(clock.scheduledIn(), 0.1, 1e-9);
    EXPECT_EQ(std::get<QRectF>(sprite->presentationValue("contentsRect")).x(), 0.25);

    // Something that moves all the time next to it: every frame again.
    auto dot = Layer::create();
    dot->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.05), "fade");
    step(0.01);
    EXPECT_TRUE(clock.isTicking());
    EXPECT_FALSE(clock.isScheduled());
    step(0.05);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_TRUE(clock.isScheduled());

    // After the last step nothing is booked.
    step(0.3);
    step(0.01);
    EXPECT_FALSE(sprite->hasAnimations());
    EXPECT_FALSE(clock.isTicking());
    EXPECT_FALSE(clock.isScheduled());

    // A delayed start books its first frame and then runs every frame.
    BasicAnimation pop("transform.scale", 0.5, 1.0, 0.2);
    pop.beginTime = sprite->currentTime() + 0.5;
    pop.fillMode = FillMode::Backwards;
    sprite->addAnimation(pop, "pop");
    step(0);
    EXPECT_NEAR(clock.scheduledIn(), 0.5, 1e-9);
    EXPECT_NEAR(number(*sprite, "transform.scale"), 0.5, 1e-9);
    step(0.5);
    EXPECT_TRUE(clock.isTicking());
}

// A host whose tree only steps repaints for its steps, also while another tree moves all the
// time and keeps the clock at the full rate; a change of its timing is drawn at once.
TEST_F(FrameClockTest, AHostOfSteppedLayersRepaintsOnlyForItsSteps) {
    LayerHost stepped;
    stepped.resize(40, 40);
    auto root = Layer::create();
    stepped.setRootLayer(root);
    auto pulse = Layer::create();
    root->addSublayer(pulse);

    KeyframeAnimation blink("opacity");
    blink.values = {LayerValue(0.2), LayerValue(0.5), LayerValue(0.8), LayerValue(0.5)};
    blink.calculationMode = CalculationMode::Discrete;
    blink.duration = 0.4; // ten steps a second
    blink.repeatCount = Animation::repeatForever;
    pulse->addAnimation(blink, "blink");
    auto spinner = Layer::create(); // moves all the time, in no host
    BasicAnimation spin("transform.rotation.z", 0.0, 6.0, 10);
    spinner->addAnimation(spin, "spin");
    step(0);

    struct Case {
        const char* name;
        double seconds;
        int least, most;
    };
    const Case cases[] = {
        {"a second at 60 frames", 1.0, 9, 11},
        {"a tenth of a second, one step", 0.1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = stepped.framesPresented();
        const int frames = int(std::lround(c.seconds * 60));
        for (int i = 0; i < frames; ++i)
            step(1.0 / 60);
        EXPECT_TRUE(FrameClock::shared().isTicking());
        EXPECT_GE(stepped.framesPresented() - before, c.least);
        EXPECT_LE(stepped.framesPresented() - before, c.most);
    }

    // Slowing the tree down moves its steps: the frame after shows where they now stand.
    const int before = stepped.framesPresented();
    root->setSpeed(0.5);
    step(1.0 / 60);
    EXPECT_EQ(stepped.framesPresented() - before, 1);
}

TEST_F(FrameClockTest, SleepsWhileWhatMovesIsPausedOrHidden) {
    auto& clock = FrameClock::shared();
    LayerHost host;
    host.resize(60, 30);
    auto root = Layer::create();
    root->setFrame({0, 0, 60, 30});
    auto group = Layer::create();
    auto record = Layer::create();
    group->addSublayer(record);
    root->addSublayer(group);
    host.setRootLayer(root);
    BasicAnimation spin("transform.rotation.z", 0.0, -2 * M_PI, 1.8);
    spin.repeatCount = Animation::repeatForever;
    record->addAnimation(spin, "spin");
    step(0.016);
    ASSERT_TRUE(clock.isTicking());

    struct Case {
        const char* name;
        std::function<void()> stop, start;
    };
    const Case cases[] = {
        {"paused", [&] { record->setSpeed(0); }, [&] { record->setSpeed(1); }},
        {"paused above", [&] { group->setSpeed(0); }, [&] { group->setSpeed(1); }},
        {"hidden", [&] { record->setHidden(true); }, [&] { record->setHidden(false); }},
        {"hidden above", [&] { group->setHidden(true); }, [&] { group->setHidden(false); }},
    };
    for (const auto& c : cases) {
        c.stop();
        step(0.016);
        step(0.016);
        EXPECT_FALSE(clock.isTicking()) << c.name;
        EXPECT_FALSE(clock.isScheduled()) << c.name;
        c.start();
        step(0.016);
        EXPECT_TRUE(clock.isTicking()) << c.name;
    }

    // A hidden layer's animation that ends books one frame for its end and completes then.
    record->removeAllAnimations();
    record->setHidden(true);
    int finished = 0;
    BasicAnimation fade("opacity", 0.0, 1.0, 0.5);
    fade.completion = [&](bool f) { finished += f; };
    record->addAnimation(fade, "fade");
    step(0.016);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_NEAR(clock.scheduledIn(), 0.484, 1e-6);
    step(0.484);
    EXPECT_EQ(finished, 1);
}

// A loop that moves by less than shows from one frame to the next (a breath, a slow fade) is
// drawn only on the frames where it has moved by what shows, and the clock sleeps between;
// what the host shows never lags the loop by more than that. A loop that moves further every
// frame (a swing of a radian a second) is drawn at every one.
TEST_F(FrameClockTest, SlowLoopsDrawOnlyTheFramesThatShowSomethingNew) {
    auto& clock = FrameClock::shared();
    struct Case {
        const char* name;
        const char* keyPath;
        double from, to;
        // How far one unit of the value moves the layer's farthest corner, in points, and
        // the least change that shows.
        double reach, shows;
        int least, most;
        bool eased, sleeps;
    };
    const Case cases[] = {
        {"a breath of a fiftieth of its height", "transform.scale.y", 1.0, 1.02, 60, 1.0 / 3, 6, 40, true, true},
        {"a slow fade", "opacity", 1.0, 0.7, 1, 1.0 / 32, 6, 40, true, true},
        // At every frame; a few more where the clock, awake all along, gets a frame of its own
        // in between the stepped ones, as it does in a slow (sanitized) build.
        {"a steady swing", "transform.rotation.z", 0, 1, 85, 1.0 / 3, 118, 126, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerHost host;
        host.resize(140, 140);
        auto root = Layer::create();
        host.setRootLayer(root);
        auto square = Layer::create();
        square->setFrame({10, 10, 120, 120});
        square->setBackgroundColor(Qt::darkCyan);
        root->addSublayer(square);
        host.show();
        ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        host.repaint();
        ASSERT_TRUE(host.hasPainted());
        BasicAnimation loop(QString::fromLatin1(c.keyPath), c.from, c.to, 1.0);
        loop.autoreverses = true;
        loop.repeatCount = Animation::repeatForever;
        if (c.eased) loop.timingFunction = MediaTimingFunction::easeInEaseOut();
        square->addAnimation(loop, "loop");
        step(1.0 / 60);
        const int before = host.framesPresented();
        int awake = 0;
        double lag = 0;
        for (int i = 0; i < 120; ++i) {
            step(1.0 / 60);
            QCoreApplication::processEvents(); // the frame's repaint, when it asked for one
            awake += clock.isTicking();
            lag = std::max(lag, std::abs(number(*square, QString::fromLatin1(c.keyPath)) -
                                         layervalue::toDouble(square->presentationValue(
                                             QString::fromLatin1(c.keyPath), host.paintedAt()))) *
                                    c.reach);
        }
        const int frames = host.framesPresented() - before;
        EXPECT_GE(frames, c.least);
        EXPECT_LE(frames, c.most);
        EXPECT_LE(lag, c.shows * 1.05);
        if (c.sleeps)
            EXPECT_EQ(awake, 0);
        else
            EXPECT_EQ(awake, 120);
        square->removeAllAnimations();
        step(1.0 / 60);
    }
}

// A host with a rate for its loops (a mascot's stage, a pulse) draws a loop that moves
// further every frame on the steps of one grid of that period alone, one picture a step,
// however often the clock is woken; the clock sleeps between the steps, two hosts of that
// rate share them, and what shows never lags the loop by more than one step. A one-shot
// animation on such a host still draws at every frame.
TEST_F(FrameClockTest, AHostsLoopRateDrawsItsLoopsOnTheStepsOfThatRateAlone) {
    auto& clock = FrameClock::shared();
    struct Stage {
        LayerHost host;
        LayerPtr root = Layer::create(), square = Layer::create();
    };
    std::array<Stage, 2> stages;
    for (Stage& s : stages) {
        s.host.resize(140, 140);
        s.host.setLoopRate(20);
        s.host.setRootLayer(s.root);
        s.square->setFrame({10, 10, 120, 120});
        s.square->setBackgroundColor(Qt::darkCyan);
        s.root->addSublayer(s.square);
        s.host.show();
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(stages.begin(), stages.end(),
                           [](Stage& s) { return s.host.windowHandle() && s.host.windowHandle()->isExposed(); });
    }));
    for (Stage& s : stages) {
        s.host.repaint();
        ASSERT_TRUE(s.host.hasPainted());
    }
    // A radian a second, the two out of step: at 60 frames a second both move every frame.
    for (int i = 0; i < 2; ++i) {
        BasicAnimation swing("transform.rotation.z", 0.0, 1.0, 1.0);
        swing.autoreverses = true;
        swing.repeatCount = Animation::repeatForever;
        swing.timeOffset = 0.37 * i;
        stages[i].square->addAnimation(swing, "loop");
    }
    step(1.0 / 60);
    const int before[] = {stages[0].host.framesPresented(), stages[1].host.framesPresented()};
    int awake = 0;
    double lag = 0;
    QSet<double> drawnAt;
    for (int i = 0; i < 120; ++i) {
        step(1.0 / 60);
        QCoreApplication::processEvents();
        awake += clock.isTicking();
        for (Stage& s : stages) {
            drawnAt.insert(s.host.paintedAt());
            lag = std::max(lag, std::abs(number(*s.square, QStringLiteral("transform.rotation.z")) -
                                         layervalue::toDouble(s.square->presentationValue(
                                             QStringLiteral("transform.rotation.z"), s.host.paintedAt()))));
        }
    }
    // Two seconds at twenty steps a second: forty pictures each, a step's worth of slack.
    for (int i = 0; i < 2; ++i) {
        const int frames = stages[i].host.framesPresented() - before[i];
        EXPECT_GE(frames, 38) << i;
        EXPECT_LE(frames, 41) << i;
    }
    EXPECT_EQ(awake, 0) << "the clock sleeps between the steps";
    // Both drew on the same frames: no more distinct times than steps (and the first paint).
    EXPECT_LE(drawnAt.size(), 43);
    EXPECT_LE(lag, 1.0 / 20 + 1e-6);

    // A one-shot on the same host draws at every frame while it plays.
    stages[1].square->removeAllAnimations();
    BasicAnimation once("transform.rotation.z", 0.0, 1.0, 0.5);
    stages[1].square->addAnimation(once, "once");
    step(1.0 / 60);
    const int onceBefore = stages[1].host.framesPresented();
    for (int i = 0; i < 20; ++i) {
        step(1.0 / 60);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(stages[1].host.framesPresented() - onceBefore, 20);
    for (Stage& s : stages)
        s.square->removeAllAnimations();
    step(1.0 / 60);
}

// A host that has shown its tree and is hidden lets the clock sleep, loops and all, and its
// loops move on when it shows again.
TEST_F(FrameClockTest, AHiddenHostsLoopsStandStillUntilItShows) {
    auto& clock = FrameClock::shared();
    LayerHost host;
    host.resize(60, 60);
    auto root = Layer::create();
    host.setRootLayer(root);
    auto record = Layer::create();
    record->setFrame({0, 0, 60, 60});
    root->addSublayer(record);
    BasicAnimation spin("transform.rotation.z", 0.0, -2 * M_PI, 1.8);
    spin.repeatCount = Animation::repeatForever;
    record->addAnimation(spin, "spin");
    step(1.0 / 60);
    // Never painted (a picture rendered offscreen): it keeps the clock going as before.
    step(1.0 / 60);
    EXPECT_TRUE(clock.isTicking());
    host.show();
    ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    host.repaint();
    ASSERT_TRUE(host.hasPainted());
    step(1.0 / 60);
    EXPECT_TRUE(clock.isTicking());
    host.hide();
    step(1.0 / 60);
    step(1.0 / 60);
    EXPECT_FALSE(clock.isTicking());
    EXPECT_FALSE(clock.isScheduled());
    const int presented = host.framesPresented();
    host.show();
    step(1.0 / 60);
    EXPECT_TRUE(clock.isTicking());
    EXPECT_GT(host.framesPresented(), presented);
}

// A host hidden on purpose before it ever painted, itself or a widget above it in a shown window
// (a ring set going and hidden again as its card left the row's view, a panel folded above it),
// lets the clock sleep too, loops and all; shown, it paints and its loops move on.
TEST_F(FrameClockTest, AHostHiddenBeforeItPaintedLetsTheClockSleepUntilItShows) {
    auto& clock = FrameClock::shared();
    struct Case {
        const char* name;
        bool above;
    };
    for (const Case& c : {Case{"the host hidden", false}, Case{"a widget above it hidden", true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(80, 80);
        auto* holder = new QWidget(&window);
        holder->resize(80, 80);
        auto* host = new LayerHost(holder);
        host->resize(60, 60);
        auto root = Layer::create();
        host->setRootLayer(root);
        auto record = Layer::create();
        record->setFrame({0, 0, 60, 60});
        record->setBackgroundColor(QColor(30, 30, 30));
        root->addSublayer(record);
        QWidget* hidden = c.above ? holder : host;
        hidden->hide();
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        BasicAnimation spin("transform.rotation.z", 0.0, -2 * M_PI, 1.8);
        spin.repeatCount = Animation::repeatForever;
        record->addAnimation(spin, "spin");
        step(1.0 / 60);
        step(1.0 / 60);
        EXPECT_FALSE(host->hasPainted());
        EXPECT_FALSE(clock.isTicking());
        EXPECT_FALSE(clock.isScheduled());
        const int presented = host->framesPresented();
        hidden->show();
        // Showing it asks for a frame by itself: nothing else may wake the clock.
        EXPECT_TRUE(clock.isTicking());
        for (int i = 0; i < 3; ++i) {
            step(1.0 / 60);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(host->hasPainted());
        EXPECT_TRUE(clock.isTicking());
        EXPECT_GE(host->framesPresented() - presented, 2);
        record->removeAllAnimations();
        step(1.0 / 60);
    }
}

// Under a layer that shows nothing (clear, with nothing fading it in) a change, a layer that
// comes or goes or a loop repaints nothing and lets the clock sleep; the change that shows the layer again repaints
// the host with them. A clear layer being faded in shows what lies under it all along.
TEST_F(FrameClockTest, UnderAClearLayerNothingRepaintsUntilItShows) {
    struct Case {
        const char* name;
        bool fading;
        bool hidden;
    };
    const Case cases[] = {{"clear", false, false}, {"hidden", false, true}, {"fading in", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& clock = FrameClock::shared();
        LayerHost host;
        host.resize(60, 60);
        auto root = Layer::create();
        host.setRootLayer(root);
        auto veil = Layer::create();
        veil->setFrame({0, 0, 60, 60});
        root->addSublayer(veil);
        auto dot = Layer::create();
        dot->setFrame({0, 0, 10, 10});
        dot->setBackgroundColor(Qt::red);
        veil->addSublayer(dot);
        host.show();
        ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        host.repaint();
        if (c.hidden)
            veil->setHidden(true);
        else
            veil->setOpacity(0);
        if (c.fading) veil->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 10.0), "fade");
        step(1.0 / 60);
        step(1.0 / 60);
        const int presented = host.framesPresented();
        dot->setPosition({30, 30});
        auto comes = Layer::create();
        comes->setFrame({40, 0, 10, 10});
        veil->addSublayer(comes);
        comes->removeFromSuperlayer();
        veil->addSublayer(comes);
        BasicAnimation spin("transform.rotation.z", 0.0, -2 * M_PI, 1.8);
        spin.repeatCount = Animation::repeatForever;
        dot->addAnimation(spin, "spin");
        for (int i = 0; i < 5; ++i)
            step(1.0 / 60);
        if (c.fading) {
            EXPECT_GT(host.framesPresented(), presented + 3);
            EXPECT_TRUE(clock.isTicking());
            continue;
        }
        EXPECT_EQ(host.framesPresented(), presented);
        EXPECT_FALSE(clock.isTicking());
        if (c.hidden)
            veil->setHidden(false);
        else
            veil->setOpacity(1);
        step(1.0 / 60);
        EXPECT_GT(host.framesPresented(), presented);
        EXPECT_TRUE(clock.isTicking()) << "the loop moves again";
    }
}

TEST_F(FrameClockTest, ChangesOutsideAHostDoNotTick) {
    step(0);
    step(0);
    auto loose = Layer::create();
    loose->setPosition({3, 4});
    loose->setOpacity(0.5);
    EXPECT_FALSE(FrameClock::shared().isTicking());
}

TEST_F(FrameClockTest, TicksAtTheRefreshRate) {
    auto& clock = FrameClock::shared();
    auto layer = Layer::create();
    layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 1.0), "fade");
    ASSERT_TRUE(clock.isTicking());
    struct Case {
        double hz;
        int interval;
    };
    // The screen's own rate (the offscreen screen reports none: 60) unless one is set, and
    // a new rate applies to a clock that is already ticking.
    for (const Case c : {Case{0, 17}, Case{120, 8}, Case{50, 20}, Case{0, 17}}) {
        clock.setRefreshRate(c.hz);
        EXPECT_EQ(clock.tickInterval(), c.interval) << c.hz;
    }
    layer->removeAllAnimations();
}

// A hover from rest must not wait a whole interval for its first frame: the clock ticks as
// soon as the event loop turns, then at the rate. A one-second interval keeps the repeating
// timer far out of reach of the single turn below.
TEST_F(FrameClockTest, FirstFrameFromRestComesAtOnce) {
    auto& clock = FrameClock::shared();
    step(0);
    step(0);
    ASSERT_FALSE(clock.isTicking());
    clock.setRefreshRate(1);
    int frames = 0;
    const auto counted = QObject::connect(&clock, &FrameClock::frame, [&frames](double) { ++frames; });
    auto layer = Layer::create();
    layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 5.0), "fade");
    ASSERT_TRUE(clock.isTicking());
    EXPECT_EQ(clock.tickInterval(), 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1) << "the first frame from rest";
    // Already ticking: a further request waits for the next interval.
    clock.requestFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
    QObject::disconnect(counted);
    layer->removeAllAnimations();
    clock.setRefreshRate(0);
    step(0.016);
}

// What an animation shows at its start is already on screen when it begins where the layer
// stands (a gesture from rest): its first frame waits for the rate instead of repainting the
// same picture at once. An ask for a frame at once in the same turn still gets it.
TEST_F(FrameClockTest, AFirstFrameAtOnceOnlyForWhatShowsNew) {
    auto& clock = FrameClock::shared();
    LayerHost host;
    host.resize(40, 40);
    auto root = Layer::create();
    host.setRootLayer(root);
    auto layer = Layer::create();
    root->addSublayer(layer);
    auto keys = [](const char* keyPath, QList<double> values, bool additive) {
        KeyframeAnimation a(QString::fromLatin1(keyPath));
        for (double v : values)
            a.values.append(v);
        a.duration = 0.18;
        a.additive = additive;
        a.fillMode = FillMode::Backwards;
        return a;
    };
    struct Case {
        const char* name;
        std::function<void()> add;
        int atOnce;
    };
    const Case cases[] = {
        {"additive, from nothing", [&] { layer->addAnimation(keys("transform.scale.y", {0, -0.88, 0}, true), "a"); }, 0},
        {"from the model's value", [&] { layer->addAnimation(keys("opacity", {1, 0, 1}, false), "a"); }, 0},
        {"a delayed start holding the model's value",
         [&] {
             BasicAnimation pop("opacity", 1.0, 0.0, 0.2);
             pop.beginTime = layer->currentTime() + 0.5;
             pop.fillMode = FillMode::Backwards;
             layer->addAnimation(pop, "a");
         },
         0},
        {"begun a moment before it is added",
         [&] {
             auto a = keys("opacity", {1, 0, 1}, false);
             a.beginTime = layer->currentTime();
             now += 1e-6;
             layer->addAnimation(a, "a");
         },
         0},
        {"begun a while ago, half way now",
         [&] {
             auto a = keys("opacity", {1, 0, 1}, false);
             a.duration = 4; // frames a second apart here
             a.beginTime = layer->currentTime() - 2;
             layer->addAnimation(a, "a");
         },
         1},
        {"from another value", [&] { layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.2), "a"); }, 1},
        {"replacing one that shows something with the same value now",
         [&] {
             layer->addAnimation(keys("opacity", {0.4, 0.4}, false), "a");
             layer->addAnimation(keys("opacity", {0.4, 1}, false), "a");
         },
         1},
        {"from rest, then something new in the same turn",
         [&] {
             layer->addAnimation(keys("transform.scale.y", {0, -0.88, 0}, true), "a");
             layer->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 0.2), "b");
         },
         1},
    };
    clock.setRefreshRate(1); // the repeating timer stays far out of reach of one turn
    int frames = 0;
    const auto counted = QObject::connect(&clock, &FrameClock::frame, [&frames](double) { ++frames; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->removeAllAnimations();
        step(1);
        step(1);
        ASSERT_FALSE(clock.isTicking());
        ASSERT_FALSE(clock.isScheduled());
        frames = 0;
        const int presented = host.framesPresented();
        c.add();
        EXPECT_TRUE(clock.isTicking());
        QCoreApplication::processEvents();
        EXPECT_EQ(frames, c.atOnce);
        EXPECT_EQ(host.framesPresented() - presented, c.atOnce);
        // The next frame draws it either way.
        step(0.05);
        EXPECT_EQ(host.framesPresented() - presented, c.atOnce + 1);
    }
    QObject::disconnect(counted);
    layer->removeAllAnimations();
    clock.setRefreshRate(0);
    step(1);
}

} // namespace
} // namespace vetra::test
