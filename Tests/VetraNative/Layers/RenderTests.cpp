// Small trees rendered to pictures and checked at a few pixels, a pill morphing between
// two sizes frame by frame, and the blur.
#include "LayerTestSupport.h"
#include "Support/PooledThreads.h"

#include "VetraNative/Layers/ColorFilters.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Layers/PathBuilder.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Layers/TextLayer.h"

#include <array>
#include <cmath>
#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QSemaphore>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QThread>

namespace vetra::test {
namespace {

constexpr double kScale = 2;

class RenderTest : public LayerTest {
protected:
    LayerPtr root = Layer::create();

    void SetUp() override {
        LayerTest::SetUp();
        root->setFrame({0, 0, 40, 40});
    }
    LayerPtr child(const QRectF& frame, QColor background = QColor()) {
        auto l = Layer::create();
        l->setFrame(frame);
        l->setBackgroundColor(background);
        root->addSublayer(l);
        return l;
    }
    QImage render(bool yUp = true) {
        RenderContext ctx;
        ctx.mediaTime = now;
        ctx.yUp = yUp;
        return LayerRenderer::renderImage(*root, root->bounds(), kScale, ctx);
    }
    // The pixel at a point measured from the picture's visual top-left, in points.
    static QColor at(const QImage& image, double x, double y) {
        return QColor::fromRgba(image.pixel(int(x * kScale), int(y * kScale)));
    }
    // Two layers without a size of their own that draw the square (10, 10, 20, 20): a shape
    // layer given only a path, and an empty layer whose sublayer draws it.
    static std::array<LayerPtr, 2> drawingOutsideTheirBounds() {
        QPainterPath square;
        square.addRect(10, 10, 20, 20);
        auto shape = ShapeLayer::create();
        shape->setPath(square);
        auto holder = Layer::create();
        auto inner = Layer::create();
        inner->setFrame({10, 10, 20, 20});
        inner->setBackgroundColor(Qt::black);
        holder->addSublayer(inner);
        return {shape, holder};
    }
};

bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

TEST_F(RenderTest, CornerRadiusRoundsOnlyTheChosenCorners) {
    auto pill = child({0, 0, 40, 40}, Qt::red);
    pill->setCornerRadius(12);
    QImage img = render();
    EXPECT_EQ(img.size(), QSize(80, 80));
    EXPECT_EQ(at(img, 0.5, 0.5).alpha(), 0);
    EXPECT_EQ(at(img, 39.5, 39.5).alpha(), 0);
    EXPECT_TRUE(near(at(img, 20, 20), Qt::red));
    EXPECT_TRUE(near(at(img, 0.5, 20), Qt::red));

    // In y-up geometry the min-y corners are the bottom ones on screen.
    pill->setMaskedCorners(Corners(Corner::MinXMinY) | Corner::MaxXMinY);
    img = render();
    EXPECT_TRUE(near(at(img, 0.5, 0.5), Qt::red));
    EXPECT_TRUE(near(at(img, 39.5, 0.5), Qt::red));
    EXPECT_EQ(at(img, 0.5, 39.5).alpha(), 0);
    EXPECT_EQ(at(img, 39.5, 39.5).alpha(), 0);
}

TEST(RoundedRectTest, ContinuousCornersBendEarlierAndStayCapsulesWhenTight) {
    const QRectF box(0, 0, 100, 100);
    const QPainterPath circular = LayerRenderer::roundedRect(box, 20);
    const QPainterPath continuous = LayerRenderer::roundedRect(box, 20, allCorners(), true);
    // Just past the radius the circular corner has straightened out; the continuous one
    // is still bending away (it starts 1.53 radii from the corner).
    EXPECT_TRUE(circular.contains(QPointF(20.5, 0.1)));
    EXPECT_FALSE(continuous.contains(QPointF(20.5, 0.1)));
    EXPECT_TRUE(continuous.contains(QPointF(32, 0.1)));
    EXPECT_TRUE(continuous.contains(QPointF(50, 0.3)));
    // Both leave the very corner out and keep the centre.
    EXPECT_FALSE(continuous.contains(QPointF(2, 2)));
    EXPECT_TRUE(continuous.contains(QPointF(50, 50)));
    // Where a continuous corner has no room it is a plain arc: a capsule stays a capsule.
    const QRectF pill(0, 0, 200, 40);
    const QPainterPath a = LayerRenderer::roundedRect(pill, 20, allCorners(), true);
    const QPainterPath b = LayerRenderer::roundedRect(pill, 20);
    for (double x : {1.0, 3.0, 6.0, 10.0}) {
        for (double y : {1.0, 5.0, 10.0, 20.0})
            EXPECT_EQ(a.contains(QPointF(x, y)), b.contains(QPointF(x, y)));
    }
    // Every radius gives the same elements, so two outlines can be blended.
    EXPECT_EQ(LayerRenderer::roundedRect(box, 5, allCorners(), true).elementCount(),
              continuous.elementCount());
}

TEST(RoundedRectTest, SquareCornersKeepTheElementsOfRoundOnes) {
    const QRectF box(0, 0, 100, 40);
    const Corners bottom = Corners(Corner::MinXMinY) | Corner::MaxXMinY;
    for (bool continuous : {false, true}) {
        const int round = LayerRenderer::roundedRect(box, 10, allCorners(), continuous).elementCount();
        for (auto [radius, corners] : {std::pair{0.0, allCorners()}, std::pair{10.0, bottom},
                                       std::pair{10.0, Corners()}, std::pair{0.0, Corners()}})
            EXPECT_EQ(LayerRenderer::roundedRect(box, radius, corners, continuous).elementCount(), round)
                << radius << " " << int(corners) << " " << continuous;
    }
}

TEST_F(RenderTest, PathOfAShapeGrowingFromNothingBlends) {
    // A neck that is a point in one frame and a bulge in the next, as between two goo frames.
    auto recipe = [](double n) {
        return PathBuilder()
            .moveTo({0, 0})
            .lineTo({30, 0})
            .lineTo({30, 10})
            .lineTo({20 + n, 10})
            .cubicTo({20 + n, 10 + 2 * n}, {20 - n, 10 + 2 * n}, {20 - n, 10})
            .lineTo({20 - n, 10}) // a step that is empty in every frame
            .lineTo({0, 10})
            .closeSubpath()
            .path();
    };
    const QPainterPath thin = recipe(0), fat = recipe(4);
    ASSERT_EQ(thin.elementCount(), fat.elementCount());
    auto shape = ShapeLayer::create();
    KeyframeAnimation goo("path");
    goo.values = {thin, fat};
    goo.duration = 1;
    shape->addAnimation(goo, "goo");
    step(0.25);
    const auto shown = std::get<QPainterPath>(shape->presentationValue("path"));
    ASSERT_EQ(shown.elementCount(), fat.elementCount());
    EXPECT_EQ(QPointF(shown.elementAt(4)), QPointF(21, 12));
    EXPECT_EQ(QPointF(shown.elementAt(6)), QPointF(19, 10));
}

TEST_F(RenderTest, MaskKeepsOnlyWhatItCovers) {
    auto layer = child({0, 0, 40, 40}, Qt::blue);
    auto mask = Layer::create();
    mask->setFrame({0, 0, 20, 40});
    mask->setBackgroundColor(Qt::black);
    layer->setMask(mask);
    QImage img = render();
    EXPECT_TRUE(near(at(img, 10, 20), Qt::blue));
    EXPECT_EQ(at(img, 30, 20).alpha(), 0);

    mask->setOpacity(0.5); // a half-transparent mask lets half through
    img = render();
    EXPECT_NEAR(at(img, 10, 20).alpha(), 128, 3);
}

TEST_F(RenderTest, MaskDrawingOutsideItsBoundsStillMasks) {
    // A mask need not have a size of its own: a shape layer given only a path, or an
    // empty layer whose sublayers draw the shape.
    auto layer = child({0, 0, 40, 40}, Qt::blue);
    for (const LayerPtr& mask : drawingOutsideTheirBounds()) {
        layer->setMask(mask);
        const QImage img = render();
        EXPECT_TRUE(near(at(img, 20, 20), Qt::blue))
            << (dynamic_cast<ShapeLayer*>(mask.get()) ? "path" : "sublayers");
        EXPECT_EQ(at(img, 5, 5).alpha(), 0);
        EXPECT_EQ(at(img, 35, 35).alpha(), 0);
    }
}

TEST_F(RenderTest, MasksToBoundsClipsSublayersToRoundedCorners) {
    auto disc = child({0, 0, 40, 40});
    disc->setCornerRadius(20);
    disc->setMasksToBounds(true);
    auto fill = Layer::create();
    fill->setFrame({-10, -10, 60, 60});
    fill->setBackgroundColor(Qt::green);
    disc->addSublayer(fill);
    const QImage img = render();
    EXPECT_TRUE(near(at(img, 20, 20), Qt::green));
    EXPECT_EQ(at(img, 2, 2).alpha(), 0);
    EXPECT_EQ(at(img, 38, 38).alpha(), 0);
}

TEST_F(RenderTest, ContentsRectPicksPartOfTheImage) {
    QImage sheet(2, 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setPixel(0, 0, qRgb(255, 0, 0));   // top-left red
    sheet.setPixel(1, 0, qRgb(0, 255, 0));   // top-right green
    sheet.setPixel(0, 1, qRgb(0, 0, 255));   // bottom-left blue
    sheet.setPixel(1, 1, qRgb(255, 255, 0)); // bottom-right yellow
    auto cell = child({0, 0, 40, 40});
    cell->setContents(sheet);
    cell->setSmoothMagnification(false);
    const struct {
        QRectF rect;
        bool yUp;
        QColor expected;
    } cases[] = {
        // y-up: the unit rectangle's y runs up from the bottom of the image.
        {{0.5, 0, 0.5, 0.5}, true, QColor(255, 255, 0)},
        {{0, 0.5, 0.5, 0.5}, true, Qt::red},
        {{0.5, 0, 0.5, 0.5}, false, Qt::green},
        {{0, 0.5, 0.5, 0.5}, false, Qt::blue},
    };
    for (const auto& c : cases) {
        cell->setContentsRect(c.rect);
        const QImage img = render(c.yUp);
        EXPECT_TRUE(near(at(img, 5, 5), c.expected)) << c.rect.x() << "," << c.rect.y() << " up=" << c.yUp;
        EXPECT_TRUE(near(at(img, 35, 35), c.expected));
    }
    // A discrete keyframe run through the frames shows each in turn.
    KeyframeAnimation frames("contentsRect");
    frames.values = {QRectF(0, 0.5, 0.5, 0.5), QRectF(0.5, 0.5, 0.5, 0.5)};
    frames.calculationMode = CalculationMode::Discrete;
    frames.duration = 0.2;
    cell->addAnimation(frames, "frames");
    step(0.15);
    EXPECT_TRUE(near(at(render(), 20, 20), Qt::green));
}

TEST_F(RenderTest, ContentsRectPastTheImageKeepsItsScaleAndExtendsTheEdges) {
    // Four pixels in a row (or a column): red, green, blue, yellow.
    const QColor strip[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QImage row(4, 1, QImage::Format_ARGB32_Premultiplied), column(1, 4, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 4; ++i) {
        row.setPixel(i, 0, strip[i].rgba());
        column.setPixel(0, i, strip[i].rgba());
    }
    auto cell = child({0, 0, 40, 40});
    cell->setSmoothMagnification(false);
    const struct {
        bool vertical;
        QRectF rect;
        bool yUp;
        std::array<QColor, 4> expected; // along the strip, at 5, 15, 25 and 35 points
    } cases[] = {
        {false, {0.25, 0, 0.5, 1}, true, {Qt::green, Qt::green, Qt::blue, Qt::blue}},
        {false, {0.5, 0, 1, 1}, true, {Qt::blue, Qt::yellow, Qt::yellow, Qt::yellow}},
        {false, {-0.5, 0, 1, 1}, true, {Qt::red, Qt::red, Qt::red, Qt::green}},
        {true, {0, 0.5, 1, 1}, false, {Qt::blue, Qt::yellow, Qt::yellow, Qt::yellow}},
        // y-up: the rectangle reaches past the image's visual top.
        {true, {0, 0.5, 1, 1}, true, {Qt::red, Qt::red, Qt::red, Qt::green}},
    };
    for (const auto& c : cases) {
        cell->setContents(c.vertical ? column : row);
        cell->setContentsRect(c.rect);
        const QImage img = render(c.yUp);
        for (int i = 0; i < 4; ++i) {
            const double along = 5 + 10 * i;
            const QColor got = c.vertical ? at(img, 20, along) : at(img, along, 20);
            EXPECT_TRUE(near(got, c.expected[size_t(i)]))
                << c.rect.x() << "," << c.rect.y() << " up=" << c.yUp << " at " << along << ": "
                << got.name().toStdString();
        }
    }
}

TEST_F(RenderTest, FadeTransitionMixesTheOldAndNewLook) {
    QImage red(4, 4, QImage::Format_ARGB32_Premultiplied), blue(4, 4, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    auto mascot = child({0, 0, 40, 40});
    mascot->setContents(red);
    FadeTransition blend(1.0);
    mascot->addAnimation(blend, "blend");
    mascot->setContents(blue);
    step(0.25);
    QColor c = at(render(), 20, 20);
    EXPECT_NEAR(c.red(), 191, 3);
    EXPECT_NEAR(c.blue(), 64, 3);
    EXPECT_EQ(c.alpha(), 255) << "two opaque looks stay opaque through the fade";
    step(1);
    EXPECT_TRUE(near(at(render(), 20, 20), Qt::blue));
    EXPECT_FALSE(mascot->hasAnimations());
}

TEST_F(RenderTest, FadeTransitionOfAShapeGivenOnlyAPath) {
    QPainterPath square;
    square.addRect(10, 10, 20, 20);
    auto shape = ShapeLayer::create();
    shape->setPath(square);
    shape->setFillColor(Qt::red);
    root->addSublayer(shape);
    shape->addAnimation(FadeTransition(1.0), "blend");
    shape->setFillColor(Qt::blue);
    step(0.25);
    const QColor c = at(render(), 20, 20);
    EXPECT_NEAR(c.red(), 191, 3);
    EXPECT_NEAR(c.blue(), 64, 3);
    EXPECT_EQ(c.alpha(), 255);
}

TEST_F(RenderTest, WholeTreeFadeFadesSublayersThatChangeGoOrArrive) {
    // A card whose rows are replaced while it fades, drawn through a transformed holder.
    auto card = child({5, 0, 30, 40});
    auto oldRow = Layer::create();
    oldRow->setFrame({0, 0, 30, 10});
    oldRow->setBackgroundColor(Qt::red);
    card->addSublayer(oldRow);
    auto stays = Layer::create();
    stays->setFrame({0, 30, 30, 10});
    stays->setBackgroundColor(Qt::green);
    card->addSublayer(stays);
    card->addAnimation(FadeTransition(1.0, true), "swap");
    oldRow->removeFromSuperlayer();
    auto newRow = Layer::create();
    newRow->setFrame({0, 15, 30, 10});
    newRow->setBackgroundColor(Qt::blue);
    card->addSublayer(newRow);
    step(0.25);
    const QImage img = render(); // y up: layer y 0...10 is the picture's bottom rows
    // (premultiplied pixels)
    EXPECT_TRUE(near(at(img, 20, 35), QColor(191, 0, 0, 191), 4)) << "the old row fades out";
    EXPECT_TRUE(near(at(img, 20, 20), QColor(0, 0, 64, 64), 4)) << "the new row fades in";
    EXPECT_TRUE(near(at(img, 20, 5), Qt::green, 2)) << "what stays stays whole";
    step(1);
    const QImage done = render();
    EXPECT_EQ(at(done, 20, 35).alpha(), 0);
    EXPECT_TRUE(near(at(done, 20, 20), Qt::blue, 2));
}

TEST_F(RenderTest, GravityFitsTheImage) {
    QImage wide(20, 10, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    auto icon = child({0, 0, 40, 40});
    icon->setContents(wide);
    icon->setContentsGravity(ContentsGravity::ResizeAspect);
    QImage img = render();
    EXPECT_EQ(at(img, 20, 5).alpha(), 0);
    EXPECT_TRUE(near(at(img, 20, 20), Qt::red));
    icon->setContentsGravity(ContentsGravity::Top);
    icon->setContentsScale(2); // 10 x 5 points
    img = render();
    EXPECT_TRUE(near(at(img, 20, 2), Qt::red));
    EXPECT_EQ(at(img, 20, 8).alpha(), 0);
    EXPECT_EQ(at(img, 12, 2).alpha(), 0);
}

TEST_F(RenderTest, StrokeEndTrimsTheStroke) {
    auto line = ShapeLayer::create();
    line->setFrame({0, 0, 40, 40});
    QPainterPath path;
    path.moveTo(0, 20);
    path.lineTo(40, 20);
    line->setPath(path);
    line->setFillColor(QColor());
    line->setStrokeColor(Qt::white);
    line->setLineWidth(6);
    line->setStrokeEnd(0.5);
    root->addSublayer(line);
    QImage img = render();
    EXPECT_TRUE(near(at(img, 10, 20), Qt::white));
    EXPECT_EQ(at(img, 30, 20).alpha(), 0);

    line->setStrokeEnd(1);
    BasicAnimation fill("strokeEnd", 0.0, 1.0, 1.0);
    line->addAnimation(fill, "fill");
    step(0.75);
    img = render();
    EXPECT_TRUE(near(at(img, 25, 20), Qt::white));
    EXPECT_EQ(at(img, 35, 20).alpha(), 0);
}

TEST_F(RenderTest, ShadowFallsByItsOffsetAndSpreadsByItsRadius) {
    auto box = child({15, 15, 10, 10}, Qt::black);
    box->setShadowColor(Qt::red);
    box->setShadowOpacity(1);
    box->setShadowRadius(1);
    box->setShadowOffset({0, -8}); // y-up: downwards on screen
    QImage img = render();
    EXPECT_GT(at(img, 20, 31).alpha(), 200);
    EXPECT_GT(at(img, 20, 31).red(), 200);
    EXPECT_EQ(at(img, 20, 9).alpha(), 0);
    EXPECT_TRUE(near(at(img, 20, 20), Qt::black)); // the layer sits over its shadow

    img = render(false); // y-down: the same offset casts upwards
    EXPECT_GT(at(img, 20, 9).alpha(), 200);
    EXPECT_EQ(at(img, 20, 31).alpha(), 0);

    // A shadow path casts a shadow of its own shape, without any background.
    box->setBackgroundColor(QColor());
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 10, 10));
    box->setShadowPath(disc);
    box->setShadowOffset({0, 0});
    img = render();
    EXPECT_GT(at(img, 20, 20).alpha(), 200);
    EXPECT_LT(at(img, 15.6, 15.6).alpha(), 100);
}

TEST_F(RenderTest, ShadowOfWhatLiesOutsideTheBounds) {
    // A shape given only a path, and a layer without a size whose sublayer draws: both
    // cast the shadow of what they draw.
    for (const LayerPtr& caster : drawingOutsideTheirBounds()) {
        caster->setShadowColor(Qt::red);
        caster->setShadowOpacity(1);
        caster->setShadowRadius(0);
        caster->setShadowOffset({6, 0});
        root->addSublayer(caster);
        const QImage img = render();
        EXPECT_TRUE(near(at(img, 33, 20), Qt::red))
            << (dynamic_cast<ShapeLayer*>(caster.get()) ? "path" : "sublayers");
        EXPECT_TRUE(near(at(img, 20, 20), Qt::black));
        caster->removeFromSuperlayer();
    }
}

TEST_F(RenderTest, PathShadowFollowsChangesBetweenFrames) {
    root->setFrame({0, 0, 80, 40});
    auto glow = child({0, 0, 80, 40});
    glow->setShadowColor(Qt::green);
    glow->setShadowOpacity(1);
    glow->setShadowRadius(6); // wide enough to be blurred at a reduced size
    glow->setShadowOffset({0, 0});
    QPainterPath left, right;
    left.addRect(10, 10, 20, 20);
    right.addRect(50, 10, 20, 20);
    glow->setShadowPath(left);
    const int full = at(render(), 20, 20).alpha();
    EXPECT_GT(full, 150);
    EXPECT_EQ(at(render(), 60, 20).alpha(), 0);
    // Breathing: only the opacity changes.
    glow->setShadowOpacity(0.5);
    EXPECT_NEAR(at(render(), 20, 20).alpha(), full / 2, 3);
    // A new outline casts a new shadow.
    glow->setShadowPath(right);
    const QImage img = render();
    EXPECT_EQ(at(img, 20, 20).alpha(), 0);
    EXPECT_NEAR(at(img, 60, 20).alpha(), full / 2, 3);
    // The blur spreads past the outline and fades out.
    EXPECT_GT(at(img, 72, 20).alpha(), 10);
    EXPECT_LT(at(img, 72, 20).alpha(), full / 2);
}

TEST_F(RenderTest, GradientRunsFromStartToEnd) {
    auto g = GradientLayer::create();
    g->setFrame({0, 0, 40, 40});
    g->setColors({Qt::red, Qt::blue});
    root->addSublayer(g);
    const QImage img = render(); // default (0.5, 0) to (0.5, 1): bottom to top in y-up
    EXPECT_GT(at(img, 20, 39).red(), 230);
    EXPECT_GT(at(img, 20, 1).blue(), 230);
    g->setLocations({0.5, 1.0});
    EXPECT_TRUE(near(at(render(), 20, 30), Qt::red));
}

TEST_F(RenderTest, OpacityHiddenAndSublayerTransform) {
    auto a = child({0, 0, 20, 20}, Qt::white);
    a->setOpacity(0.5);
    auto b = child({20, 20, 20, 20}, Qt::white);
    b->setHidden(true);
    QImage img = render();
    EXPECT_NEAR(at(img, 10, 30).alpha(), 128, 2); // y-up: the bottom-left square
    EXPECT_EQ(at(img, 30, 10).alpha(), 0);

    b->setHidden(false);
    root->setSublayerTransform(Transform::scale(0.5)); // about the root's centre
    img = render();
    EXPECT_EQ(at(img, 5, 35).alpha(), 0);
    EXPECT_NEAR(at(img, 15, 25).alpha(), 128, 2);
    EXPECT_EQ(at(img, 25, 15).alpha(), 255);
}

// Drawn a small part at a time, as a repaint of a few changed pixels draws it, a tree comes
// out pixel for pixel as drawn whole: the labels and shapes a part's clip passes over leave
// nothing out where it shows. The table holds what reaches past its bounds or its path: a
// turned label, a wide mitred stroke, a square cap, and shapes inside a rounded clip.
TEST_F(RenderTest, ATreeDrawnPartByPartIsTheTreeDrawnWhole) {
    root->setFrame({0, 0, 120, 60});
    QFont f;
    f.setPixelSize(11);
    const auto label = [&](const QRectF& frame, const QString& words, double turn) {
        auto text = TextLayer::create();
        text->setFrame(frame);
        text->setFont(f);
        text->setForegroundColor(Qt::white);
        text->setString(words);
        if (turn != 0) text->setTransform(Transform::rotation(turn));
        return text;
    };
    root->addSublayer(label({4, 3, 60, 14}, QStringLiteral("Wide words wrap"), 0));
    root->addSublayer(label({60, 30, 50, 14}, QStringLiteral("Turned"), 0.6));
    const auto stroke = [&](const QList<QPointF>& points, const QColor& colour, double width) {
        QPainterPath path;
        path.moveTo(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        auto shape = ShapeLayer::create();
        shape->setPath(path);
        shape->setStrokeColor(colour);
        shape->setLineWidth(width);
        root->addSublayer(shape);
        return shape;
    };
    auto spike = stroke({{70, 4}, {110, 12}, {72, 16}}, QColor(255, 180, 0), 5);
    spike->setLineJoin(LineJoin::Miter);
    spike->setMiterLimit(8);
    stroke({{8, 50}, {40, 50}}, QColor(0, 200, 255), 7)->setLineCap(LineCap::Square);
    auto card = Layer::create();
    card->setFrame({44, 22, 30, 34});
    card->setBackgroundColor(QColor(40, 40, 60));
    card->setCornerRadius(9);
    card->setMasksToBounds(true);
    root->addSublayer(card);
    QPainterPath disc;
    disc.addEllipse(QRectF(-6, 18, 26, 26));
    auto inside = ShapeLayer::create();
    inside->setPath(disc);
    inside->setFillColor(QColor(220, 60, 90));
    card->addSublayer(inside);
    card->addSublayer(label({2, 2, 40, 14}, QStringLiteral("Clip"), 0));

    RenderContext ctx;
    ctx.mediaTime = now;
    const QRectF area = root->bounds();
    const auto picture = [&](const std::optional<QRectF>& part) {
        QImage image(int(area.width() * kScale), int(area.height() * kScale), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
        image.fill(Qt::transparent);
        QPainter p(&image);
        if (part) p.setClipRect(*part);
        LayerRenderer::paint(p, *root, ctx, area);
        return image;
    };
    const QImage whole = picture(std::nullopt);
    // Drawn whole, the shapes given only a path show: the spike along its path, the capped
    // line past the path's end.
    EXPECT_GT(at(whole, 90, 8).alpha(), 128);
    EXPECT_GT(at(whole, 6.5, 50).alpha(), 128);
    // Parts of a few pixels each, never lined up with the layers' edges.
    QImage pieced(whole.size(), whole.format());
    pieced.setDevicePixelRatio(kScale);
    pieced.fill(Qt::transparent);
    for (double y = 0; y < area.height(); y += 7)
        for (double x = 0; x < area.width(); x += 9) {
            const QRect cell(int(x * kScale), int(y * kScale), int(9 * kScale), int(7 * kScale));
            const QImage part = picture(QRectF(x, y, 9, 7));
            const QRect inside = cell.intersected(pieced.rect());
            for (int py = inside.top(); py <= inside.bottom(); ++py)
                for (int px = inside.left(); px <= inside.right(); ++px)
                    pieced.setPixel(px, py, part.pixel(px, py));
        }
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (!near(QColor::fromRgba(whole.pixel(x, y)), QColor::fromRgba(pieced.pixel(x, y)), 2)) ++differ;
    EXPECT_EQ(differ, 0);
    // The tree draws something in most parts, so a part left out would show.
    int inked = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (qAlpha(whole.pixel(x, y)) > 0) ++inked;
    EXPECT_GT(inked, whole.width() * whole.height() / 8);
}

TEST_F(RenderTest, TextDrawsFromTheTopAndTruncates) {
    auto text = TextLayer::create();
    text->setFrame({0, 0, 40, 40});
    QFont f;
    f.setPixelSize(12);
    text->setFont(f);
    text->setForegroundColor(Qt::white);
    text->setString("Wide words wrap");
    text->setTruncation(TextLayer::Truncation::End);
    root->addSublayer(text);
    QImage img = render();
    int topInk = 0, bottomInk = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) > 128) (y < img.height() / 2 ? topInk : bottomInk)++;
        }
    }
    EXPECT_GT(topInk, 20);
    EXPECT_EQ(bottomInk, 0);
    // Cut at the end with "…": drawn exactly like the shortened text itself, and unlike
    // the text cut off at the bounds.
    {
        auto plain = TextLayer::create();
        plain->setFrame({0, 0, 40, 40});
        plain->setFont(f);
        plain->setForegroundColor(Qt::white);
        const QString cut = QFontMetricsF(f).elidedText("Wide words wrap", Qt::ElideRight, 40);
        ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
        plain->setString(cut);
        text->setHidden(true);
        root->addSublayer(plain);
        const QImage elided = render();
        plain->setString("Wide words wrap");
        const QImage clipped = render();
        plain->removeFromSuperlayer();
        text->setHidden(false);
        EXPECT_EQ(img, elided);
        EXPECT_NE(img, clipped);
    }
    // A new colour or text shows on the next frame.
    auto inkColour = [&](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) return QColor::fromRgba(image.pixel(x, y));
        return QColor();
    };
    EXPECT_EQ(inkColour(img), QColor(Qt::white));
    text->setForegroundColor(Qt::red);
    EXPECT_EQ(inkColour(render()), QColor(Qt::red));
    const QImage before = render();
    text->setString("ii");
    EXPECT_NE(render(), before);
    EXPECT_GT(text->preferredSize().width(), 0);
    text->setString("Wide words wrap");
    EXPECT_GT(text->preferredSize().width(), 40);
    text->setWrapped(true);
    EXPECT_GT(text->preferredSize(40).height(), text->preferredSize().height());
}

// The columns and rows holding ink in a picture, in points.
struct Ink {
    double left = 1e9, right = -1, top = 1e9, bottom = -1;
};
Ink inkOf(const QImage& img) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) < 100) continue;
            ink.left = std::min(ink.left, x / kScale);
            ink.right = std::max(ink.right, (x + 1) / kScale);
            ink.top = std::min(ink.top, y / kScale);
            ink.bottom = std::max(ink.bottom, (y + 1) / kScale);
        }
    }
    return ink;
}

