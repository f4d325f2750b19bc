// Without a compositor the window's X shape alone cuts the notch out of the screen: it must
// hold exactly the pixels the island paints, or the window's own ground shows as a fringe
// along the rounded corners.
#include "IslandFixture.h"

#include "VetraNative/Notch/NotchPanel.h"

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
        const QRegion shaped = NotchPanel::outlineRegion(shape, radius);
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
