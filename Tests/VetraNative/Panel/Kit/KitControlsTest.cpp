#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QPainter>

using namespace vetra;

namespace {

struct ControlsTest : ::testing::Test {
    void SetUp() override { Theme::resetForTesting(); }
    void TearDown() override {
        Theme::setSkin(Skin::og);
        ThemeController::shared().choose(ThemePref::light);
        Theme::resetForTesting();
    }
    static QImage render(QWidget& w, const QColor& ground = Qt::white) {
        w.resize(w.sizeHint());
        QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(ground);
        w.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
    static void near(const QColor& a, const QColor& b, int tolerance = 4) {
        EXPECT_NEAR(a.red(), b.red(), tolerance);
        EXPECT_NEAR(a.green(), b.green(), tolerance);
        EXPECT_NEAR(a.blue(), b.blue(), tolerance);
    }
    static QColor over(const QColor& top, double alpha, const QColor& ground) {
        return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
                                float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
                                float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
    }
};

TEST_F(ControlsTest, SizesByKindAndStyle) {
    EXPECT_EQ(PindleButton::height(PindleButton::Kind::soft, false), 32);
    EXPECT_EQ(PindleButton::height(PindleButton::Kind::soft, true), 28);
    EXPECT_EQ(PindleButton::padding(PindleButton::Kind::ghost, false), 10);
    EXPECT_EQ(PindleButton::padding(PindleButton::Kind::ghost, true), 10);
    EXPECT_EQ(PindleButton::padding(PindleButton::Kind::primary, true), 12);
    Theme::setSkin(Skin::aqua);
    EXPECT_EQ(PindleButton::height(PindleButton::Kind::soft, false), 22);
    EXPECT_EQ(PindleButton::padding(PindleButton::Kind::ghost, true), 12);
    PindleButton tiny(QStringLiteral("Go"), {}, PindleButton::Kind::soft, true, {});
    EXPECT_EQ(tiny.sizeHint().width(), 56);
    Theme::setSkin(Skin::og);
    Keycap key(QStringLiteral("K"));
    EXPECT_EQ(key.sizeHint(), QSize(22, 22));
    EXPECT_GT(Keycap(QStringLiteral("Return")).sizeHint().width(), 22);
}

TEST_F(ControlsTest, GhostInTheLightSchemeHasNoFillUntilHovered) {
    PindleButton ghost(QStringLiteral("Later"), {}, PindleButton::Kind::ghost, false, {});
    EXPECT_EQ(ghost.fill(ThemeName::light).alpha(), 0);
    EXPECT_EQ(ghost.ink(ThemeName::light), TokenStyle::resolved(QStringLiteral("muted-deep"), ThemeName::light));
    EXPECT_EQ(ghost.fill(ThemeName::dark), TokenStyle::resolved(QStringLiteral("wash-1"), ThemeName::dark));
}

TEST_F(ControlsTest, ADisabledButtonDrawsAtReducedOpacity) {
    PindleButton button(QStringLiteral("Approve all"), {}, PindleButton::Kind::danger, false, {});
    const QColor fill = TokenStyle::resolved(QStringLiteral("tint-pink"), ThemeName::light);
    const QPoint probe(8 * 2, int(button.sizeHint().height())); // left end, mid height, no text
    near(render(button).pixelColor(probe), over(fill, fill.alphaF(), Qt::white));
    button.setEnabled(false);
    // The dimming eases in with the press curve; let it land.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    near(render(button).pixelColor(probe), over(fill, fill.alphaF() * 0.45, Qt::white));
}

TEST_F(ControlsTest, TheChosenSegmentIsFilledWithTheInk) {
    const QList<SegmentOption> options{{"a", "Day"}, {"b", "Week"}, {"c", "Month"}};
    QString picked;
    SegmentedPills pills(options, QStringLiteral("b"), false, [&](const QString& v) { picked = v; });
    const auto rects = pills.pillRects();
    const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), ThemeName::light);
    const QColor veil = over(TokenStyle::resolved(QStringLiteral("veil"), ThemeName::light),
                             TokenStyle::resolved(QStringLiteral("veil"), ThemeName::light).alphaF(), Qt::white);
    const QImage image = render(pills);
    const auto at = [&](const QRectF& r) { return image.pixelColor(QPointF(r.left() + 5, r.center().y()).toPoint() * 2); };
    near(at(rects[1]), ink);
    near(at(rects[0]), veil);
    near(at(rects[2]), veil);
    pills.show();
    input::click(&pills, rects[2].center().toPoint());
    EXPECT_EQ(picked, "c");
    EXPECT_EQ(pills.selection(), QStringLiteral("b")); // the caller owns the selection
    pills.setSelection(std::nullopt);
    const QImage none = render(pills);
    near(none.pixelColor(QPointF(rects[1].left() + 5, rects[1].center().y()).toPoint() * 2), veil);
}

TEST_F(ControlsTest, BigTimeSizesAndShrink) {
    EXPECT_EQ(BigTime::pointSize(BigTime::Size::hero), 56);
    EXPECT_DOUBLE_EQ(BigTime::tracking(BigTime::Size::small), -0.84);
    BigTime wide(QStringLiteral("12:45:00"), BigTime::Size::hero, QStringLiteral("ink"));
    const double natural = wide.sizeHint().width();
    EXPECT_DOUBLE_EQ(wide.fitScale(natural + 1), 1);
    EXPECT_NEAR(wide.fitScale(natural * 0.8), 0.8, 0.01);
    EXPECT_DOUBLE_EQ(wide.fitScale(natural * 0.1), 0.6);
}

TEST_F(ControlsTest, ToggleWritesTheFlippedValue) {
    bool on = false;
    PindleToggle toggle(QStringLiteral("Chime"), [&] { return on; }, [&](bool v) { on = v; });
    toggle.show();
    input::click(&toggle);
    EXPECT_TRUE(on);
    input::click(&toggle);
    EXPECT_FALSE(on);
}

} // namespace
