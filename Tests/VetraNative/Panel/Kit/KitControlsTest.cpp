#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include <QLabel>
#include <QLineEdit>
#include "VetraNative/Panel/Kit/HoldToConfirm.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Panel/Kit/Input.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDir>
#include <cmath>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPushButton>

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

// "sh-2" is a near shadow and a far one pulled in by a negative spread of 24 points: under a
// card both show; under a 34-point disc the far one shrinks to nothing and only the near
// one, a few points deep, is cast.
TEST_F(ControlsTest, AShadowWhoseSpreadSwallowsTheShapeCastsNothing) {
    struct Case {
        QRectF shape;
        bool farShadow;
    };
    const Case cases[] = {{QRectF(60, 20, 34, 34), false}, {QRectF(20, 20, 120, 80), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.width());
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addEllipse(c.shape);
        paintThemeShadow(p, shape, QStringLiteral("sh-2"), ThemeName::light);
        p.end();
        const int x = int(c.shape.center().x());
        EXPECT_GT(qAlpha(image.pixel(x, int(c.shape.bottom()) + 2)), 0) << "the near shadow is cast";
        EXPECT_EQ(qAlpha(image.pixel(x, int(c.shape.bottom()) + 20)) > 0, c.farShadow);
        const double reach = themeShadowReach(QStringLiteral("sh-2"), ThemeName::light, c.shape.size());
        EXPECT_EQ(reach > 20, c.farShadow) << reach;
    }
}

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

// The pills are painted: a reader gets each as a choice of its own with its title, hears
// which one is chosen, and presses one as a click would; the caller still owns the choice.
TEST_F(ControlsTest, AReaderGetsEachPillAndTheChosenOne) {
    const QList<SegmentOption> options{{"a", "Day"}, {"b", "Week"}, {"c", "Month"}};
    QStringList picked;
    SegmentedPills pills(options, QStringLiteral("b"), false, [&](const QString& v) { picked << v; });
    ASSERT_EQ(pills.native(), nullptr) << "the drawn form is the one that paints its pills";
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&pills);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->childCount(), 3);
    const struct {
        const char* title;
        bool chosen;
    } shown[] = {{"Day", false}, {"Week", true}, {"Month", false}};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* pill = reader->child(i);
        ASSERT_NE(pill, nullptr) << i;
        EXPECT_EQ(pill->text(QAccessible::Name), QString::fromUtf8(shown[i].title)) << i;
        EXPECT_EQ(bool(pill->state().selected), shown[i].chosen) << i;
        EXPECT_EQ(bool(pill->state().checked), shown[i].chosen) << i;
        EXPECT_EQ(reader->indexOfChild(pill), i);
    }
    reader->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked, QStringList{QStringLiteral("c")});
    EXPECT_TRUE(reader->child(1)->state().selected); // until the caller passes the new choice back
    pills.setSelection(std::nullopt);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(reader->child(i)->state().selected) << i;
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

TEST_F(ControlsTest, IconButtonColoursTable) {
    const ThemeName l = ThemeName::light;
    const auto token = [&](const char* t) { return TokenStyle::resolved(QString::fromLatin1(t), l); };
    QWidget tile;
    TileEnvironment::setInk(&tile, TokenStyle{QStringLiteral("ink-blue")});
    struct Case {
        bool on;
        std::optional<IconButton::Tint> tint;
        QColor disc, symbol;
    };
    const Case cases[] = {
        {false, std::nullopt, token("raised"), token("ink")},
        {true, std::nullopt, token("ink-blue"), token("on-accent")},
        {true, IconButton::Tint{QStringLiteral("tint-pink"), QStringLiteral("ink-pink")}, token("tint-pink"), token("ink-pink")},
        {false, IconButton::Tint{QStringLiteral("tint-pink"), QStringLiteral("ink-pink")}, token("raised"), token("ink")},
    };
    for (const auto& c : cases) {
        IconButton b(QStringLiteral("pin"), QStringLiteral("Pin"), c.on, 28, c.tint, {}, &tile);
        EXPECT_EQ(b.discColour(l), c.disc) << c.on;
        EXPECT_EQ(b.symbolColour(l), c.symbol) << c.on;
        EXPECT_EQ(b.toolTip(), "Pin");
    }
}

// The on look is painted: a reader hears the button selected while it is on, and nothing
// more while it is off, and presses it as a click would.
TEST_F(ControlsTest, AReaderHearsAnIconButtonSelectedWhileOn) {
    int pressed = 0;
    IconButton b(QStringLiteral("pin"), QStringLiteral("Pin"), false, 28, std::nullopt, [&pressed] { ++pressed; });
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&b);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Pin"));
    EXPECT_EQ(reader->role(), QAccessible::Button);
    EXPECT_FALSE(reader->state().selected);
    b.setOn(true);
    EXPECT_TRUE(reader->state().selected);
    b.setOn(false);
    EXPECT_FALSE(reader->state().selected);
    ASSERT_NE(reader->actionInterface(), nullptr);
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, 1);
}