TEST_F(RenderTest, TextKerningLineHeightAndTabularDigits) {
    root->setFrame({0, 0, 120, 80});
    auto text = TextLayer::create();
    text->setFrame({0, 0, 120, 80});
    QFont f;
    f.setPixelSize(12);
    text->setFont(f);
    text->setString("iiii");
    root->addSublayer(text);

    // Kerning: three points after each of four letters.
    const Ink tight = inkOf(render());
    const double tightWidth = text->preferredSize().width();
    text->setKerning(3);
    const Ink loose = inkOf(render());
    EXPECT_NEAR(text->preferredSize().width(), tightWidth + 12, 0.5);
    EXPECT_NEAR(loose.right - tight.right, 9, 1);

    // A fixed line height sets lines that far apart, and centres a single line in it.
    text->setKerning(0);
    text->setString("Wide words wrap here");
    text->setFrame({0, 0, 40, 80});
    text->setWrapped(true);
    text->setLineHeight(30);
    const QSizeF wrapped = text->preferredSize(40);
    EXPECT_DOUBLE_EQ(std::fmod(wrapped.height(), 30.0), 0);
    EXPECT_GE(wrapped.height(), 60);
    const Ink lines = inkOf(render());
    EXPECT_GT(lines.bottom - lines.top, 40) << "the second line sits a line height lower";
    text->setWrapped(false);
    text->setString("x");
    const Ink single = inkOf(render());
    const double inkMiddle = (single.top + single.bottom) / 2;
    EXPECT_NEAR(inkMiddle, 15, 3);
    EXPECT_GT(single.top, 8) << "not at the top of the line box";

    // Tabular digits: every digit in a cell of the widest one. Needs a font whose own
    // digits differ in width.
    QFont proportional;
    QChar narrow, wide;
    for (const QString& family : QFontDatabase::families()) {
        QFont candidate(family);
        candidate.setPixelSize(20);
        const QFontMetricsF fm(candidate);
        QChar lo('0'), hi('0');
        for (char c = '0'; c <= '9'; ++c) {
            if (fm.horizontalAdvance(QLatin1Char(c)) < fm.horizontalAdvance(lo)) lo = QLatin1Char(c);
            if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(hi)) hi = QLatin1Char(c);
        }
        if (fm.horizontalAdvance(hi) - fm.horizontalAdvance(lo) > 1) {
            proportional = candidate;
            narrow = lo;
            wide = hi;
            break;
        }
    }
    if (proportional.family().isEmpty()) GTEST_SKIP() << "no font with proportional digits";
    text->setLineHeight(0);
    text->setFont(proportional);
    text->setString(QString(4, narrow));
    text->setTabularDigits(true);
    const double narrowRow = text->preferredSize().width();
    const Ink narrowInk = inkOf(render());
    text->setString(QString(4, wide));
    EXPECT_NEAR(text->preferredSize().width(), narrowRow, 1e-9);
    const Ink wideInk = inkOf(render());
    // Narrow digits sit centred in their cells: their ink spans about the same middle.
    EXPECT_NEAR((narrowInk.left + narrowInk.right) / 2, (wideInk.left + wideInk.right) / 2, 1.5);
    text->setTabularDigits(false);
    text->setString(QString(4, narrow));
    EXPECT_LT(text->preferredSize().width(), narrowRow - 2);
}

