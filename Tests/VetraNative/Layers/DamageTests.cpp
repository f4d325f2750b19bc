// Where a layer's tree draws (`LayerRenderer::drawnRect`), which a host repaints for a frame
// that moves only that layer: it must hold every pixel the layer changes, and not much more.
#include "LayerTestSupport.h"

#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <functional>
#include <QImage>
#include <QPainter>

namespace vetra {
namespace {

using test::LayerTest;

constexpr double kScale = 2;
const QSizeF kRoot(240, 120);

LayerPtr boxLayer(const QRectF& frame, const QColor& color = QColor(200, 40, 40)) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(color);
    return l;
}

// The tree drawn at 2 pixels a point in the root's superlayer space, one point to two pixels.
QImage draw(const Layer& root, double time) {
    QImage image(int(kRoot.width() * kScale), int(kRoot.height() * kScale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(kScale);
    QPainter p(&image);
    RenderContext ctx;
    ctx.mediaTime = time;
    LayerRenderer::paint(p, root, ctx, QRectF(QPointF(), kRoot));
    return image;
}

// The pixels that differ between two pictures, as a box in points.
QRectF changed(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x]) box |= QRect(x, y, 1, 1);
    }
    return QRectF(box.x() / kScale, box.y() / kScale, box.width() / kScale, box.height() / kScale);
}

struct Scene {
    const char* name;
    // Builds the tree under `root` and gives the layer whose drawing is measured.
    std::function<LayerPtr(const LayerPtr& root)> build;
    // How far past the pixels it changes the rectangle may reach (blurs fade out to nothing
    // before their three-sigma edge, shapes round out to whole pixels).
    double slack;
};

void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

class DrawnRectTest : public LayerTest, public ::testing::WithParamInterface<Scene> {};

// Hiding the layer changes exactly what it draws: every changed pixel lies in its drawn
// rectangle, which reaches no further than the case's slack beyond them.
TEST_P(DrawnRectTest, HoldsEveryPixelTheLayerChangesAndLittleElse) {
    const Scene& scene = GetParam();
    auto root = Layer::create();
    root->setFrame(QRectF(QPointF(), kRoot));
    const LayerPtr target = scene.build(root);
    const QImage shown = draw(*root, now);
    const std::optional<QRectF> drawn = LayerRenderer::drawnRect(*target, now);
    target->setHidden(true);
    const QImage gone = draw(*root, now);
    const QRectF diff = changed(shown, gone);
    ASSERT_FALSE(diff.isEmpty()) << "the layer draws something";
    ASSERT_TRUE(drawn.has_value());
    const QRectF grid = drawn->intersected(QRectF(QPointF(), kRoot));
    EXPECT_TRUE(grid.adjusted(-0.5, -0.5, 0.5, 0.5).contains(diff))
        << "drawn " << drawn->x() << "," << drawn->y() << " " << drawn->width() << "x" << drawn->height() << ", changed "
        << diff.x() << "," << diff.y() << " " << diff.width() << "x" << diff.height();
    const double s = scene.slack;
    EXPECT_TRUE(diff.adjusted(-s, -s, s, s).contains(grid))
        << "drawn " << grid.x() << "," << grid.y() << " " << grid.width() << "x" << grid.height() << ", changed "
        << diff.x() << "," << diff.y() << " " << diff.width() << "x" << diff.height();
}