// The switch is drawn: a reader hears its label and "On" or "Off" from the caller's value,
// and flipping it through the reader writes the value as a tap does.
TEST_F(ControlsTest, AReaderHearsTheSwitchOnOrOff) {
    bool on = false;
    PindleToggle toggle(QStringLiteral("Show calls"), [&on] { return on; }, [&on](bool v) { on = v; });
    ASSERT_EQ(toggle.native(), nullptr) << "the drawn form is the one that paints its state";
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Show calls"));
    EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_FALSE(reader->state().checked);
    ASSERT_NE(reader->actionInterface(), nullptr);
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(on);
    EXPECT_EQ(reader->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(reader->state().checked);
}

TEST_F(ControlsTest, FieldSubmitsAndReportsFocusChanges) {
    int submits = 0;
    QList<bool> focus;
    QWidget window;
    auto* field = new PindleField(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), [&] { ++submits; }, &window);
    auto* other = new QLineEdit(&window);
    field->focusChange = [&](bool on) { focus.append(on); };
    window.show();
    window.activateWindow();
    field->input()->setText(QStringLiteral("Lisbon"));
    input::key(field->input(), Qt::Key_Return);
    input::key(field->input(), Qt::Key_Return);
    EXPECT_EQ(submits, 2);
    EXPECT_EQ(field->input()->text(), "Lisbon");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field->input(), &in);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(field->input(), &out);
    EXPECT_EQ(focus, (QList<bool>{true, false}));
    EXPECT_EQ(field->height(), 34);
    Q_UNUSED(other);
}

TEST_F(ControlsTest, EmptyStateArtFrames) {
    const TileGlyph glyph = TileGlyph::ofSymbol(QStringLiteral("timer"));
    EXPECT_EQ(EmptyState(QStringLiteral("All clear"), QStringLiteral("happy"), true, std::nullopt, glyph).artSize(), QSizeF(92, 68));
    EXPECT_EQ(EmptyState(QStringLiteral("All clear"), QStringLiteral("happy"), false, std::nullopt, glyph).artSize(), QSizeF(68, 68));
    EXPECT_EQ(EmptyState(QStringLiteral("All clear"), QStringLiteral("idle"), false, std::nullopt, TileGlyph::noGlyph()).artSize(), QSizeF(64, 64));
    int runs = 0;
    EmptyState withAction(QStringLiteral("Nothing yet"), QStringLiteral("idle"), false,
                          EmptyState::Action{QStringLiteral("Start"), [&] { ++runs; }}, glyph);
    auto buttons = withAction.findChildren<PindleButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->kind(), PindleButton::Kind::soft);
    EXPECT_TRUE(buttons[0]->compact());
    buttons[0]->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(EmptyState(QStringLiteral("x"), QStringLiteral("idle"), false, std::nullopt, glyph).findChildren<PindleButton*>().isEmpty());
}

// An empty state or a preview keeps its body across a switch of theme, so its words must
// take the new theme's ink, not keep the one they were made with.
TEST_F(ControlsTest, EmptyAndPreviewWordsFollowTheTheme) {
    ThemeController::shared().choose(ThemePref::light);
    EmptyState empty(QStringLiteral("All clear"), QStringLiteral("idle"), false, std::nullopt, TileGlyph::noGlyph());
    PreviewEmpty preview(QStringLiteral("Your graph"), QStringLiteral("Just a name."), std::nullopt, new QWidget);
    const auto inkOf = [](QWidget& w, const QString& text) {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text) return l->palette().color(QPalette::WindowText);
        ADD_FAILURE() << "no label " << text.toStdString();
        return QColor();
    };
    struct Row {
        ThemePref pref;
        ThemeName name;
    };
    for (const Row& r : {Row{ThemePref::dark, ThemeName::dark}, Row{ThemePref::light, ThemeName::light}}) {
        ThemeController::shared().choose(r.pref);
        ASSERT_EQ(ThemeController::shared().current(), r.name);
        EXPECT_EQ(inkOf(preview, QStringLiteral("Your graph")), TokenStyle::resolved(QStringLiteral("ink"), r.name));
        EXPECT_EQ(inkOf(preview, QStringLiteral("Just a name.")), TokenStyle::resolved(QStringLiteral("muted-deep"), r.name));
        EXPECT_EQ(inkOf(empty, QStringLiteral("All clear")), TokenStyle::resolved(QStringLiteral("muted-deep"), r.name));
    }
    EXPECT_NE(TokenStyle::resolved(QStringLiteral("ink"), ThemeName::dark), TokenStyle::resolved(QStringLiteral("ink"), ThemeName::light));
}