// ---------------------------------------------------------------- the pill morph

TEST_F(RenderTest, PillMorphsBetweenTwoSizesFrameByFrame) {
    root->setFrame({0, 0, 240, 60});
    // Hangs from the top edge like the notch pill: anchored at its top centre, only the
    // bottom corners rounded (y-up: those are the min-y corners).
    auto pill = child({70, 36, 100, 24}, Qt::black);
    pill->setAnchorPoint({0.5, 1});
    pill->setPosition({120, 60});
    pill->setCornerRadius(12);
    pill->setMaskedCorners(Corners(Corner::MinXMinY) | Corner::MaxXMinY);

    const QRectF from(0, 0, 100, 24), to(0, 0, 200, 40);
    SpringAnimation grow("bounds", from, to, 1, 300, 22);
    SpringAnimation round("cornerRadius", 12.0, 20.0, 1, 300, 22);
    pill->addAnimation(grow, "bounds");
    pill->addAnimation(round, "cornerRadius");
    pill->setBounds(to);
    pill->setCornerRadius(20);

    const double settle = grow.settlingDuration();
    std::vector<double> widths;
    for (double t = 0; t <= settle + 0.05; t += 1.0 / 60) {
        if (t > 0) step(1.0 / 60);
        const auto p = pill->presentation();
        const QImage img = render();
        // Opaque run across the row just under the top edge, and down the middle column.
        int across = 0, down = 0;
        const int row = int(1 * kScale);
        for (int x = 0; x < img.width(); ++x)
            across += qAlpha(img.pixel(x, row)) > 128;
        for (int y = 0; y < img.height(); ++y)
            down += qAlpha(img.pixel(img.width() / 2, y)) > 128;
        ASSERT_NEAR(across, p.bounds.width() * kScale, 2.0) << "t=" << t;
        ASSERT_NEAR(down, p.bounds.height() * kScale, 2.0) << "t=" << t;
        // Centred under the anchor.
        const int left = (img.width() - across) / 2;
        EXPECT_GT(qAlpha(img.pixel(left + 1, row)), 128) << "t=" << t;
        // Square top corners, round bottom ones.
        const int bottom = int(std::round(p.bounds.height() * kScale)) - 1;
        EXPECT_GT(qAlpha(img.pixel(left + 1, 0)), 128) << "t=" << t;
        EXPECT_LT(qAlpha(img.pixel(left + 1, bottom)), 64) << "t=" << t;
        widths.push_back(p.bounds.width());
    }
    EXPECT_NEAR(widths.front(), 100, 1e-9);
    EXPECT_NEAR(widths.back(), 200, 1e-9);
    // The spring overshoots a little and comes back.
    const double peak = *std::max_element(widths.begin(), widths.end());
    EXPECT_GT(peak, 200.5);
    EXPECT_LT(peak, 215);
    EXPECT_FALSE(pill->hasAnimations());
}

