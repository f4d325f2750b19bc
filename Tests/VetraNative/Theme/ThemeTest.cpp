#include "VetraNative/Theme/Theme.h"

#include "Support/TempDir.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <malloc.h>

using namespace vetra;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
QString hex(const QColor& c) { return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper(); }

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::resetForTesting(); }
    void TearDown() override { Theme::resetForTesting(); }
};
} // namespace

TEST_F(ThemeTest, FixedColoursAreKeyedByNameStyleSkinAndToken) {
    Theme::setStyle(ThemeStyle::mono);
    EXPECT_EQ(Theme::cacheKey(ThemeName::dark, S("ink")), S("dark.mono.og.ink"));
    EXPECT_EQ(hex(Theme::ns(S("ink"), ThemeName::dark)), S("#F5F5F5"));
    Theme::setStyle(ThemeStyle::colourful);
    EXPECT_EQ(Theme::cacheKey(ThemeName::dark, S("ink")), S("dark.colourful.og.ink"));
    EXPECT_EQ(hex(Theme::ns(S("ink"), ThemeName::dark)), S("#F5F6F9"));
    Theme::setStyle(ThemeStyle::mono);
    EXPECT_EQ(hex(Theme::ns(S("ink"), ThemeName::dark)), S("#F5F5F5"));
    Theme::setSkin(Skin::eink);
    EXPECT_EQ(hex(Theme::ns(S("ground"), ThemeName::light)), S("#E2E2DD"));
}

TEST_F(ThemeTest, MissingTokensFallBackDifferently) {
    EXPECT_EQ(hex(Theme::ns(S("no-such-token"), ThemeName::light)), S("#FF00FF"));
    EXPECT_EQ(TokenStyle{S("no-such-token")}.resolve(ThemeName::dark).alpha(), 0);
    // panel-tint exists only in skin overlays: og falls back to magenta via the light table.
    EXPECT_EQ(hex(Theme::ns(S("panel-tint"), ThemeName::light)), S("#FF00FF"));
    Theme::setSkin(Skin::aqua);
    EXPECT_EQ(hex(TokenStyle{S("panel-tint")}.resolve(ThemeName::light)), S("#66FFFFFF"));
}

TEST_F(ThemeTest, CurrentAppearanceColours) {
    Theme::setAppearance(ThemeName::light);
    EXPECT_EQ(hex(Theme::ns(S("surface"))), S("#FFFFFF"));
    Theme::setAppearance(ThemeName::dark);
    EXPECT_EQ(hex(Theme::ns(S("surface"))), S("#16171B"));
    EXPECT_EQ(Theme::palette(ThemeName::dark).color(QPalette::Window), Theme::ns(S("ground"), ThemeName::dark));
}

TEST_F(ThemeTest, AccentComesFromTheDesktopOrTheFallback) {
    Theme::setSkin(Skin::apple);
    const QColor fallback = Theme::ns(S("blue"), ThemeName::light);
    EXPECT_NEAR(fallback.redF(), 0.04, 0.003);
    EXPECT_NEAR(fallback.greenF(), 0.52, 0.003);
    EXPECT_NEAR(fallback.blueF(), 1.0, 0.003);
    Theme::setAccent(QColor(200, 10, 20));
    EXPECT_EQ(Theme::ns(S("blue"), ThemeName::light), QColor(200, 10, 20));
    EXPECT_EQ(TokenStyle{S("sw-on")}.resolve(ThemeName::dark), QColor(200, 10, 20));
}

TEST_F(ThemeTest, PrimaryFollowsTheControlFamily) {
    EXPECT_EQ(PrimaryStyle::resolve(ThemeName::light), Theme::ns(S("ink"), ThemeName::light));
    const QColor dark = PrimaryStyle::resolve(ThemeName::dark);
    EXPECT_EQ(dark, Theme::vivid(Theme::ns(S("ink-blue"), ThemeName::dark), 1.3, 0.94));
    EXPECT_NE(dark, Theme::ns(S("ink-blue"), ThemeName::dark));
    EXPECT_EQ(PrimaryStyle::resolve(ThemeName::dark, TokenStyle{S("ink-green")}),
              Theme::vivid(Theme::ns(S("ink-green"), ThemeName::dark), 1.3, 0.94));
    Theme::setStyle(ThemeStyle::mono);
    EXPECT_EQ(PrimaryStyle::resolve(ThemeName::dark), Theme::ns(S("ink"), ThemeName::dark));
    Theme::setSkin(Skin::aqua);
    EXPECT_EQ(PrimaryStyle::resolve(ThemeName::light), Theme::ns(S("blue"), ThemeName::light));
}

TEST_F(ThemeTest, VividScalesSaturationAndBrightnessWithCaps) {
    const QColor in = QColor::fromHsvF(0.5f, 0.5f, 0.5f, 0.8f);
    float h, s, v, a;
    Theme::vivid(in, 1.3, 0.94).toHsv().getHsvF(&h, &s, &v, &a);
    EXPECT_NEAR(s, 0.65, 0.01);
    EXPECT_NEAR(v, 0.47, 0.01);
    EXPECT_NEAR(a, 0.8, 0.01);
    Theme::vivid(in, 3, 3).toHsv().getHsvF(&h, &s, &v, &a);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(v, 1);
}

TEST_F(ThemeTest, MaterialAndGlass) {
    EXPECT_FALSE(Theme::glass());
    Theme::setGlassChosen(true);
    EXPECT_FALSE(Theme::glass()); // no glass material on this desktop
    EXPECT_EQ(Theme::material(), SkinSpec::Material::solid);
    Theme::setSkin(Skin::aqua);
    EXPECT_EQ(Theme::material(), SkinSpec::Material::pinstripe);
    Theme::setSkin(Skin::apple);
    EXPECT_EQ(Theme::material(), SkinSpec::Material::vibrancy);
}

