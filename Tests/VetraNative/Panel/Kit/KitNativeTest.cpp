#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>

using namespace vetra;

namespace {

#define S QStringLiteral

struct NativeTest : ::testing::Test {
    void SetUp() override { Theme::resetForTesting(); }
    void TearDown() override {
        ThemeController::shared().choose(ThemePref::light);
        lookChanges(Skin::og);
    }
    // The skin changes as the theme controller announces it.
    static void lookChanges(Skin skin) {
        Theme::setSkin(skin);
        emit ThemeController::shared().styleKeyChanged();
    }
    static QImage render(QWidget& w) {
        w.resize(w.sizeHint());
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    }
};

TEST_F(NativeTest, ThePlatformButtonOfEachKind) {
    struct Case {
        PindleButton::Kind kind;
        bool defaultButton, flat, red;
    };
    const Case cases[] = {
        {PindleButton::Kind::primary, true, false, false},
        {PindleButton::Kind::soft, false, false, false},
        {PindleButton::Kind::ghost, false, true, false},
        {PindleButton::Kind::danger, false, false, true},
    };
    for (const auto& c : cases) {
        QStyleOptionButton o;
        o.palette.setColor(QPalette::ButtonText, Qt::black);
        NativeButtonLook::prepare(o, c.kind, false);
        EXPECT_EQ(bool(o.features & QStyleOptionButton::DefaultButton), c.defaultButton);
        EXPECT_EQ(bool(o.features & QStyleOptionButton::Flat), c.flat);
        const QColor ink = o.palette.color(QPalette::ButtonText);
        EXPECT_EQ(ink.red() > 200 && ink.green() < 80, c.red);
    }
    QFont base;
    base.setPointSizeF(10);
    EXPECT_LT(NativeButtonLook::font(base, true).pointSizeF(), 10);
    EXPECT_EQ(NativeButtonLook::font(base, false).pointSizeF(), 10);
}

TEST_F(NativeTest, KitButtonFollowsTheControlStyle) {
    QPushButton button(S("Approve"));
    kitButton(&button, PindleButton::Kind::primary, false);
    auto* kit = qobject_cast<PindleButtonStyle*>(button.style());
    ASSERT_TRUE(kit);
    EXPECT_EQ(button.sizeHint().height(), 32);
    // Its label is the button's own and it draws the capsule: the middle is the primary ink.
    const QImage og = render(button);
    EXPECT_NE(og.pixelColor(og.width() / 2, 3), QColor(Qt::white));

    lookChanges(Skin::apple);
    EXPECT_TRUE(qobject_cast<NativeButtonStyle*>(button.style()));
    EXPECT_NE(button.sizeHint().height(), 32);

    lookChanges(Skin::aqua);
    EXPECT_TRUE(qobject_cast<PindleButtonStyle*>(button.style()));
    EXPECT_EQ(button.sizeHint().height(), 22);
    EXPECT_GE(button.sizeHint().width(), 72);

    // The action stays the button's.
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(NativeTest, NativeButtonCompactIsSmaller) {
    QPushButton regular(S("Save every change to the notes")), compact(S("Save every change to the notes"));
    nativeButton(&regular, PindleButton::Kind::soft, false);
    nativeButton(&compact, PindleButton::Kind::soft, true);
    EXPECT_LT(compact.sizeHint().width(), regular.sizeHint().width());
    EXPECT_LE(compact.sizeHint().height(), regular.sizeHint().height());
}

TEST_F(NativeTest, PindleButtonUsesThePlatformButtonUnderTheNativeStyle) {
    PindleButton button(S("Send"), {}, PindleButton::Kind::soft, false, {});
    EXPECT_EQ(button.sizeHint().height(), 32);
    lookChanges(Skin::apple);
    QPushButton platform(S("Send"));
    EXPECT_EQ(button.sizeHint(), platform.sizeHint());
    lookChanges(Skin::og);
    EXPECT_EQ(button.sizeHint().height(), 32);
}

TEST_F(NativeTest, ChoiceControlsHandOverToThePlatformControls) {
    lookChanges(Skin::apple);
    QString picked;
    SegmentedPills pills({{S("a"), S("One")}, {S("b"), S("Two")}}, S("b"), true, [&](const QString& v) { picked = v; });
    ASSERT_TRUE(pills.native());
    EXPECT_TRUE(pills.native()->compact());
    EXPECT_EQ(pills.native()->selection(), S("b"));
    pills.native()->segments()[0]->click();
    EXPECT_EQ(picked, S("a"));
    EXPECT_EQ(pills.native()->selection(), S("b")); // the caller decides

    bool on = false;
    PindleToggle toggle(S("Sounds"), [&] { return on; }, [&](bool v) { on = v; });
    ASSERT_TRUE(toggle.native());
    toggle.native()->click();
    EXPECT_TRUE(on);

    int toggles = 0;
    CheckRow row(S("Buy milk"), std::nullopt, false, [&] { ++toggles; });
    ASSERT_TRUE(row.native());
    row.native()->click();
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(row.native()->isChecked());

    // Back to a drawn skin: the platform controls go.
    lookChanges(Skin::og);
    EXPECT_FALSE(pills.native());
    EXPECT_FALSE(toggle.native());
    EXPECT_FALSE(row.native());
}

// The middle lightness of what a control draws: the median luminance of its painted pixels.
double paintedLightness(QWidget& w) {
    w.resize(w.sizeHint());
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, {}, {}, QWidget::DrawChildren);
    std::vector<double> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() == 255)
                values.push_back(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
    if (values.empty()) return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

TEST_F(NativeTest, PlatformControlsDrawInTheColourScheme) {
    lookChanges(Skin::apple);
    QPushButton button(S("Approve"));
    kitButton(&button, PindleButton::Kind::soft, false);
    PindleButton soft(S("Later"), {}, PindleButton::Kind::soft, false, {});
    IconButton round(S("xmark"), S("Close"), false, 28, std::nullopt, {});
    SegmentedPills pills({{S("a"), S("One")}, {S("b"), S("Two")}}, S("b"), false, {});
    bool on = false;
    PindleToggle toggle(S("Sounds"), [&] { return on; }, {});
    CheckRow row(S("Buy milk"), std::nullopt, false, {});
    PindleField field(S("Add a task"), S("plus"));
    ASSERT_TRUE(pills.native() && toggle.native() && row.native());
    struct Case {
        const char* name;
        QWidget* control;
    };
    const Case cases[] = {{"button", &button},
                          {"kit button", &soft},
                          {"round button", &round},
                          {"segments", pills.native()},
                          {"switch", toggle.native()},
                          {"check", row.native()},
                          {"field", field.input()}};
    // The controls were made in the light scheme; the later change reaches them too.
    for (const auto pref : {ThemePref::light, ThemePref::dark, ThemePref::light}) {
        ThemeController::shared().choose(pref);
        const bool dark = ThemeController::shared().current() == ThemeName::dark;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            const double lightness = paintedLightness(*c.control);
            ASSERT_GE(lightness, 0);
            if (dark)
                EXPECT_LT(lightness, 0.4);
            else
                EXPECT_GT(lightness, 0.6);
        }
    }
}

} // namespace

// Unity batches put the next file right after this one.
#undef S
