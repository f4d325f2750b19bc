// A frame that moves a layer drawing only a picture (a mascot's figure breathing in its square,
// turned and scaled) repaints where the layer stood and stands (`LayerRenderer::drawnRect`):
// the pictures must come out as a whole repaint draws them.
#include "LayerTestSupport.h"

#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/LayerRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QImage>
#include <QPainter>

// Its own namespace: the test program is built as one unit with its neighbours.
namespace vetra::test::inkdamage {
namespace {

constexpr double kScale = 2;
const QSizeF kRoot(160, 120);

// A 48-pixel square, clear but for a shaded blob over columns 6-29 and rows 12-39: every ink
// pixel differs from its neighbours, so a filtered sample landing elsewhere shows.
QImage sprite() {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 12; y < 40; ++y)
        for (int x = 6; x < 30; ++x) {
            const int a = 120 + (x * 7 + y * 13) % 136;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, a)));
        }
    return image;
}

// A figure breathing in its square (across and upward from near its foot, there and back, as a
// mascot does), under a turned and scaled parent.
struct Stage {
    LayerPtr root = Layer::create();
    LayerPtr tilt = Layer::create();
    LayerPtr figure = Layer::create();

    Stage(double turn, double scale) {
        root->setFrame(QRectF(QPointF(), kRoot));
        tilt->setFrame({40, 20, 72, 72});
        tilt->setTransform(Transform::rotation(turn).then(Transform::scale(scale)));
        figure->setBounds({0, 0, 72, 72});
        figure->setAnchorPoint({0.5, 0.08});
        figure->setPosition({0.5 * 72, 0.08 * 72});
        figure->setContents(sprite());
        figure->setContentsGravity(ContentsGravity::Resize);
        figure->setSmoothMagnification(true);
        root->addSublayer(tilt);
        tilt->addSublayer(figure);
        for (const auto& [path, to] : {std::pair{QStringLiteral("transform.scale.x"), 0.93},
                                       std::pair{QStringLiteral("transform.scale.y"), 1.2}}) {
            BasicAnimation breath(path, LayerValue(1.0), LayerValue(to), 1.0);
            breath.autoreverses = true;
            breath.repeatCount = Animation::repeatForever;
            breath.timingFunction = MediaTimingFunction::easeInEaseOut();
            figure->addAnimation(breath, QStringLiteral("breath-") + path);
        }
    }
};

// The tree at 2 pixels a point, over what `canvas` holds in the device pixels `clip` covers
// (all of them when none).
void paintInto(QImage& canvas, const Layer& root, double time, bool yUp, const QRect* clip = nullptr) {
    QPainter p(&canvas);
    if (clip) p.setClipRect(QRectF(clip->x() / kScale, clip->y() / kScale, clip->width() / kScale, clip->height() / kScale));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(QPointF(), kRoot), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    RenderContext ctx;
    ctx.mediaTime = time;
    ctx.yUp = yUp;
    LayerRenderer::paint(p, root, ctx, QRectF(QPointF(), kRoot));
}

QImage canvas() {
    QImage image(int(kRoot.width() * kScale), int(kRoot.height() * kScale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(kScale);
    return image;
}

// A rect in points to the device pixels it touches, and no more (the host widens it further).
QRect devicePixels(const QRectF& r) {
    return QRectF(r.x() * kScale, r.y() * kScale, r.width() * kScale, r.height() * kScale).toAlignedRect();
}

// How two pictures differ: pixels outside `kept` that differ at all, pixels inside that
// differ, and the most any channel of those differs by.
struct Difference {
    int outside = 0, inside = 0, most = 0;
};

Difference compare(const QImage& a, const QImage& b, const QRect& kept) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] == rb[x]) continue;
            if (!kept.contains(x, y)) {
                ++d.outside;
                continue;
            }
            ++d.inside;
            for (int shift = 0; shift < 32; shift += 8)
                d.most = std::max(d.most, std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)));
        }
    }
    return d;
}

// The pixels of a picture that are not clear, and the first of them that lies outside `rect`.
struct Inked {
    int count = 0;
    std::optional<QPoint> outside;
};