const Scene scenes[] = {
    {"a plain sublayer",
     [](const LayerPtr& root) {
         auto t = boxLayer({30, 20, 40, 25});
         root->addSublayer(t);
         return t;
     },
     1},
    {"its own shadow, moved and blurred",
     [](const LayerPtr& root) {
         auto t = boxLayer({60, 40, 40, 30});
         t->setShadowOpacity(1);
         t->setShadowRadius(4);
         t->setShadowOffset({10, -6});
         root->addSublayer(t);
         return t;
     },
     14},
    {"the shadow a parent casts of its drawing",
     [](const LayerPtr& root) {
         auto parent = Layer::create();
         parent->setFrame({20, 10, 200, 100});
         parent->setShadowColor(QColor(0, 0, 255));
         parent->setShadowOpacity(1);
         parent->setShadowRadius(3);
         parent->setShadowOffset({0, 12});
         root->addSublayer(parent);
         auto t = boxLayer({40, 20, 30, 20});
         parent->addSublayer(t);
         return t;
     },
     12},
    {"cut by a parent that clips",
     [](const LayerPtr& root) {
         auto parent = Layer::create();
         parent->setFrame({50, 30, 40, 40});
         parent->setMasksToBounds(true);
         root->addSublayer(parent);
         auto t = boxLayer({-30, -30, 200, 200});
         parent->addSublayer(t);
         return t;
     },
     1},
    {"under a turned parent with a scaled sublayer space",
     [](const LayerPtr& root) {
         auto parent = Layer::create();
         parent->setFrame({60, 20, 80, 80});
         parent->setTransform(Transform::rotation(0.5));
         parent->setSublayerTransform(Transform::scale(1.5));
         root->addSublayer(parent);
         auto t = boxLayer({50, 50, 20, 16});
         parent->addSublayer(t);
         return t;
     },
     // The box of a turned rectangle holds corners it does not fill.
     12},
    {"the mask of its owner",
     [](const LayerPtr& root) {
         auto owner = boxLayer({20, 20, 180, 80}, QColor(20, 160, 60));
         root->addSublayer(owner);
         auto mask = boxLayer({30, 10, 50, 40}, Qt::black);
         owner->setMask(mask);
         return mask;
     },
     1},
    {"a shape layer's round-capped line",
     [](const LayerPtr& root) {
         auto t = ShapeLayer::create();
         t->setFrame({40, 30, 100, 60});
         QPainterPath line;
         line.moveTo(10, 10);
         line.lineTo(90, 40);
         t->setPath(line);
         t->setFillColor(QColor());
         t->setStrokeColor(QColor(30, 30, 200));
         t->setLineWidth(8);
         t->setLineCap(LineCap::Round);
         root->addSublayer(t);
         return t;
     },
     // A round cap reaches the half width; the miter allowance is wider.
     42},
    {"with its own sublayers, one beyond its bounds",
     [](const LayerPtr& root) {
         auto t = Layer::create();
         t->setFrame({40, 40, 30, 30});
         t->addSublayer(boxLayer({0, 0, 10, 10}));
         t->addSublayer(boxLayer({90, 50, 12, 12}));
         root->addSublayer(t);
         return t;
     },
     1},
    // A stage as large as the window that only holds a small face: a fade of the stage
    // repaints the face, not the window.
    {"a holder as large as the root around a small face",
     [](const LayerPtr& root) {
         auto t = Layer::create();
         t->setFrame(QRectF(QPointF(), kRoot));
         t->addSublayer(boxLayer({100, 50, 20, 14}));
         root->addSublayer(t);
         return t;
     },
     1},
    {"a holder whose sublayer casts a shadow",
     [](const LayerPtr& root) {
         auto t = Layer::create();
         t->setFrame(QRectF(QPointF(), kRoot));
         auto box = boxLayer({100, 40, 30, 24});
         box->setShadowOpacity(1);
         box->setShadowRadius(4);
         box->setShadowOffset({10, -6});
         t->addSublayer(box);
         root->addSublayer(t);
         return t;
     },
     14},
    {"a holder beside a large sublayer faded out",
     [](const LayerPtr& root) {
         auto t = Layer::create();
         t->setFrame({20, 20, 60, 40});
         t->addSublayer(boxLayer({0, 0, 20, 20}));
         auto faded = boxLayer({0, 0, 200, 90});
         faded->setOpacity(0);
         t->addSublayer(faded);
         root->addSublayer(t);
         return t;
     },
     1},
    {"a holder that clips a sublayer larger than itself",
     [](const LayerPtr& root) {
         auto t = Layer::create();
         t->setFrame({50, 30, 40, 40});
         t->setMasksToBounds(true);
         t->addSublayer(boxLayer({-30, -30, 200, 200}));
         root->addSublayer(t);
         return t;
     },
     1},
};

INSTANTIATE_TEST_SUITE_P(Scenes, DrawnRectTest, ::testing::ValuesIn(scenes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST_F(LayerTest, NothingIsDrawnUnderAHiddenOrClearLayerAndABigTreeIsNotMeasured) {
    auto root = Layer::create();
    root->setFrame(QRectF(QPointF(), kRoot));
    auto parent = Layer::create();
    parent->setFrame({10, 10, 100, 100});
    root->addSublayer(parent);
    auto t = boxLayer({10, 10, 20, 20});
    parent->addSublayer(t);
    ASSERT_TRUE(LayerRenderer::drawnRect(*t, now).has_value());
    EXPECT_FALSE(LayerRenderer::drawnRect(*t, now)->isEmpty());

    parent->setHidden(true);
    ASSERT_TRUE(LayerRenderer::drawnRect(*t, now).has_value());
    EXPECT_TRUE(LayerRenderer::drawnRect(*t, now)->isEmpty());
    parent->setHidden(false);
    parent->setOpacity(0);
    EXPECT_TRUE(LayerRenderer::drawnRect(*t, now)->isEmpty());
    parent->setOpacity(1);

    // A subtree of more layers than the budget is left to a whole repaint.
    for (int i = 0; i < 10; ++i)
        t->addSublayer(boxLayer({0, 0, 2, 2}));
    EXPECT_TRUE(LayerRenderer::drawnRect(*t, now, 64).has_value());
    EXPECT_FALSE(LayerRenderer::drawnRect(*t, now, 8).has_value());
}

} // namespace
} // namespace vetra
