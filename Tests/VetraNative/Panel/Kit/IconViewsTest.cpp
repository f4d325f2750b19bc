#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Theme/BrandPictures.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QPainter>

using namespace vetra;

namespace {

struct IconViewsTest : ::testing::Test {
    void SetUp() override { Theme::resetForTesting(); }
    void TearDown() override {
        Theme::setSkin(Skin::og);
        Theme::setStyle(ThemeStyle::colourful);
        Theme::resetForTesting();
    }
    static QImage draw(const TileGlyph& glyph, double size) {
        QImage image{int(size), int(size), QImage::Format_ARGB32_Premultiplied};
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintGlyph(p, QRectF(0, 0, size, size), glyph, TokenStyle{QStringLiteral("ink-blue")}, ThemeName::light);
        return image;
    }
};

TEST_F(IconViewsTest, EveryBrandMarkShips) {
    for (int k = 0; k <= int(BrandMark::Kind::youtube); ++k)
        EXPECT_FALSE(BrandPictures::image(BrandMark::Kind(k), 32).isNull()) << rawValue(BrandMark::Kind(k)).toStdString();
    EXPECT_TRUE(BrandMarks::isTemplate(BrandMark::Kind::github));
    EXPECT_FALSE(BrandMarks::isTemplate(BrandMark::Kind::claude));
    EXPECT_TRUE(BrandMarks::isMonoTemplate(BrandMark::Kind::claude));
    EXPECT_FALSE(BrandMarks::isMonoTemplate(BrandMark::Kind::gmail));
}

TEST_F(IconViewsTest, ColourMarksTurnGreyInTheMonochromeLook) {
    const auto hasColour = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200 && c.hsvSaturation() > 60) return true;
            }
        return false;
    };
    const TileGlyph claude = TileGlyph::ofBrand(BrandMark::Kind::claude);
    EXPECT_TRUE(hasColour(draw(claude, 64)));
    Theme::setStyle(ThemeStyle::mono);
    EXPECT_FALSE(hasColour(draw(claude, 64)));
    EXPECT_FALSE(hasColour(draw(TileGlyph::ofBrand(BrandMark::Kind::gmail), 64)));
}

TEST_F(IconViewsTest, BrandGlyphSitsOnAPlateInTheDrawnStyleAndInARingInTheLineStyle) {
    const TileGlyph mark = TileGlyph::ofBrand(BrandMark::Kind::github);
    const QColor plate = TokenStyle::resolved(QStringLiteral("veil-strong"), ThemeName::light);
    QImage drawn = draw(mark, 60);
    EXPECT_EQ(drawn.pixelColor(30, 3).alpha(), plate.alpha()); // the plate reaches the edge
    Theme::setSkin(Skin::eink);
    QImage line = draw(mark, 60);
    EXPECT_EQ(line.pixelColor(30, 7).alpha(), 0); // between the ring and the mark (which starts at 13)
    EXPECT_GT(line.pixelColor(30, 0).alpha(), 0);                      // the ring at the edge
}

TEST_F(IconViewsTest, NoGlyphTakesNoSpaceAndAppsFallBackToTheirSymbol) {
    GlyphView none(TileGlyph::noGlyph(), 40);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    EXPECT_EQ(AppIcons::fallbackSymbol(AppRef::duzaZed), "bubble.left.and.bubble.right.fill");
    EXPECT_FALSE(AppIcons::icon(std::optional<QString>()));
    EXPECT_FALSE(AppIcons::icon(QStringLiteral("")));
    // An app no earlier run of this case in the process has looked up: absences are kept for
    // the process's life.
    static int round = 0;
    const QString missing = QStringLiteral("no.such.app.anywhere.") + QString::number(++round);
    const int before = AppIcons::lookups();
    EXPECT_FALSE(AppIcons::icon(missing));
    EXPECT_FALSE(AppIcons::icon(missing));
    EXPECT_EQ(AppIcons::lookups(), before + 1); // the absence is remembered
}

} // namespace