// The "Sample" mark sits in the area's top trailing corner on a band of its own: the made-up
// rows start below it, so a badge of theirs at the same corner is never under the mark.
TEST_F(ControlsTest, ASamplesRowsStartBelowItsMark) {
    struct Rows : QWidget {
        QSize sizeHint() const override { return {300, 120}; }
    };
    auto* sample = new Rows;
    sample->setAutoFillBackground(true);
    QPalette red = sample->palette();
    red.setColor(QPalette::Window, Qt::red);
    sample->setPalette(red);
    PreviewEmpty preview(QStringLiteral("Your graph"), std::nullopt, std::nullopt, sample);
    preview.resize(300, 240);
    preview.show();
    auto* mark = preview.findChild<SampleMark*>();
    ASSERT_TRUE(mark);
    const QImage shot = preview.grab().toImage();
    const QRect markAt(mark->mapTo(&preview, QPoint(0, 0)), mark->size());
    ASSERT_GT(markAt.bottom(), 0);
    const auto reddish = [&shot](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > c.green() + 40 && c.red() > c.blue() + 40;
    };
    int redAbove = 0, redBelow = 0;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y <= markAt.bottom(); ++y) redAbove += reddish(x, y) ? 1 : 0;
        redBelow += reddish(x, markAt.bottom() + 12) ? 1 : 0;
    }
    EXPECT_EQ(redAbove, 0) << "the rows reach up beside and under the mark";
    EXPECT_GT(redBelow, 200) << "the rows are not drawn below the mark";
}

TEST_F(ControlsTest, CheckRowLeavesDoneToItsCaller) {
    int toggles = 0;
    CheckRow row(QStringLiteral("Call the bank"), QString(), false, [&] { ++toggles; });
    EXPECT_FALSE(row.showsSub()); // an empty second line is no second line
    EXPECT_EQ(row.sizeHint().height(),
              CheckRow(QStringLiteral("Call the bank"), std::nullopt, false, {}).sizeHint().height());
    EXPECT_GT(CheckRow(QStringLiteral("Call"), QStringLiteral("9:00"), false, {}).sizeHint().height(),
              row.sizeHint().height());
    row.show();
    input::click(&row);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(row.done());
    row.setDone(true);
    EXPECT_EQ(row.accessibleDescription(), "Done");
}

TEST_F(ControlsTest, RollingNumberText) {
    RollingNumber n(1000, BigTime::Size::big, QStringLiteral("ink"));
    EXPECT_EQ(n.text(), "1000");
    n.setValue(-3);
    EXPECT_EQ(n.text(), "-3");
}

TEST_F(ControlsTest, PreviewEmptyShowsOnlyWhatItIsGiven) {
    PreviewEmpty bare(QStringLiteral("Your contribution graph"), std::nullopt, std::nullopt, new QWidget);
    EXPECT_EQ(bare.findChildren<QLabel*>().size(), 1);
    EXPECT_TRUE(bare.findChildren<PindleButton*>().isEmpty());
    EXPECT_TRUE(bare.sampleArea()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_GE(bare.sampleArea()->minimumHeight(), 48);
    PreviewEmpty busy(QStringLiteral("Mail"), QStringLiteral("Connect Gmail."),
                      PreviewEmpty::Action{QStringLiteral("Connect"), {}, true, {}}, new QWidget);
    EXPECT_EQ(busy.findChildren<QLabel*>().size(), 2);
    auto buttons = busy.findChildren<PindleButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_EQ(buttons[0]->kind(), PindleButton::Kind::primary);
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

// A selected chip outside any tile keeps its text readable on its fill in every skin and
// scheme: the text's strongest pixel against the fill at the chip's leading end.
TEST_F(ControlsTest, ASelectedChipReadsInEverySkinAndScheme) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const Skin skin : allSkins)
        for (const ThemePref pref : {ThemePref::light, ThemePref::dark}) {
            Theme::setSkin(skin);
            ThemeController::shared().choose(pref);
            const ThemeName scheme = ThemeController::shared().current();
            SCOPED_TRACE(rawValue(skin).toStdString() + (scheme == ThemeName::dark ? " dark" : " light"));
            Chip chip(QStringLiteral("Yes"), true);
            const QImage image = render(chip, TokenStyle::resolved(QStringLiteral("surface"), scheme));
            const QColor fill = image.pixelColor(5 * 2, 14 * 2);
            double best = 1;
            for (int y = 8 * 2; y < 20 * 2; ++y)
                for (int x = 12 * 2; x < image.width() - 12 * 2; ++x)
                    best = std::max(best, contrast(image.pixelColor(x, y), fill));
            EXPECT_GE(best, 3.0);
        }
}

