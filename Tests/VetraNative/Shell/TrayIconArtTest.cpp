#include "VetraNative/Shell/TrayIconArt.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vetra;
using Ink = TrayIconArt::Ink;

namespace {

double lightness(QRgb pixel) { return QColor::fromRgb(pixel).lightnessF(); }

} // namespace

TEST(TrayIconArt, EachInkReadsOnItsPanelAndKeepsStraightEdgesSharp) {
    struct Panel {
        Ink ink;
        QColor panel;
    };
    // A light icon for a dark panel and a dark one for a light panel.
    const Panel panels[] = {{Ink::light, QColor(0x22, 0x22, 0x22)}, {Ink::dark, QColor(0xEE, 0xEE, 0xEE)}};
    for (const auto& [ink, panel] : panels) {
        for (int px : TrayIconArt::sizes) {
            const QImage image = TrayIconArt::draw(px, ink);
            ASSERT_EQ(image.size(), QSize(px, px));
            const int mid = px / 2;
            // Down the middle column: transparent, then solid ink, then transparent, with no
            // half-covered pixel at the pill's long edges.
            int solid = 0;
            for (int y = 0; y < px; ++y) {
                const int alpha = qAlpha(image.pixel(mid, y));
                EXPECT_TRUE(alpha == 0 || alpha == 255) << px << " row " << y << " alpha " << alpha;
                if (alpha == 255) {
                    ++solid;
                    EXPECT_GT(std::abs(lightness(image.pixel(mid, y)) - panel.lightnessF()), 0.75) << px;
                }
            }
            EXPECT_GE(solid, px * 2 / 5) << px;
            EXPECT_LE(solid, px / 2) << px;
            // The corners are clear and the dot in the left cap is cut out.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << px;
            EXPECT_EQ(qAlpha(image.pixel(px - 1, px - 1)), 0) << px;
            const int capCentre = (px - int(std::lround(px * 0.875))) / 2 + int(std::lround(px * 0.4375)) / 2;
            EXPECT_LT(qAlpha(image.pixel(capCentre, mid)), 64) << px;
        }
    }
}

TEST(TrayIconArt, TheIconHoldsAPictureForEveryTraySize) {
    const QIcon icon = TrayIconArt::icon(Ink::light);
    for (int px : TrayIconArt::sizes) {
        const QImage image = icon.pixmap(QSize(px, px), 1.0).toImage();
        EXPECT_EQ(image.size(), QSize(px, px));
        // Exactly the drawn picture, not a scaled neighbour.
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), TrayIconArt::draw(px, Ink::light)) << px;
    }
}

TEST(TrayIconArt, InkFollowsTheTrayThenThePanelThenTheDesktop) {
    using Look = TrayIconArt::PanelLook;
    const QColor white(Qt::white), black(Qt::black), tint2Grey(0x3B, 0x3B, 0x3B), lightGrey(0xD6, 0xD6, 0xD6);
    struct Case {
        const char* what;
        Look look;
        Ink ink;
    };
    const Case cases[] = {
        {"nothing known, light desktop", Look{std::nullopt, std::nullopt, false}, Ink::dark},
        {"nothing known, dark desktop", Look{std::nullopt, std::nullopt, true}, Ink::light},
        {"dark panel under a light desktop", Look{std::nullopt, tint2Grey, false}, Ink::light},
        {"light panel under a dark desktop", Look{std::nullopt, lightGrey, true}, Ink::dark},
        {"tray asks for white over a light panel", Look{white, lightGrey, false}, Ink::light},
        {"tray asks for black under a dark desktop", Look{black, std::nullopt, true}, Ink::dark},
    };
    for (const auto& c : cases) EXPECT_EQ(TrayIconArt::inkFor(c.look), c.ink) << c.what;
}

TEST(TrayIconArt, PanelColourIsTheCommonestColourAroundTheIcon) {
    QImage shot(30, 30, QImage::Format_RGB32);
    shot.fill(QColor(0x33, 0x33, 0x33));
    // The icon itself (bright) and a stray pixel of a neighbouring clock must not count.
    for (int y = 3; y < 27; ++y)
        for (int x = 3; x < 27; ++x) shot.setPixel(x, y, qRgb(250, 250, 250));
    shot.setPixel(0, 15, qRgb(200, 0, 0));
    EXPECT_EQ(TrayIconArt::panelColour(shot, QRect(3, 3, 24, 24)), QColor(0x33, 0x33, 0x33));
    EXPECT_EQ(TrayIconArt::panelColour(shot, QRect(0, 0, 30, 30), 0), std::nullopt);
}
