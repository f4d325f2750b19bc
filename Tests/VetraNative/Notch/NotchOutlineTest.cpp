// Without a compositor the window's X shape alone cuts the notch out of the screen: it must
// hold exactly the pixels the island paints, or the window's own ground shows as a fringe
// along the rounded corners.
#include "IslandFixture.h"

#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Notch/NotchPanel.h"

#include <QPainter>

namespace vetra {
namespace {

class NotchOutlineTest : public IslandFixture {};

TEST_F(NotchOutlineTest, TheWindowShapeHoldsExactlyThePixelsTheIslandPaints) {
    struct Case {
        const char* name;
        IslandMode mode;
    };
    for (const Case c : {Case{"the pill", IslandMode::collapsed}, Case{"the open panel", IslandMode::expanded}}) {
        SCOPED_TRACE(c.name);
        view->to(c.mode, true);
        land();
        const Shape shape = view->geometry().shape(c.mode);
        const double radius = view->radius(shape);
        ASSERT_GT(radius, 2) << "a rounded outline";
        const QImage painted = view->renderToImage(1);
        ASSERT_EQ(painted.width(), view->width());
        // The shape the window gets for that outline.
        NotchPanel window(new IslandView(metrics));
        window.setOutline(shape, radius);
        const QRegion shaped = window.mask();
        // The bottom band holds both rounded corners; every pixel there must agree.
        int checked = 0, disagreeing = 0;
        const int bottom = int(std::ceil(shape.height));
        for (int y = std::max(0, bottom - int(std::ceil(radius)) - 1); y < bottom; ++y) {
            for (int x = int(shape.left) - 1; x <= int(shape.right) + 1; ++x) {
                const bool inShape = shaped.contains(QPoint(x, y));
                const bool drawn = qAlpha(painted.pixel(x, y)) >= 128;
                ++checked;
                if (inShape != drawn) ++disagreeing;
            }
        }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(disagreeing, 0) << "pixels the shape and the painting do not agree on";
    }
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// The pixels X shows of the window (its own within its shape) along the rounded bottom of an
// outline, the shape's own edge (a shown pixel beside one that is not): how many, and how many
// of them are more than 3 off `ground` in a channel.
struct ShownEdge {
    int pixels = 0, off = 0;
    std::string first;
};
ShownEdge shownEdge(NotchPanel& panel, const Shape& shape, double radius, const QColor& ground) {
    QImage shown(panel.size(), QImage::Format_ARGB32);
    shown.fill(Qt::magenta);
    // A widget with a mask renders its mask's bounding box at the offset given.
    panel.render(&shown, panel.mask().boundingRect().topLeft());
    const QRegion shaped = panel.mask();
    ShownEdge edge;
    const int bottom = int(std::ceil(shape.height));
    for (int y = std::max(0, bottom - int(std::ceil(radius))); y < bottom; ++y)
        for (int x = int(shape.left); x <= int(shape.right); ++x) {
            if (!shaped.contains(QPoint(x, y))) continue;
            if (shaped.contains(QPoint(x - 1, y)) && shaped.contains(QPoint(x + 1, y)) &&
                shaped.contains(QPoint(x, y + 1)))
                continue;
            ++edge.pixels;
            const QColor got = shown.pixelColor(x, y);
            const int far = std::max({std::abs(got.red() - ground.red()), std::abs(got.green() - ground.green()),
                                      std::abs(got.blue() - ground.blue())});
            if (far <= 3) continue;
            if (edge.off++ == 0)
                edge.first = std::to_string(x) + "," + std::to_string(y) + " is " + got.name().toStdString() +
                             " on a ground of " + ground.name().toStdString();
        }
    return edge;
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// What X shows of the window without a compositor: the window's pixels inside its shape. At
// rest every one of them is the island's ground, the half-covered edge pixels too; none is
// darkened by the window's own black.
TEST_F(NotchOutlineTest, ARestingIslandsEdgesBlendIntoItsOwnGround) {
    auto* island = view.release();
    NotchPanel panel(island);
    ASSERT_FALSE(panel.translucent());
    struct Case {
        const char* name;
        IslandMode mode;
    };
    for (const Case c : {Case{"the pill", IslandMode::collapsed}, Case{"the open panel", IslandMode::expanded}}) {
        SCOPED_TRACE(c.name);
        island->to(c.mode, true);
        for (int i = 0; i < 200 && island->isMoving(); ++i) step(1.0 / 60);
        step(1.0 / 60);
        const Shape shape = island->geometry().shape(c.mode);
        panel.setOutline(shape, island->radius(shape));
        const auto ground = island->restingGround();
        ASSERT_TRUE(ground.has_value());
        const ShownEdge edge = shownEdge(panel, shape, island->radius(shape), *ground);
        EXPECT_GT(edge.pixels, 10);
        EXPECT_EQ(edge.off, 0) << "shown pixels along the rounded bottom that are not the ground: " << edge.first;
    }
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// The shape is handed to the region in whole bands; it must be the very region the pixels
// give when every row is added on its own, however the rows' runs change down the outline.
TEST_F(NotchOutlineTest, TheOutlineRegionIsThePixelsOfItsOutlineRowByRow) {
    struct Case {
        const char* name;
        Shape shape;
        double radius;
    };
    const Shape pill = view->geometry().shape(IslandMode::collapsed);
    const Shape panel = view->geometry().shape(IslandMode::expanded);
    const Shape peek = view->geometry().shape(IslandMode::peek);
    const Case cases[] = {
        {"the pill", pill, view->radius(pill)},
        {"the open panel", panel, view->radius(panel)},
        {"a peek", peek, view->radius(peek)},
        {"square corners", panel, 0},
        {"a half-pixel edge", Shape{100.5, 400.75, 40.5}, 9.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion region = NotchPanel::outlineRegion(c.shape, c.radius);
        const QRect bounds = QRectF(c.shape.left, 0, c.shape.width(), c.shape.height).toAlignedRect();
        QImage coverage(bounds.size(), QImage::Format_Grayscale8);
        coverage.fill(0);
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-bounds.topLeft());
        p.fillPath(NotchPanel::outlinePath(c.shape, c.radius), Qt::white);
        p.end();
        QRegion rows;
        int wrong = 0;
        for (int y = 0; y < coverage.height(); ++y)
            for (int x = 0; x < coverage.width(); ++x) {
                const bool in = coverage.constScanLine(y)[x] >= 128;
                if (in) rows += QRect(bounds.left() + x, bounds.top() + y, 1, 1);
                if (in != region.contains(bounds.topLeft() + QPoint(x, y))) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "pixels the region and the outline do not agree on";
        EXPECT_EQ(region, rows);
        EXPECT_EQ(region.rectCount(), rows.rectCount()) << "the bands are merged as the region's own would be";
        EXPECT_FALSE(region.isEmpty());
    }
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// Going back and forth between outlines, the pill's, a growing pill's and the panel's, each
// time gives the shape of the outline set now.
TEST_F(NotchOutlineTest, TheWindowShapeFollowsEveryOutlineItGoesBackTo) {
    const Shape pill = view->geometry().shape(IslandMode::collapsed);
    const Shape panel = view->geometry().shape(IslandMode::expanded);
    std::vector<std::pair<Shape, double>> outlines;
    for (int i = 0; i < 8; ++i)
        outlines.push_back({Shape{pill.left - 4 * i, pill.right + 4 * i, pill.height + i}, 6});
    outlines.push_back({panel, view->radius(panel)});
    outlines.push_back({panel, 3});
    NotchPanel window(new IslandView(metrics));
    for (const std::size_t i : {0, 8, 0, 9, 8, 1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 9, 0}) {
        SCOPED_TRACE(testing::Message() << "outline " << i);
        const auto& [shape, radius] = outlines[i];
        window.setOutline(shape, radius);
        EXPECT_EQ(window.mask(), NotchPanel::outlineRegion(shape, radius));
        EXPECT_EQ(window.outline(), shape);
    }
}

} // namespace
} // namespace vetra

namespace vetra {
namespace {

// While the island morphs, each frame's window shape is the outline the island draws in that
// frame, and the window's own ground under its antialiased edge is the island's ground as it
// shows then (the pill's black and the panel's ground blending), so nothing of the window shows
// beside the island and its edge does not darken. Without a compositor, as the app's window
// for the island's adapter.
TEST_F(NotchOutlineTest, EachFrameOfAMorphShapesTheWindowToTheOutlineDrawnInIt) {
    auto* island = view.release();
    NotchPanel panel(island);
    ASSERT_FALSE(panel.translucent());
    IslandViewIsland adapter(island, &panel);
    const Shape pill = island->geometry().shape(IslandMode::collapsed);
    panel.setOutline(pill, island->radius(pill));
    struct Case {
        const char* name;
        IslandMode to;
    };
    for (const Case c : {Case{"opening", IslandMode::expanded}, Case{"folding", IslandMode::collapsed}}) {
        SCOPED_TRACE(c.name);
        adapter.to(c.to, false);
        int frames = 0, edgesChecked = 0;
        for (int i = 0; i < 200 && island->isMoving(); ++i) {
            step(1.0 / 60);
            if (!island->isMoving() || i % 3 != 1) continue;
            SCOPED_TRACE(i);
            const IslandStage::Outline drawn = island->drawnOutline();
            EXPECT_EQ(panel.mask(), NotchPanel::outlineRegion(drawn.shape, drawn.radius))
                << "the window's shape is not this frame's outline";
            const auto ground = island->drawnGround();
            ASSERT_TRUE(ground.has_value());
            const ShownEdge edge = shownEdge(panel, drawn.shape, drawn.radius, *ground);
            edgesChecked += edge.pixels;
            EXPECT_EQ(edge.off, 0) << "the edge darkens: " << edge.first;
            ++frames;
        }
        EXPECT_GE(frames, 3) << "the morph was over too soon to look at";
        EXPECT_GT(edgesChecked, 30);
        EXPECT_EQ(island->mode(), c.to);
        const Shape rest = island->geometry().shape(c.to);
        EXPECT_EQ(panel.mask(), NotchPanel::outlineRegion(rest, island->radius(rest))) << "at rest, the rest's outline";
    }
}

} // namespace
} // namespace vetra