TEST_F(ThemeTest, GreyImage) {
    QImage img(3, 1, QImage::Format_RGBA8888);
    img.setPixelColor(0, 0, QColor(255, 0, 0));
    img.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    img.setPixelColor(2, 0, QColor(255, 255, 255, 128));
    const auto grey = Theme::greyImage(img);
    ASSERT_TRUE(grey.has_value());
    const QImage out = grey->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const uchar* px = out.constScanLine(0);
    EXPECT_EQ(px[0], 5);
    EXPECT_EQ(px[1], 5);
    EXPECT_EQ(px[2], 5);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[7], 0);
    // White: ((0.1 + 0.4 + 0.5) - 0.5) * 1.2 + 0.5 = 1.1, clamped to 1, times alpha.
    EXPECT_EQ(px[8], px[11]);
    EXPECT_FALSE(Theme::greyImage(QImage()).has_value());
}

TEST_F(ThemeTest, RegistersOnlyTrueTypeAndOpenTypeFiles) {
    // The font database keeps what it registered for the process: the copies stay with it, or
    // a later case asking for Literata could be given a face whose file is gone.
    static vetra::test::TempDir dir;
    QFile::copy(S(":/Fonts/Literata-Regular.ttf"), dir.path() + S("/A.TTF"));
    QFile::copy(S(":/Fonts/Literata-Bold.ttf"), dir.path() + S("/B.otf"));
    QFile::copy(S(":/Fonts/Literata-Bold.ttf"), dir.path() + S("/C.woff"));
    EXPECT_EQ(Theme::registerFonts(dir.path()), 2);
    EXPECT_EQ(Theme::registerFonts(dir.path() + S("/missing")), 0);
}

namespace {
// Bytes the heap hands out now, in every arena and in blocks of their own.
qint64 heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}
} // namespace

// The bundled fonts are 1.7 MB: registered from their paths, each was read whole into the heap
// (and each face drawn once more). Registered where the program holds them, the heap grows by
// fontconfig's notes on them alone, and every face still draws.
TEST_F(ThemeTest, TheBundledFontsAreRegisteredWhereTheProgramHoldsThem) {
    const qint64 before = heapInUse();
    // The og skin's faces at once, the e-ink skin's with their first font.
    ASSERT_EQ(Theme::registerFonts(), 8);
    Theme::font(Theme::Face::text, 14, 400, Skin::eink);
    Theme::font(Theme::Face::mono, 14, 400, Skin::eink);
    const qint64 grown = heapInUse() - before;
    EXPECT_LT(grown, 1024 * 1024) << "registering the fonts took " << grown << " bytes of heap";

    QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
    for (const char* family : {"Geist", "Geist Mono", "IBM Plex Mono", "Literata"}) {
        QFont font(S(family));
        font.setPixelSize(14);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 30, S("Quiet agents, 0123456789"));
        painter.end();
        EXPECT_EQ(QFontInfo(font).family(), S(family));
        int inked = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                inked += canvas.pixel(x, y) != 0xffffffffu;
        EXPECT_GT(inked, 100) << family << " drew nothing";
    }
}

TEST_F(ThemeTest, BundledFacesAreCachedOnlyOnceRegistered) {
    // The eink skin names Literata; the og skin Geist. Before registration Geist falls back.
    const bool geistKnown = QFontDatabase::hasFamily(S("Geist"));
    if (!geistKnown) {
        const QFont before = Theme::font(Theme::Face::text, 13, 400);
        EXPECT_NE(QFontInfo(before).family(), S("Geist"));
        EXPECT_FALSE(Theme::fontCached(Theme::Face::text, 13, 400));
    }
    EXPECT_EQ(Theme::registerFonts(), 8);
    const QFont text = Theme::font(Theme::Face::text, 13, 600);
    EXPECT_EQ(QFontInfo(text).family(), S("Geist"));
    EXPECT_EQ(text.weight(), 600);
    EXPECT_TRUE(Theme::fontCached(Theme::Face::text, 13, 600));
    EXPECT_EQ(QFontInfo(Theme::font(Theme::Face::mono, 13, 400)).family(), S("Geist Mono"));

    // IBM Plex Mono takes its static weights.
    const std::pair<double, int> plex[] = {{600, QFont::DemiBold}, {500, QFont::Medium}, {400, QFont::Normal}};
    for (const auto& [w, want] : plex) {
        const QFont f = Theme::font(Theme::Face::mono, 13, w, Skin::eink);
        EXPECT_EQ(QFontInfo(f).family(), S("IBM Plex Mono"));
        EXPECT_EQ(f.weight(), want) << w;
    }
    // A face the desktop lacks falls back to the system font and is cached.
    const QFont aqua = Theme::font(Theme::Face::text, 12, 700, Skin::aqua);
    EXPECT_TRUE(Theme::fontCached(Theme::Face::text, 12, 700, Skin::aqua));
    EXPECT_EQ(aqua.weight(), QFont::Bold);
}

TEST_F(ThemeTest, EnterCurve) {
    const auto a = Theme::enter();
    EXPECT_EQ(a.ms, 220);
    EXPECT_NEAR(a.curve.valueForProgress(1.0), 1.0, 1e-6);
    EXPECT_GT(a.curve.valueForProgress(0.3), 0.8);
}