// A sheet of the controls in both schemes, saved when VETRA_SHOT_DIR names a folder, so
// the looks can be judged by eye; the ground of each sheet is the scheme's surface.
TEST_F(ControlsTest, ControlSheetRendersInBothSchemes) {
    for (auto [skin, pref] : {std::pair{Skin::og, ThemePref::light}, std::pair{Skin::og, ThemePref::dark},
                              std::pair{Skin::aqua, ThemePref::light}, std::pair{Skin::eink, ThemePref::light},
                              std::pair{Skin::apple, ThemePref::light}, std::pair{Skin::apple, ThemePref::dark}}) {
        Theme::setSkin(skin);
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        QWidget sheet;
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto row = [&] {
            auto* r = new QHBoxLayout;
            r->setSpacing(10);
            column->addLayout(r);
            return r;
        };
        auto* buttons = row();
        buttons->addWidget(new PindleButton(QStringLiteral("Approve"), QStringLiteral("checkmark"), PindleButton::Kind::primary, false, {}));
        buttons->addWidget(new PindleButton(QStringLiteral("Soft"), {}, PindleButton::Kind::soft, false, {}));
        buttons->addWidget(new PindleButton(QStringLiteral("Ghost"), {}, PindleButton::Kind::ghost, false, {}));
        buttons->addWidget(new PindleButton(QStringLiteral("Deny"), {}, PindleButton::Kind::danger, true, {}));
        auto* off = new PindleButton(QStringLiteral("Disabled"), {}, PindleButton::Kind::primary, true, {});
        off->setEnabled(false);
        buttons->addWidget(off);
        buttons->addWidget(new Keycap(QStringLiteral("Esc")));
        auto* plain = new QPushButton(QStringLiteral("Kit"));
        kitButton(plain, PindleButton::Kind::soft, false);
        buttons->addWidget(plain);
        buttons->addStretch();
        auto* choices = row();
        choices->addWidget(new SegmentedPills({{"d", "Day"}, {"w", "Week"}, {"m", "Month"}}, QStringLiteral("w"), false, {}));
        bool on = true;
        choices->addWidget(new PindleToggle(QStringLiteral("On"), [&] { return on; }, {}));
        choices->addWidget(new Chip(QStringLiteral("Yes"), true));
        choices->addWidget(new Chip(QStringLiteral("No"), false));
        auto* task = new CheckRow(QStringLiteral("Buy milk"), std::nullopt, true, {});
        task->setFixedWidth(120);
        choices->addWidget(task);
        choices->addStretch();
        auto* icons = row();
        icons->addWidget(new IconButton(QStringLiteral("pin"), QStringLiteral("Pin"), true, 28, std::nullopt, {}));
        icons->addWidget(new IconButton(QStringLiteral("xmark"), QStringLiteral("Close"), false, 28, std::nullopt, {}));
        auto* field = new PindleField(QStringLiteral("Add a task"), QStringLiteral("plus"));
        field->setFixedWidth(220);
        icons->addWidget(field);
        icons->addStretch();
        auto* holds = row();
        auto* hold = new HoldToConfirm(QStringLiteral("Hold to approve"), 0.9, {});
        hold->setFixedWidth(220);
        holds->addWidget(hold);
        holds->addWidget(new BigTime(QStringLiteral("12:45"), BigTime::Size::small, QStringLiteral("ink")));
        holds->addStretch();
        sheet.resize(760, 240);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 600)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(TokenStyle::resolved(QStringLiteral("surface"), scheme));
        sheet.render(&image, {}, {}, QWidget::DrawChildren);
        // An idle hold shows no fill: its leading end is the track ("veil") under the 15 %
        // ink wash, over the ground.
        QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
        expected.fill(TokenStyle::resolved(QStringLiteral("surface"), scheme));
        {
            QPainter p(&expected);
            p.fillRect(0, 0, 1, 1, TokenStyle::resolved(QStringLiteral("veil"), scheme));
            QColor wash = TokenStyle::resolved(QStringLiteral("ink"), scheme);
            wash.setAlphaF(wash.alphaF() * 0.15f);
            p.fillRect(0, 0, 1, 1, wash);
        }
        const QPoint leading = hold->mapTo(&sheet, QPoint(12, 16)) * 2;
        near(image.pixelColor(leading), expected.pixelColor(0, 0), 3);
        if (const QByteArray dir = qgetenv("VETRA_SHOT_DIR"); !dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir))
                           .filePath(QStringLiteral("kit-%1-%2.png")
                                         .arg(rawValue(skin), scheme == ThemeName::dark ? "dark" : "light")));
    }
}

} // namespace