// ---------------------------------------------------------------- host

TEST_F(RenderTest, HostPaintsUnflippedOnTransparency) {
    LayerHost host;
    host.resize(40, 40);
    auto strip = child({0, 0, 40, 10}, Qt::white);
    host.setRootLayer(root);
    QImage img = host.renderToImage(2);
    EXPECT_EQ(img.size(), QSize(80, 80));
    EXPECT_TRUE(near(at(img, 20, 35), Qt::white));
    EXPECT_EQ(at(img, 20, 5).alpha(), 0);
    host.setFlipped(true);
    img = host.renderToImage(2);
    EXPECT_TRUE(near(at(img, 20, 5), Qt::white));

    // Painting through the widget itself (device pixel ratio of the backing store).
    QImage grabbed = host.grab().toImage();
    EXPECT_TRUE(near(QColor::fromRgba(grabbed.pixel(int(20 * grabbed.devicePixelRatio()),
                                                    int(5 * grabbed.devicePixelRatio()))),
                     Qt::white));
}

namespace {
// Counts the times it is drawn.
class CountingLayer : public Layer {
public:
    mutable int draws = 0;
    void drawContent(QPainter& painter, const LayerProperties& p, const RenderContext& context) const override {
        ++draws;
        Layer::drawContent(painter, p, context);
    }
};
} // namespace

