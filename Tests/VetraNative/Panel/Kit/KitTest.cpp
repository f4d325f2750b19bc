#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Panel/Kit/PulseHalo.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Panel/Kit/AquaProgress.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QPainter>
#include <QToolButton>

using namespace vetra;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::resetForTesting(); }
    void TearDown() override { Theme::resetForTesting(); }
};
} // namespace

TEST_F(KitTest, PressLooks) {
    EXPECT_EQ(pressLook(true, true, false), (PressLook{0.95, 1}));
    EXPECT_EQ(pressLook(true, true, true), (PressLook{1, 0.7}));
    EXPECT_EQ(pressLook(false, false, false), (PressLook{1, 0.45}));
    EXPECT_EQ(pressLook(true, false, false), (PressLook{0.95, 0.45}));
    EXPECT_EQ(&pressCurve(true), &Motion::pressDown());
    EXPECT_EQ(&pressCurve(false), &Motion::pressUp());
}

TEST_F(KitTest, NamedMotions) {
    EXPECT_DOUBLE_EQ(Motion::fade().length(), 0.18);
    EXPECT_DOUBLE_EQ(Motion::cut().at(0), 1);
    EXPECT_NEAR(Motion::pressDown().at(0.1), 1, 1e-9);
    EXPECT_GT(Motion::pressDown().at(0.02), 0.02 / 0.1); // ease-out runs ahead early
    const MotionCurve& s = Motion::pressUp();
    EXPECT_NEAR(s.at(s.length()), 1, 0.002);
    double peak = 0;
    for (double t = 0; t < s.length(); t += 0.005) peak = std::max(peak, s.at(t));
    EXPECT_GT(peak, 1.05); // damping 0.55 overshoots
    EXPECT_NEAR(Motion::spring().easing().valueForProgress(1), 1, 0.002);
}

TEST_F(KitTest, KitSwapFollowsTheProfile) {
    EXPECT_EQ(kitSwap(spec(Skin::eink), false), KitSwap::instant);
    EXPECT_EQ(kitSwap(spec(Skin::og), true), KitSwap::fade);
    EXPECT_EQ(kitSwap(spec(Skin::og), false), KitSwap::fadeBlur);
    EXPECT_EQ(kitSwap(spec(Skin::apple), false), KitSwap::fadeBlur);
    EXPECT_EQ(kitSwap(spec(Skin::aqua), false), KitSwap::fade);
}

TEST_F(KitTest, TileEnvironmentIsInherited) {
    QWidget outside;
    EXPECT_EQ(TileEnvironment::ink(&outside).token, S("ink"));
    EXPECT_EQ(TileEnvironment::glyph(&outside).kind, TileGlyph::Kind::none);
    QWidget tile;
    auto* inner = new QWidget(new QWidget(&tile));
    TileEnvironment::setInk(&tile, TokenStyle{S("ink-green")});
    TileEnvironment::setGlyph(&tile, TileGlyph::ofSymbol(S("timer")));
    EXPECT_EQ(TileEnvironment::ink(inner).token, S("ink-green"));
    EXPECT_EQ(TileEnvironment::glyph(inner).symbol, S("timer"));
}

TEST_F(KitTest, HatchAndTicks) {
    const QPainterPath h = SkinLooks::hatch(QRectF(0, 0, 40, 8), 4);
    ASSERT_EQ(h.elementCount(), 24);
    for (int i = 0; i < 12; ++i) {
        const auto from = h.elementAt(2 * i), to = h.elementAt(2 * i + 1);
        EXPECT_DOUBLE_EQ(from.x, -8 + 4 * i);
        EXPECT_DOUBLE_EQ(from.y, 8);
        EXPECT_DOUBLE_EQ(to.x, from.x + 8);
        EXPECT_DOUBLE_EQ(to.y, 0);
    }
    // A gap of nothing would never reach the far edge: no lines at all.
    for (const double gap : {0.0, -4.0, std::nan("")})
        EXPECT_EQ(SkinLooks::hatch(QRectF(0, 0, 40, 8), gap).elementCount(), 0) << gap;
    const QPainterPath t = SkinLooks::ticks(QRectF(0, 0, 100, 80), 60, 6);
    ASSERT_EQ(t.elementCount(), 120);
    EXPECT_NEAR(t.elementAt(0).x, 90, 1e-9);
    EXPECT_NEAR(t.elementAt(1).x, 84, 1e-9);
    const QPointF a(t.elementAt(2).x, t.elementAt(2).y), b(t.elementAt(3).x, t.elementAt(3).y);
    EXPECT_NEAR(std::hypot(a.x() - b.x(), a.y() - b.y()), 3.3, 1e-9);
    EXPECT_GT(t.elementAt(2).y, 40); // clockwise with y downwards
    EXPECT_TRUE(SkinLooks::ticks(QRectF(0, 0, 10, 10), 0, 3).isEmpty());
}