Inked inkedPixels(const QImage& picture, const QRect& rect) {
    Inked inked;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0) {
                ++inked.count;
                if (!inked.outside && !rect.contains(x, y)) inked.outside = QPoint(x, y);
            }
    return inked;
}

struct Pose {
    const char* name;
    double turn, scale;
    bool flippedHost;
};

void PrintTo(const Pose& pose, std::ostream* os) { *os << pose.name; }

class PictureStepTest : public LayerTest, public ::testing::WithParamInterface<Pose> {};

// Each step repaints only where the figure stood before or stands now, as a host does: every
// pixel left out must be the whole repaint's, and every pixel drawn must be it to the step in
// 255 by which a picture drawn in bands comes out (a band's edge changes where the engine's
// rows begin). A damage that cut the picture's rows across would move pixels by several steps:
// the engine steps along each row's run from where it begins, several pixels at a time.
TEST_P(PictureStepTest, RepaintingOnlyTheDamageDrawsWhatAWholeRepaintDraws) {
    const Pose& pose = GetParam();
    Stage stage(pose.turn, pose.scale);
    LayerHost host;
    host.setFlipped(pose.flippedHost);
    host.setRootFollowsSize(false);
    host.setRootLayer(stage.root);
    const bool yUp = !pose.flippedHost;

    QImage shown = canvas();
    paintInto(shown, *stage.root, now, yUp);
    int repainted = 0;
    for (int i = 0; i < 24; ++i) {
        const double before = now;
        now += 0.09;
        const auto was = LayerRenderer::drawnRect(*stage.figure, before);
        const auto is = LayerRenderer::drawnRect(*stage.figure, now);
        ASSERT_TRUE(was && is);
        const QRect damage = devicePixels(*was | *is);
        paintInto(shown, *stage.root, now, yUp, &damage);
        QImage whole = canvas();
        paintInto(whole, *stage.root, now, yUp);
        const Difference d = compare(shown, whole, damage);
        ASSERT_EQ(d.outside, 0) << "step " << i << ": pixels left as they were that a whole repaint changes";
        ASSERT_LE(d.most, 1) << "step " << i << ": " << d.inside << " pixels drawn otherwise";
        repainted += !damage.isEmpty();
    }
    EXPECT_EQ(repainted, 24) << "the breath moves the figure at every step";
}