// A host asked to repaint part of itself draws every pixel there as a whole repaint does,
// through masks, rounded clips, shadows and blurs that reach across the edge of the part.
TEST_F(RenderTest, APartRepaintedMatchesTheWholeRepaintThere) {
    root->setFrame({0, 0, 60, 60});
    auto ground = child({4, 4, 52, 52}, QColor(30, 60, 200));
    auto mask = Layer::create();
    mask->setFrame({0, 0, 52, 40});
    mask->setBackgroundColor(Qt::black);
    mask->setCornerRadius(14);
    ground->setMask(mask);
    auto card = Layer::create();
    card->setFrame({8, 8, 30, 22});
    card->setBackgroundColor(QColor(240, 200, 40));
    card->setCornerRadius(7);
    card->setMasksToBounds(true);
    card->setShadowOpacity(0.6);
    card->setShadowRadius(4);
    card->setShadowOffset({2, 3});
    card->setShadowColor(Qt::black);
    ground->addSublayer(card);
    auto stripe = Layer::create();
    stripe->setFrame({-6, 10, 50, 5});
    stripe->setBackgroundColor(QColor(200, 30, 90));
    card->addSublayer(stripe);
    // A soft shadow given as a path, drawn from a picture reduced to its blur.
    auto chip = Layer::create();
    chip->setFrame({40, 6, 8, 28});
    chip->setBackgroundColor(QColor(60, 220, 120));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, 8, 28), 4, 4);
    chip->setShadowPath(outline);
    chip->setShadowOpacity(0.8);
    chip->setShadowRadius(6);
    chip->setShadowColor(Qt::black);
    ground->addSublayer(chip);

    LayerHost host;
    host.resize(60, 60);
    host.setRootLayer(root);
    auto paint = [&](const QRegion& part) {
        QImage image(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        host.render(&image, part.boundingRect().topLeft(), part);
        return image;
    };
    const QImage whole = paint(QRegion(0, 0, 60, 60));
    ASSERT_TRUE(near(at(whole, 20, 28), QColor(240, 200, 40)));
    ASSERT_TRUE(near(at(whole, 20, 35), QColor(200, 30, 90)));
    const struct {
        const char* name;
        QRect part;
    } cases[] = {
        {"inside the card", QRect(16, 40, 8, 6)},
        {"across the mask's rounded corner", QRect(0, 10, 16, 16)},
        {"across the card's shadow", QRect(30, 40, 14, 14)},
        {"a single pixel", QRect(12, 34, 1, 1)},
        {"across the soft path shadow", QRect(36, 20, 20, 10)},
    };
    for (const auto& c : cases) {
        const QImage part = paint(QRegion(c.part));
        // Curves the part cuts through are smoothed from a point or two off, a few levels of
        // 255 at most; anything more is a pixel drawn wrong.
        int differ = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                if (!c.part.contains(x / 2, y / 2)) continue;
                const QRgb a = part.pixel(x, y), b = whole.pixel(x, y);
                const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (most > 8) ++differ;
            }
        EXPECT_EQ(differ, 0) << c.name;
    }
}