TEST_F(KitTest, OutlineAndMetersFollowTheSkin) {
    auto draw = [](const std::function<void(QPainter&)>& f) {
        QImage img(40, 10, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        f(p);
        return img;
    };
    QPainterPath box;
    box.addRect(QRectF(0, 0, 40, 10));
    auto outline = [&](QPainter& p) { SkinLooks::paintOutline(p, box, ThemeName::light); };
    EXPECT_EQ(qAlpha(draw(outline).pixel(0, 5)), 0);
    Theme::setSkin(Skin::eink);
    const QImage inked = draw(outline);
    EXPECT_EQ(inked.pixelColor(0, 5), QColor(0x14, 0x14, 0x14));
    EXPECT_EQ(qAlpha(inked.pixel(20, 5)), 0);

    // e-ink: a hatched fill whatever the ink; og: a green capsule.
    const auto fill = [&](QPainter& p) {
        SkinLooks::paintMeterFill(p, QRectF(0, 0, 40, 10), TokenStyle{S("ink-green")}, ThemeName::light);
    };
    const QImage hatched = draw(fill);
    EXPECT_LT(hatched.pixelColor(20, 5).green(), 0x50);
    Theme::setSkin(Skin::og);
    const QImage green = draw(fill);
    EXPECT_EQ(green.pixelColor(20, 5), QColor(0x27, 0x76, 0x50));
    EXPECT_EQ(PanelIcon::symbol(PanelIcon::Kind::theme), S("circle.lefthalf.filled"));
    EXPECT_FALSE(SkinLooks::glassed(true));
    Theme::setGlassChosen(true);
    EXPECT_FALSE(SkinLooks::glassRowGroups(true));
}

TEST_F(KitTest, PagePicturesAreGreyInMonochromeSkins) {
    QImage red(1, 1, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    EXPECT_EQ(SkinLooks::pagePicture(red).pixelColor(0, 0), QColor(255, 0, 0));
    Theme::setSkin(Skin::eink);
    EXPECT_EQ(SkinLooks::pagePicture(red).pixelColor(0, 0), QColor(5, 5, 5));
}

TEST_F(KitTest, KitMeter) {
    EXPECT_DOUBLE_EQ(KitMeter::fillWidth(0.01, 200, 4), 4);
    EXPECT_DOUBLE_EQ(KitMeter::fillWidth(1.5, 200, 4), 200);
    EXPECT_DOUBLE_EQ(KitMeter::fillWidth(0.5, 200, 4), 100);
    EXPECT_DOUBLE_EQ(KitMeter::fillOpacity(0), 0);
    EXPECT_DOUBLE_EQ(KitMeter::fillOpacity(0.01), 1);
    EXPECT_DOUBLE_EQ(KitMeter::gelHeight(4), 10);
    EXPECT_DOUBLE_EQ(KitMeter::gelHeight(8), 12);

    KitMeter plain(0, TokenStyle{S("ink")}, 6);
    plain.resize(100, 6);
    EXPECT_EQ(plain.gel(), nullptr);
    const QImage onlyTrack = plain.grab().toImage();
    EXPECT_EQ(onlyTrack.pixelColor(50, 3), onlyTrack.pixelColor(3, 3));
    Theme::setSkin(Skin::aqua);
    KitMeter gel(0.5, TokenStyle{S("ink")}, 4);
    ASSERT_NE(gel.gel(), nullptr);
    EXPECT_DOUBLE_EQ(gel.gel()->barHeight(), 10);
}

TEST_F(KitTest, NativeCheckLeavesTheStateToItsOwner) {
    int toggles = 0;
    NativeCheck check(true, [&] { ++toggles; });
    check.click();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(check.isChecked());
    check.setDone(false);
    EXPECT_FALSE(check.isChecked());
}

TEST_F(KitTest, NativeSegmentsShowTheCallersSelection) {
    std::vector<QString> picks;
    NativeSegments segments({{S("a"), S("Alpha")}, {S("b"), S("Beta")}}, std::nullopt, true,
                            [&](const QString& v) { picks.push_back(v); });
    for (auto* b : segments.segments()) EXPECT_FALSE(b->isChecked());
    segments.segments()[1]->click();
    EXPECT_EQ(picks, std::vector<QString>{S("b")});
    EXPECT_FALSE(segments.segments()[1]->isChecked());
    segments.setSelection(S("b"));
    EXPECT_TRUE(segments.segments()[1]->isChecked());
    EXPECT_EQ(segments.segments()[0]->font().pixelSize(), 11);

    bool on = false;
    int writes = 0;
    NativeSwitch sw(S("Sounds"), [&] { return on; }, [&](bool v) { on = v, ++writes; });
    sw.click();
    EXPECT_TRUE(on);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(sw.accessibleName(), S("Sounds"));
}

TEST_F(KitTest, HaloKeepsItsPulseForTheSameValues) {
    double now = 100;
    FrameClock::shared().setTimeSource([&] { return now; });
    HaloView halo;
    halo.resize(30, 30);
    halo.set(20, 10, S("blue"), 1.6, 1.5, 2.2);
    const auto first = halo.ring()->animation(HaloView::pulseKey);
    ASSERT_TRUE(first);
    halo.set(20, 10, S("blue"), 1.6, 1.5, 2.2);
    EXPECT_EQ(halo.ring()->animation(HaloView::pulseKey), first);
    EXPECT_EQ(halo.key(), S("20|10|blue|1.6|1.5|2.2"));
    EXPECT_DOUBLE_EQ(halo.ring()->opacity(), 0);

    // A pulse with a rest: visible part-way, invisible for the rest of the 2.2 s period.
    auto opacityAt = [&](double t) { return layervalue::toDouble(halo.ring()->presentationValue(S("opacity"), 100 + t)); };
    EXPECT_NEAR(opacityAt(0), 0, 1e-6);
    double peak = 0;
    for (double t = 0; t < 1.6; t += 0.01) peak = std::max(peak, opacityAt(t));
    EXPECT_NEAR(peak, 0.55, 0.01);
    EXPECT_NEAR(opacityAt(2.0), 0, 1e-6);
    EXPECT_NEAR(opacityAt(2.2 + 0.001), 0, 0.02); // the next pulse starts over

    halo.set(20, 10, S("blue"), 1.6, 2.5, 2.2);
    EXPECT_NE(halo.ring()->animation(HaloView::pulseKey), first);
    EXPECT_DOUBLE_EQ(halo.ring()->lineWidth(), 2.5);

    // Back to back pulses start visible.
    halo.set(20, 10, S("blue"), 1.6, 1.5, 1.2);
    now = 200;
    halo.set(20, 10, S("blue"), 1.6, 1.5, 1.25);
    EXPECT_NEAR(layervalue::toDouble(halo.ring()->presentationValue(S("opacity"), 200)), 0.7, 1e-6);
    EXPECT_TRUE(halo.testAttribute(Qt::WA_TransparentForMouseEvents));
    FrameClock::shared().setTimeSource({});
}

TEST_F(KitTest, SymbolIconsDrawKnownNamesOnly) {
    EXPECT_TRUE(SymbolIcons::has(S("xmark")));
    EXPECT_TRUE(SymbolIcons::has(S("circle.lefthalf.filled")));
    const QImage x = SymbolIcons::image(S("xmark"), 16, Qt::red);
    ASSERT_FALSE(x.isNull());
    EXPECT_EQ(x.size(), QSize(16, 16));
    EXPECT_EQ(x.cacheKey(), SymbolIcons::image(S("xmark"), 16, Qt::red).cacheKey());
    EXPECT_EQ(SymbolIcons::cacheKey(S("xmark"), 16, Qt::red, 2), S("xmark|16|#ffff0000|2"));
    int red = 0;
    for (int y = 0; y < 16; ++y)
        for (int px = 0; px < 16; ++px) red += qAlpha(x.pixel(px, y)) > 0 && qRed(x.pixel(px, y)) > 200;
    EXPECT_GT(red, 10);

    // A name no earlier run of this case in the process has logged: the log is process-wide.
    static int round = 0;
    const QString unknown = S("no.such.symbol.") + QString::number(++round);
    const int logged = SymbolIcons::unknownLogged();
    EXPECT_TRUE(SymbolIcons::image(unknown, 16, Qt::red).isNull());
    EXPECT_TRUE(SymbolIcons::image(unknown, 16, Qt::red).isNull());
    EXPECT_EQ(SymbolIcons::unknownLogged(), logged + 1);
    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    SymbolIcons::paint(p, QRectF(0, 0, 8, 8), unknown, Qt::black);
    p.end();
    EXPECT_EQ(qAlpha(canvas.pixel(4, 4)), 0);
}

TEST_F(KitTest, HaloRecoloursWithoutRestartingWhenTheThemeChanges) {
    auto& controller = ThemeController::shared();
    HaloView halo;
    halo.set(20, 10, S("ink"), 1.5, 1.5, 1.2);
    const auto pulse = halo.ring()->animation(HaloView::pulseKey);
    EXPECT_EQ(halo.ring()->strokeColor(), Theme::ns(S("ink"), ThemeName::light));
    controller.choose(ThemePref::dark);
    EXPECT_EQ(halo.ring()->strokeColor(), Theme::ns(S("ink"), ThemeName::dark));
    EXPECT_EQ(halo.ring()->animation(HaloView::pulseKey), pulse);
    controller.choose(ThemePref::light);
    EXPECT_EQ(halo.ring()->strokeColor(), Theme::ns(S("ink"), ThemeName::light));
}
