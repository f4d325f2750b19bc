#include "VetraNative/Notch/PanelMemory.h"

#include "VetraNative/Panel/Tiles/TileKitShadow.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

using namespace vetra;

namespace {

// The shadows of the open panel's cards are composed at each card's size, hundreds of
// kilobytes each at 2x; once the panel has folded, the give-back lets every one of them go.
TEST(PanelMemory, TheGiveBackLetsTheCardsComposedShadowsGo) {
    QImage device(QSize(900, 700), QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(2);
    device.fill(Qt::transparent);
    {
        QPainter p(&device);
        for (const QRectF& card : {QRectF(20, 20, 200, 160), QRectF(20, 200, 300, 120)})
            paintShadowBehind(p, card, ShadowShape::rounded(22), QStringLiteral("sh-2"), ThemeName::light, true);
    }
    ASSERT_GE(ShadowImage::composedHeld(), 2) << "each card size has its composed shadow";
    PanelMemory::giveBack();
    EXPECT_EQ(ShadowImage::composedHeld(), 0);
}

} // namespace