// The figure is drawn over its ink only, with the damage to match: what a whole repaint draws
// must lie inside the figure's drawn rect, that rect must be the ink's (a third of the cell
// here, not the turned cell's box), and the picture must be the one the whole cell drawn
// straight onto the screen makes. Turned, the engine's filtered samples step along each row's
// run from where the run begins and weigh their neighbours in sixteenths: a part of a picture
// drawn in its place comes out up to 15 steps in 255 apart from the whole on some pixels of a
// figure as sharp as this one (none upright), so some pixels may differ by up to 16.
TEST_P(PictureStepTest, TheFigureIsDrawnAndDamagedOverItsInkAsTheWholeCellDrawsIt) {
    const Pose& pose = GetParam();
    Stage stage(pose.turn, pose.scale);
    const bool yUp = !pose.flippedHost;
    for (int i = 0; i < 6; ++i) {
        const double t = now + 0.17 * i;
        QImage whole = canvas();
        paintInto(whole, *stage.root, t, yUp);

        const auto drawn = LayerRenderer::drawnRect(*stage.figure, t);
        ASSERT_TRUE(drawn);
        const QRect damage = devicePixels(*drawn);
        const Inked ink = inkedPixels(whole, damage);
        ASSERT_FALSE(ink.outside) << "step " << i << ": drawn at " << ink.outside->x() << "," << ink.outside->y()
                                  << " outside the drawn rect";
        const int inked = ink.count;
        ASSERT_GT(inked, 0);

        const LayerProperties R = stage.root->presentation(t), T = stage.tilt->presentation(t),
                              F = stage.figure->presentation(t);
        const QTransform space = Layer::toSuperlayer(F, &T) * Layer::toSuperlayer(T, &R) * Layer::toSuperlayer(R, nullptr);
        const QRect cell = devicePixels(space.mapRect(F.bounds));
        EXPECT_LT(double(damage.width()) * damage.height(), 0.6 * cell.width() * cell.height())
            << "step " << i << ": the damage is the cell's, not the ink's";

        QImage straight = canvas();
        {
            QPainter p(&straight);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(space);
            if (yUp) {
                p.translate(0, F.bounds.top() + F.bounds.bottom());
                p.scale(1, -1);
            }
            p.drawImage(F.bounds, sprite());
        }
        const Difference d = compare(whole, straight, QRect(QPoint(), whole.size()));
        EXPECT_LE(d.most, 16) << "step " << i << ": " << d.inside << " pixels drawn otherwise";
        EXPECT_LE(d.inside, inked / 4) << "step " << i << ": of " << inked << " pixels drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, PictureStepTest,
                         ::testing::Values(Pose{"upright", 0, 1, false}, Pose{"turned_and_scaled_up", 0.3, 1.3, false},
                                           Pose{"turned_back_and_smaller_in_a_flipped_host", -0.2, 0.8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sheet of two 48-pixel cells, a blob over columns 7-29 and rows 12-39 of the second one
// only, in the formats pictures come in: a sprite sheet read from its palette file stays
// indexed. Its column 6 holds a colour of the table that is clear, as index 0 is. Every format
// holds the same pixels.
QImage sheet(QImage::Format format) {
    QImage indexed(96, 48, QImage::Format_Indexed8);
    QList<QRgb> colours{0};
    for (int i = 1; i < 255; ++i)
        colours << qPremultiply(qRgba((i * 37) % 256, (i * 53) % 256, (i * 11) % 256, 120 + i % 136));
    colours << qRgba(0, 0, 0, 0);
    indexed.setColorTable(colours);
    indexed.fill(0);
    for (int y = 12; y < 40; ++y)
        for (int x = 6; x < 30; ++x)
            indexed.setPixel(48 + x, y, x == 6 ? 255u : uint(1 + (x * 7 + y * 13) % 254));
    return format == QImage::Format_Indexed8 ? indexed : indexed.convertToFormat(format);
}

struct SheetCase {
    const char* name;
    QImage::Format format;
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class SheetCellTest : public LayerTest, public ::testing::WithParamInterface<SheetCase> {};

// A cell of a sheet, whatever the sheet's pixels are kept as, is drawn and damaged over its own
// ink (columns 7-29 and rows 12-39 of a 48-pixel cell laid on a 96-point layer: columns 10-64
// and rows 20-84 with the clear margin, and rows 12-76 of the layer drawn the other way up),
// and nothing of it drawn outside.
TEST_P(SheetCellTest, ACellIsDrawnOverItsOwnInk) {
    LayerPtr root = Layer::create();
    root->setFrame(QRectF(QPointF(), kRoot));
    LayerPtr figure = Layer::create();
    figure->setFrame({20, 10, 96, 96});
    figure->setContents(sheet(GetParam().format));
    figure->setContentsRect({0.5, 0, 0.5, 1});
    figure->setContentsGravity(ContentsGravity::Resize);
    root->addSublayer(figure);

    const auto drawn = LayerRenderer::drawnRect(*figure, now);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(*drawn, QRectF(20 + 10, 10 + 12, 54, 72));

    QImage whole = canvas();
    paintInto(whole, *root, now, false);
    const QRect damage = devicePixels(*drawn);
    const Inked ink = inkedPixels(whole, damage);
    ASSERT_FALSE(ink.outside) << "drawn at " << ink.outside->x() << "," << ink.outside->y() << " outside the drawn rect";
    EXPECT_GT(ink.count, 23 * 28 * 16 / 2); // the blob, at 4 device pixels a sheet pixel each way
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetCellTest,
                         ::testing::Values(SheetCase{"premultiplied", QImage::Format_ARGB32_Premultiplied},
                                           SheetCase{"straight_alpha", QImage::Format_ARGB32},
                                           SheetCase{"palette", QImage::Format_Indexed8},
                                           SheetCase{"bytes_in_order", QImage::Format_RGBA8888}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vetra::test::inkdamage