// A masked layer that lies wholly outside the part being repainted is not drawn at all.
TEST_F(RenderTest, AMaskedLayerOutsideThePartRepaintedIsNotDrawn) {
    root->setFrame({0, 0, 60, 60});
    auto counted = std::make_shared<CountingLayer>();
    counted->setFrame({0, 0, 20, 20});
    counted->setBackgroundColor(Qt::red);
    auto mask = Layer::create();
    mask->setFrame({0, 0, 20, 20});
    mask->setBackgroundColor(Qt::black);
    counted->setMask(mask);
    root->addSublayer(counted);
    LayerHost host;
    host.resize(60, 60);
    host.setFlipped(true);
    host.setRootLayer(root);
    QImage image(QSize(60, 60), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    host.render(&image, QPoint(40, 40), QRegion(40, 40, 20, 20));
    EXPECT_EQ(counted->draws, 0);
    host.render(&image, QPoint(10, 10), QRegion(10, 10, 20, 20));
    EXPECT_EQ(counted->draws, 1);
    EXPECT_EQ(QColor::fromRgba(image.pixel(15, 15)), QColor(Qt::red));
}

// ---------------------------------------------------------------- blur

TEST(GaussianBlurTest, SpreadsLikeAGaussianAndKeepsTheMass) {
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(20, 20, qRgba(255, 255, 255, 255));
    const double sigma = 3;
    const QImage out = gaussianBlur(dot, sigma);
    ASSERT_EQ(out.size(), dot.size());
    // What goes in comes out (up to 8-bit rounding of the faint tails).
    QImage block(41, 41, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    for (int y = 17; y < 23; ++y)
        for (int x = 17; x < 23; ++x)
            block.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QImage spread = gaussianBlur(block, sigma);
    double mass = 0;
    for (int y = 0; y < spread.height(); ++y)
        for (int x = 0; x < spread.width(); ++x)
            mass += qAlpha(spread.pixel(x, y));
    EXPECT_NEAR(mass, 36 * 255, 36 * 255 * 0.03);
    // Symmetric, and falling off as exp(−d² / 2σ²).
    const double centre = qAlpha(out.pixel(20, 20));
    EXPECT_EQ(qAlpha(out.pixel(17, 20)), qAlpha(out.pixel(23, 20)));
    EXPECT_EQ(qAlpha(out.pixel(20, 17)), qAlpha(out.pixel(23, 20)));
    EXPECT_NEAR(qAlpha(out.pixel(23, 20)) / centre, std::exp(-9 / (2 * sigma * sigma)), 0.08);
    // A tiny sigma changes nothing.
    EXPECT_EQ(gaussianBlur(dot, 0.1).pixel(20, 20), dot.pixel(20, 20));
}

TEST(GaussianBlurTest, EdgesFadeOrClamp) {
    QImage solid(30, 30, QImage::Format_ARGB32_Premultiplied);
    solid.fill(Qt::white);
    EXPECT_LT(qAlpha(gaussianBlur(solid, 4).pixel(0, 15)), 200);
    EXPECT_EQ(qAlpha(gaussianBlur(solid, 4, BlurEdges::Clamp).pixel(0, 15)), 255);
}

// Each pass gives every pixel the rounded weighted sum of the pixels along its row, then its
// column, with the kernel's 16-bit weights: the same pixels for pictures narrower or shorter
// than the kernel, odd sizes, both edge rules and several sigmas.
TEST(GaussianBlurTest, EveryPixelIsTheRoundedWeightedSumOfItsNeighbours) {
    auto weights = [](double sigma) {
        const int radius = std::max(1, int(std::ceil(sigma * 3)));
        std::vector<double> k;
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            k.push_back(std::exp(-(i * i) / (2 * sigma * sigma)));
            sum += k.back();
        }
        std::vector<int> out;
        int total = 0;
        for (double v : k) {
            out.push_back(int(std::lround(v / sum * 65536)));
            total += out.back();
        }
        out[size_t(radius)] += 65536 - total;
        return out;
    };
    // One pass along x (across) or y (down), pixel by pixel.
    auto pass = [](const QImage& in, const std::vector<int>& k, bool across, BlurEdges edges) {
        const int radius = int(k.size() / 2);
        QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
        const int length = across ? in.width() : in.height();
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                std::array<qint64, 4> sum{};
                for (int j = -radius; j <= radius; ++j) {
                    int at = (across ? x : y) + j;
                    if (at < 0 || at >= length) {
                        if (edges == BlurEdges::Transparent) continue;
                        at = std::clamp(at, 0, length - 1);
                    }
                    const QRgb px = across ? in.pixel(at, y) : in.pixel(x, at);
                    const int w = k[size_t(j + radius)];
                    sum[0] += qint64(qAlpha(px)) * w;
                    sum[1] += qint64(qRed(px)) * w;
                    sum[2] += qint64(qGreen(px)) * w;
                    sum[3] += qint64(qBlue(px)) * w;
                }
                auto ch = [](qint64 v) { return int(std::clamp<qint64>((v + 32768) >> 16, 0, 255)); };
                out.setPixel(x, y, qRgba(ch(sum[1]), ch(sum[2]), ch(sum[3]), ch(sum[0])));
            }
        return out;
    };
    struct Case {
        int w, h;
        double sigma;
        BlurEdges edges;
    };
    const Case cases[] = {{1, 1, 1.5, BlurEdges::Transparent}, {3, 40, 1.5, BlurEdges::Transparent},
                          {40, 3, 2, BlurEdges::Clamp},        {37, 23, 0.5, BlurEdges::Transparent},
                          {37, 23, 1.5, BlurEdges::Clamp},     {64, 50, 4, BlurEdges::Transparent}};
    quint32 seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const Case& c : cases) {
        QImage picture(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Premultiplied: no colour above its alpha; some pixels clear, some opaque.
                const int a = (x + y) % 5 == 0 ? 0 : (x * y) % 7 == 0 ? 255 : int(next() % 256);
                picture.setPixel(
                    x, y, qRgba(int(next() % (a + 1)), int(next() % (a + 1)), int(next() % (a + 1)), a));
            }
        const auto k = weights(c.sigma);
        const QImage want = pass(pass(picture, k, true, c.edges), k, false, c.edges);
        const QImage got = gaussianBlur(picture, c.sigma, c.edges);
        ASSERT_EQ(got.size(), picture.size());
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " sigma " << c.sigma;
    }
}

TEST(ColorMatrixTest, GainsStraightColourThenClamps) {
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(100, 50, 20, 102)); // faint edge of a blur
    image.setPixel(1, 0, qRgba(200, 200, 200, 200));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    struct Case {
        const char* name;
        ColorMatrix matrix;
        ColorClamp clamp;
        QRgb faint, bright;
    };
    ColorClamp half;
    half.max = {0.5, 1, 1, 1};
    ColorMatrix swap; // red from blue, blue from red, half bias on green
    swap.r = {0, 0, 1, 0};
    swap.b = {1, 0, 0, 0};
    swap.g = {0, 0, 0, 0};
    swap.bias = {0, 0.5, 0, 0};
    const Case cases[] = {
        {"gain 2", ColorMatrix::gain(2), {}, qRgba(200, 100, 40, 204), qRgba(255, 255, 255, 255)},
        {"gain then clamp", ColorMatrix::gain(2), half, qRgba(128, 100, 40, 204), qRgba(128, 255, 255, 255)},
        {"mixing and bias", swap, {}, qRgba(20, 128, 100, 102), qRgba(200, 128, 200, 200)},
    };
    for (const auto& c : cases) {
        const QImage out = applyColorMatrix(image, c.matrix, c.clamp);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        // Premultiplied storage rounds the straight colour by a step or two.
        for (auto [x, want] : {std::pair{0, c.faint}, std::pair{1, c.bright}}) {
            const QRgb got = qUnpremultiply(out.pixel(x, 0));
            EXPECT_NEAR(qRed(got), qRed(want), 3) << c.name << " x=" << x;
            EXPECT_NEAR(qGreen(got), qGreen(want), 3) << c.name << " x=" << x;
            EXPECT_NEAR(qBlue(got), qBlue(want), 3) << c.name << " x=" << x;
            EXPECT_EQ(qAlpha(got), qAlpha(want)) << c.name << " x=" << x;
        }
    }
    EXPECT_EQ(qAlpha(applyColorMatrix(image, ColorMatrix::gain(3)).pixel(2, 0)), 0) << "clear stays clear";
}

