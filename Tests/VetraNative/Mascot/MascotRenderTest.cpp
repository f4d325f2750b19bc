// The main mascot drawn by its layer at 34 points, 2×, in a few moods: the eyes are blue
// where the eye finder says, and each mood's sign is there.
#include "VetraCore/Notch/EyeFinder.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Mascot/MascotMotion.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

TEST(MascotRenderTest, MoodsDrawTheirSigns) {
    MascotMotion::overrideForTesting(false, true);
    Atlas atlas(QStringLiteral(VETRA_SOURCE_ROOT "/Resources/Mascot"));
    const AtlasSet set = *atlas.set(QStringLiteral("vetra-wing"), false);
    auto layer = MascotLayer::create(QStringLiteral("vetra-wing"), 34, &atlas);

    auto render = [&](Mood m) {
        layer->show(m, false, 0);
        return LayerRenderer::renderImage(*layer, layer->bounds(), 2, RenderContext{currentMediaTime(), true});
    };
    // Where the eye finder puts an eye of a state's rest frame, in the 68-pixel render
    // (rows of the picture run down, as in the sheet).
    auto eyeCentre = [&](const QString& state) {
        const int row = int(set.states.indexOf(state));
        const QImage cell = set.image.copy(set.rest * set.cell, row * set.cell, set.cell, set.cell)
                                .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        std::vector<std::uint8_t> px(std::size_t(set.cell * set.cell * 4));
        for (int y = 0; y < set.cell; ++y)
            std::memcpy(px.data() + std::size_t(y * set.cell * 4), cell.constScanLine(y), std::size_t(set.cell * 4));
        const auto e = EyeFinder::eyes(px, set.cell, set.cell);
        const double k = 68.0 / set.cell;
        return QPoint(int((e->left.x0 + e->left.x1 + 1) / 2.0 * k), int((e->left.y0 + e->left.y1 + 1) / 2.0 * k));
    };
    auto countWhere = [](const QImage& img, const QRect& r, auto&& test) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += test(QColor::fromRgba(img.pixel(x, y))) ? 1 : 0;
        return n;
    };
    auto blue = [](const QColor& c) { return c.alpha() > 200 && c.blue() > 200 && c.blue() - c.red() > 100; };
    auto red = [](const QColor& c) { return c.alpha() > 200 && c.red() > 180 && c.green() < 110; };
    auto green = [](const QColor& c) { return c.alpha() > 200 && c.green() > 160 && c.red() < 150 && c.blue() < 160; };

    const QImage idle = render(Mood::idle);
    ASSERT_EQ(idle.size(), QSize(68, 68));
    EXPECT_TRUE(blue(QColor::fromRgba(idle.pixel(eyeCentre(QStringLiteral("idle"))))));
    EXPECT_EQ(QColor::fromRgba(idle.pixel(1, 1)).alpha(), 0); // the corner is clear
    EXPECT_GT(QColor::fromRgba(idle.pixel(34, 34)).alpha(), 200); // the body in the middle

    const QImage error = render(Mood::error);
    EXPECT_GT(countWhere(error, QRect(0, 0, 34, 34), red), 4);  // the worried drop, top left
    EXPECT_EQ(countWhere(idle, QRect(0, 0, 68, 68), red), 0);
    const QImage done = render(Mood::done);
    EXPECT_GT(countWhere(done, QRect(34, 0, 34, 34), green), 4); // the check mark, top right
    EXPECT_EQ(countWhere(idle, QRect(0, 0, 68, 68), green), 0);
    MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
}

} // namespace
} // namespace vetra