TEST(BlurQueueTest, BlursOnItsThreadAndAnswersOnTheMainThread) {
    BlurQueue queue;
    QObject receiver;
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QThread* workedOn = nullptr;
    QThread* answeredOn = nullptr;
    QImage result;
    queue.submit(
        [&] {
            workedOn = QThread::currentThread();
            return gaussianBlur(image, 2);
        },
        &receiver,
        [&](QImage r) {
            answeredOn = QThread::currentThread();
            result = r;
        });
    int called = 0;
    {
        QObject gone;
        auto* doomed = new QObject;
        queue.blur(image, 2, doomed, [&](QImage) { ++called; });
        delete doomed;
    }
    QElapsedTimer timer;
    timer.start();
    while (result.isNull() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Drain the second job too.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(result.isNull());
    EXPECT_NE(workedOn, QThread::currentThread());
    EXPECT_EQ(workedOn->objectName(), "pindle.blur");
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_LT(qAlpha(result.pixel(0, 0)), 255);
    EXPECT_EQ(called, 0) << "no answer once the receiver is gone";
}

TEST(BlurQueueTest, DropsTheAnswerOnceTheQueueIsGone) {
    QObject receiver;
    int called = 0;
    QSemaphore worked;
    {
        BlurQueue queue;
        queue.submit(
            [&] {
                worked.release();
                return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
            },
            &receiver, [&](QImage) { ++called; });
        ASSERT_TRUE(worked.tryAcquire(1, 5000));
    } // waits for the work, whose answer is then on its way to the main thread
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(called, 0);
}

} // namespace
} // namespace vetra::test

namespace vetra::test {

// Tall draws go in bands of a few rows; what lands on the page is what one draw gives, under
// a clip of several parts too, at one and at two pixels a point.
TEST(PaintBands, BandsDrawWhatOneDrawDraws) {
    QImage picture(90, 301, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor::fromRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 256, (x * y) % 200 + 40));
    QLinearGradient fade(QPointF(0, 0), QPointF(90, 0));
    fade.setColorAt(0, QColor(20, 30, 40));
    fade.setColorAt(1, QColor(20, 30, 40, 0));
    struct Case {
        const char* name;
        double ratio;
        bool clipped;
        bool fill;
    };
    const Case cases[] = {
        {"a picture", 1, false, false},       {"a picture under two clips", 1, true, false},
        {"a 2x picture", 2, true, false},    {"a gradient", 1, false, true},
        {"a gradient under two clips", 1, true, true}, {"a gradient at 2x", 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = [&](bool banded) {
            QImage out(int(120 * c.ratio), int(340 * c.ratio), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(c.ratio);
            out.fill(QColor(250, 240, 230));
            QPainter p(&out);
            p.setOpacity(0.8);
            if (c.clipped) p.setClipRegion(QRegion(0, 10, 60, 100) + QRegion(30, 200, 80, 90));
            QImage source = picture;
            source.setDevicePixelRatio(c.ratio);
            if (c.fill) {
                if (banded)
                    fillRectInBands(p, QRectF(5, 7, 90, 300), fade);
                else
                    p.fillRect(QRectF(5, 7, 90, 300), fade);
            } else if (banded) {
                drawImageInBands(p, QPointF(5, 7), source);
            } else {
                p.drawImage(QPointF(5, 7), source);
            }
            return out;
        };
        EXPECT_EQ(page(true), page(false));
    }
}

} // namespace vetra::test

namespace vetra::test {

// A card's face: one colour but for its rounded, see-through corners, a few blocks of
// text-like pixels, one pixel off by a step and a shaded strip at the foot; 8-pixel tiles do
// not fit it exactly, so its last tiles are partial.
QImage flatFace(QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage face(93, 70, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 242, 250));
        p.drawRoundedRect(QRectF(0, 0, 93, 70), 14, 14);
        for (const QRect& block : {QRect(12, 9, 30, 6), QRect(50, 30, 11, 13)})
            for (int y = block.top(); y <= block.bottom(); ++y)
                for (int x = block.left(); x <= block.right(); ++x)
                    face.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 17) % 256));
        QLinearGradient foot(QPointF(0, 60), QPointF(93, 60));
        foot.setColorAt(0, QColor(236, 242, 250));
        foot.setColorAt(1, QColor(40, 60, 90));
        p.fillRect(QRect(16, 58, 60, 5), foot);
    }
    face.setPixelColor(70, 20, QColor(236, 242, 251));
    return face.convertToFormat(format);
}

// The flat cover holds every whole (or last, partial) tile of the picture's main colour and
// no pixel of another, as few rectangles as the tiles' rows allow.
TEST(PaintBands, AFlatCoverHoldsTheTilesOfOneColourAndNothingElse) {
    struct Case {
        const char* name;
        QImage picture;
        bool empty;
    };
    QImage holed(64, 40, QImage::Format_RGB32);
    holed.fill(QColor(10, 20, 30));
    holed.setPixelColor(20, 20, QColor(10, 20, 31));
    QImage clear(40, 40, QImage::Format_ARGB32_Premultiplied);
    clear.fill(QColor(10, 20, 30, 200));
    const Case cases[] = {
        {"a card's face", flatFace(), false},
        {"the face, straight alpha", flatFace(QImage::Format_ARGB32), false},
        {"one colour with one pixel off", holed, false},
        {"nothing opaque", clear, true},
        {"24 bits a pixel", flatFace(QImage::Format_RGB888), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlatCover cover = FlatCover::of(c.picture);
        ASSERT_EQ(cover.region.isEmpty(), c.empty);
        if (c.empty) continue;
        const QImage argb = c.picture.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(cover.color), 255);
        for (const QRect& r : cover.region)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ASSERT_EQ(argb.pixel(x, y), cover.color) << x << "," << y;
        const int t = FlatCover::flatTile;
        int tiles = 0;
        for (int top = 0; top < argb.height(); top += t)
            for (int left = 0; left < argb.width(); left += t) {
                const QRect tile = QRect(left, top, t, t) & argb.rect();
                bool flat = true;
                for (int y = tile.top(); flat && y <= tile.bottom(); ++y)
                    for (int x = tile.left(); flat && x <= tile.right(); ++x)
                        flat = argb.pixel(x, y) == cover.color;
                if (!flat) continue;
                ++tiles;
                EXPECT_TRUE(cover.region.contains(tile)) << left << "," << top;
            }
        EXPECT_GT(tiles * t * t, argb.width() * argb.height() / 3);
    }
    // Above the pixel off, beside it on either side and below: four rectangles.
    EXPECT_EQ(FlatCover::of(holed).region.rectCount(), 4);
}

// A kept picture's cover is worked out at its second copy, and a new picture starts over: one
// made anew for every repaint pays for no cover.
TEST(PaintBands, AKeptPictureHasItsCoverFromItsSecondCopy) {
    const QImage face = flatFace(), other = flatFace(QImage::Format_RGB32);
    KeptCover kept;
    EXPECT_TRUE(kept.forCopy(face).region.isEmpty());
    EXPECT_EQ(kept.forCopy(face).region, FlatCover::of(face).region);
    EXPECT_EQ(kept.forCopy(face).region, FlatCover::of(face).region);
    kept.forget();
    EXPECT_TRUE(kept.forCopy(other).region.isEmpty());
    EXPECT_EQ(kept.forCopy(other).region, FlatCover::of(other).region);
    EXPECT_FALSE(FlatCover::of(face).region.isEmpty());
}

// A widget's kept picture copied under a repaint of several parts (its window's region, as a
// repaint manager hands it) lands pixel for pixel as when it is blended whole, at an opacity,
// under a clip of the widget's own and at two pixels a point. The cover is really used: one
// that says another colour shows that colour, and only where the repaint reaches.
TEST(PaintBands, AKeptPictureDrawnOverItsFlatCoverLandsAsItsBlend) {
    class Kept : public QWidget {
    public:
        QImage picture = flatFace();
        FlatCover cover = FlatCover::of(picture);
        bool covered = false;
        double opacity = 1;
        std::optional<QRect> clip;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setOpacity(opacity);
            if (clip) p.setClipRect(*clip);
            const QPoint at = p.deviceTransform().map(QPointF(3, 5)).toPoint();
            if (covered)
                drawPixelsInBands(p, at, picture, cover);
            else
                drawPixelsInBands(p, at, picture);
        }
    };
    QWidget window;
    window.resize(120, 100);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 200, 90));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* kept = new Kept;
    kept->setParent(&window);
    kept->setGeometry(7, 9, 105, 85);
    const QRegion parts = QRegion(0, 0, 60, 40) + QRegion(40, 30, 70, 20) + QRegion(10, 60, 100, 30);
    struct Case {
        const char* name;
        QRegion region;
        double opacity;
        std::optional<QRect> clip;
        double ratio;
    };
    const Case cases[] = {
        {"whole", QRegion(), 1, std::nullopt, 1},
        {"a repaint of three parts", parts, 1, std::nullopt, 1},
        {"under the widget's own clip", parts, 1, QRect(20, 12, 50, 60), 1},
        {"at an opacity", parts, 0.7, std::nullopt, 1},
        {"at two pixels a point", parts, 1, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kept->opacity = c.opacity;
        kept->clip = c.clip;
        const auto page = [&](bool covered, QRgb color) {
            kept->covered = covered;
            kept->cover.color = color;
            QImage out(int(120 * c.ratio), int(100 * c.ratio), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(c.ratio);
            out.fill(QColor(250, 240, 230));
            window.render(&out, QPoint(), c.region);
            return out;
        };
        const QRgb truth = FlatCover::of(kept->picture).color;
        const QImage blended = page(false, truth);
        EXPECT_EQ(page(true, truth), blended);
        // Where the false colour shows: under the cover, inside the repaint and the clip.
        const QRgb marked = qRgb(255, 0, 255);
        const QImage lied = page(true, marked);
        if (c.opacity < 1) {
            EXPECT_EQ(lied, blended);
            continue;
        }
        const auto device = [&](const QRegion& logical) {
            QRegion out;
            for (const QRect& r : logical)
                out += QRect(r.topLeft() * c.ratio, r.size() * c.ratio);
            return out;
        };
        QRegion reach = kept->cover.region.translated(QPoint(7 + 3, 9 + 5) * c.ratio);
        reach &= c.region.isEmpty() ? QRegion(lied.rect()) : device(c.region);
        if (c.clip) reach &= device(QRegion(c.clip->translated(7, 9)));
        int shown = 0;
        for (int y = 0; y < lied.height(); ++y)
            for (int x = 0; x < lied.width(); ++x) {
                const bool in = reach.contains(QPoint(x, y));
                shown += in;
                ASSERT_EQ(lied.pixel(x, y), in ? marked : blended.pixel(x, y)) << x << "," << y;
            }
        EXPECT_GT(shown, 1000);
    }
}

// A picture scaled, turned and filtered on its way lands as in one draw, to one step in 255,
// when it is drawn band by band of device rows, under a clip of several parts too and at two
// pixels a point; a tall one is drawn once per band, a short one once.
TEST(PaintBands, DeviceBandsDrawWhatOneDrawDraws) {
    QImage picture(53, 61, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor::fromRgb((x * 11) % 256, (y * 5) % 256, (x * y) % 256, (x + 3 * y) % 215 + 40));
    struct Case {
        const char* name;
        double ratio, turn, side;
        bool clipped, tall;
    };
    const Case cases[] = {
        {"scaled up", 1, 0, 230, false, true},         {"scaled and turned", 1, 7, 230, false, true},
        {"turned under two clips", 1, -11, 230, true, true}, {"scaled at 2x", 2, 3, 230, true, true},
        {"short", 1, 0, 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int draws = 0;
        const auto page = [&](bool banded) {
            QImage out(int(300 * c.ratio), int(300 * c.ratio), QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(c.ratio);
            out.fill(QColor(250, 240, 230));
            QPainter p(&out);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setOpacity(0.9);
            if (c.clipped) p.setClipRegion(QRegion(0, 10, 160, 100) + QRegion(30, 150, 200, 120));
            p.translate(150, 150);
            p.rotate(c.turn);
            const QRectF box(-c.side / 2, -c.side / 2, c.side, c.side);
            const auto draw = [&] {
                ++draws;
                p.drawImage(box, picture);
            };
            if (banded)
                drawInDeviceBands(p, box, draw);
            else
                draw();
            return out;
        };
        const QImage once = page(false);
        draws = 0;
        const QImage banded = page(true);
        int differ = 0, most = 0;
        for (int y = 0; y < once.height(); ++y)
            for (int x = 0; x < once.width(); ++x) {
                const QRgb a = once.pixel(x, y), b = banded.pixel(x, y);
                if (a == b) continue;
                ++differ;
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // The edges' smoothing is worked out per band: a few pixels round the other way.
        EXPECT_LE(most, 1);
        EXPECT_LT(differ, once.width() * once.height() / 200);
        if (c.tall)
            EXPECT_GE(draws, 3);
        else
            EXPECT_EQ(draws, 1);
    }
}

} // namespace vetra::test

namespace vetra::test {

// A chip's pulse (a see-through ring a dozen rows high) and a mascot's figure turned on its
// stage, drawn by a host that sits inside its window as child widgets do, hand nothing to the
// raster engine's pool: its rows are cut into so many runs that the engine would share them
// out, waking threads on every frame for what the painting thread does alone. They land
// where one draw would put them.
TEST(PaintBands, SmallSeeThroughShapesAndTurnedPicturesStayOnThePaintingThread) {
    // A sprite in its cell: clear round the edge.
    QImage art(90, 110, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    for (int y = 2; y < art.height() - 2; ++y)
        for (int x = 2; x < art.width() - 2; ++x)
            art.setPixelColor(x, y, QColor::fromRgb((x * 9) % 256, (y * 4) % 256, (x * y) % 256, (x + 2 * y) % 200 + 50));
    struct Case {
        const char* name;
        double ratio;
    };
    for (const Case& c : {Case{"at one pixel a point", 1}, Case{"at two", 2}}) {
        SCOPED_TRACE(c.name);
        LayerHost host;
        host.resize(150, 150);
        auto root = Layer::create();
        host.setRootLayer(root);
        auto figure = Layer::create();
        figure->setFrame({20, 10, 100, 120});
        figure->setContents(art);
        figure->setContentsGravity(ContentsGravity::Resize);
        figure->setSmoothMagnification(true);
        figure->setTransform(Transform::fromMatrix(QTransform().rotateRadians(0.06).scale(1.02, 0.99)));
        root->addSublayer(figure);
        auto ring = ShapeLayer::create();
        ring->setFrame({100, 100, 26, 26});
        QPainterPath circle;
        circle.addRoundedRect(QRectF(0, 0, 26, 26), 13, 13);
        ring->setPath(circle);
        ring->setFillColor(Qt::transparent);
        ring->setStrokeColor(QColor(30, 110, 230));
        ring->setLineWidth(1.5);
        ring->setOpacity(0.45);
        root->addSublayer(ring);

        const QPoint at(37, 53);
        QImage window(int(260 * c.ratio), int(260 * c.ratio), QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(c.ratio);
        // Painted as a window paints its children: the host's place is in the painter's
        // mapping, under a repaint region of two parts.
        const auto draw = [&] {
            window.fill(Qt::transparent);
            host.render(&window, at, QRegion(0, 0, 150, 70) + QRegion(0, 70, 150, 80), QWidget::DrawChildren);
        };
        EXPECT_EQ(fewestPooledThreadWakes(draw), 0) << "a pool thread was woken";

        const QImage alone = host.renderToImage(c.ratio);
        const QImage placed =
            window.copy(QRect((QPointF(at) * c.ratio).toPoint(), (QSizeF(150, 150) * c.ratio).toSize()));
        ASSERT_EQ(placed.size(), alone.size());
        int most = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) {
                const QRgb a = alone.pixel(x, y), b = placed.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(most, 1) << "drawn where one draw puts it";
        // The ring is there, round the middle of its box (y grows upwards in the host).
        int ink = 0;
        for (int y = int(24 * c.ratio); y < int(50 * c.ratio); ++y)
            for (int x = int(100 * c.ratio); x < int(126 * c.ratio); ++x)
                ink += qAlpha(alone.pixel(x, y)) > 0;
        EXPECT_GT(ink, 40 * c.ratio);
    }
}

} // namespace vetra::test
