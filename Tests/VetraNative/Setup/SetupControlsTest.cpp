#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupControls.h"

#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <memory>

using namespace vetra;

namespace {

// Restores the skin a test picked.
struct SkinScope {
    explicit SkinScope(Skin skin) : keep(Theme::skin()) { Theme::setSkin(skin); }
    ~SkinScope() { Theme::setSkin(keep); }
    Skin keep;
};

// The widget's own paint, without its children, over a transparent picture.
QColor ownPaintAt(QWidget* w, QPoint point) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(point);
}

// Equal within rounding, compared premultiplied: a faint colour keeps little of its hue.
bool near(const QColor& a, const QColor& b) {
    const QRgb x = qPremultiply(a.rgba()), y = qPremultiply(b.rgba());
    return std::abs(qRed(x) - qRed(y)) <= 2 && std::abs(qGreen(x) - qGreen(y)) <= 2 && std::abs(qBlue(x) - qBlue(y)) <= 2 &&
           std::abs(qAlpha(x) - qAlpha(y)) <= 2;
}

const QList<SegmentOption> levels{{"0", "Off"}, {"1", "Soft"}, {"2", "Default"}, {"3", "Spicy"}};

} // namespace

TEST(SetupSeg, EachControlStyleGetsItsOwnForm) {
    const ThemeName scheme = ThemeController::shared().current();
    struct Case {
        Skin skin;
        SetupSeg::Form form;
    };
    const QList<Case> cases = {{Skin::og, SetupSeg::Form::pillsOnWash},
                               {Skin::apple, SetupSeg::Form::pills},
                               {Skin::aqua, SetupSeg::Form::radios},
                               {Skin::eink, SetupSeg::Form::pillsOnWash}};
    for (const Case& c : cases) {
        SkinScope skin(c.skin);
        SetupSeg seg(levels, "2", true, {});
        seg.resize(seg.sizeHint());
        EXPECT_EQ(seg.form(), c.form) << rawValue(c.skin).toStdString();
        EXPECT_EQ(seg.radios().size(), c.form == SetupSeg::Form::radios ? 4 : 0);
        EXPECT_EQ(seg.pills() != nullptr, c.form != SetupSeg::Form::radios);
        if (!seg.pills()) continue;
        // The capsule behind the pills is the seg's own paint.
        const QColor behind = ownPaintAt(&seg, seg.pills()->geometry().center());
        if (c.form == SetupSeg::Form::pillsOnWash)
            EXPECT_TRUE(near(behind, TokenStyle::resolved("wash-1", scheme)))
                << rawValue(c.skin).toStdString() << " " << behind.name(QColor::HexArgb).toStdString() << " "
                << TokenStyle::resolved("wash-1", scheme).name(QColor::HexArgb).toStdString();
        else
            EXPECT_EQ(behind.alpha(), 0);
    }
}

TEST(SetupSeg, GelRadiosReportEveryClickAndFollowTheCallersChoice) {
    SkinScope skin(Skin::aqua);
    QStringList picked;
    SetupSeg seg(levels, "2", false, [&](const QString& v) { picked.append(v); });
    const auto radios = seg.radios();
    ASSERT_EQ(radios.size(), 4);
    QStringList labels;
    for (auto* r : radios) labels.append(r->text());
    EXPECT_EQ(labels, QStringList({"Off", "Soft", "Default", "Spicy"}));
    EXPECT_TRUE(radios[2]->isChecked());
    radios[2]->click(); // already chosen: still reported
    radios[3]->click();
    EXPECT_EQ(picked, QStringList({"2", "3"}));
    EXPECT_TRUE(radios[2]->isChecked()) << "the caller owns the choice";
    seg.setChosen("3");
    EXPECT_FALSE(radios[2]->isChecked());
    EXPECT_TRUE(radios[3]->isChecked());
}

TEST(SetupSeg, AppearanceAndStyleDriveTheThemeAndPreviewOnTheNotch) {
    SkinScope skin(Skin::aqua); // radios expose the labels and the clicks
    auto& theme = ThemeController::shared();
    const ThemePref keepPref = theme.pref();
    const ThemeStyle keepStyle = theme.style();
    theme.choose(ThemePref::light);
    theme.chooseStyle(ThemeStyle::colourful);
    QList<PillPreview::Setting> previews;
    ShellRequests shell;
    auto notch = std::make_unique<QObject>();
    QObject::connect(&shell, &ShellRequests::previewWanted, notch.get(), [&](PillPreview::Setting s) { previews.append(s); });

    AppearanceSeg look(theme, &shell, true);
    StyleSeg style(theme, &shell, true);
    EXPECT_EQ(look.accessibleName(), "Appearance");
    EXPECT_EQ(style.accessibleName(), "Style");
    QStringList labels;
    for (auto* r : look.radios()) labels.append(r->text());
    for (auto* r : style.radios()) labels.append(r->text());
    EXPECT_EQ(labels, QStringList({"Light", "Dark", "System", "Colourful", "Black & white"}));

    look.radios()[1]->click();
    EXPECT_EQ(theme.pref(), ThemePref::dark);
    EXPECT_EQ(look.chosen(), "dark");
    style.radios()[1]->click();
    EXPECT_EQ(theme.style(), ThemeStyle::mono);
    EXPECT_EQ(style.chosen(), "mono");
    EXPECT_EQ(previews, QList<PillPreview::Setting>({PillPreview::Setting::theme, PillPreview::Setting::mono}));

    // Without a notch only the choice happens.
    notch.reset();
    look.radios()[2]->click();
    EXPECT_EQ(theme.pref(), ThemePref::system);
    EXPECT_EQ(previews.size(), 2);

    theme.choose(keepPref);
    theme.chooseStyle(keepStyle);
}

TEST(SetupField, SecretHidesTheTextAndReturnSubmitsOnce) {
    const ThemeName scheme = ThemeController::shared().current();
    int submitted = 0;
    SetupField secret("API key", true, [&] { ++submitted; });
    SetupField plain("Name", false);
    EXPECT_EQ(secret.input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secret.input()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(plain.input()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(secret.input()->placeholderText(), "API key");
    EXPECT_EQ(secret.input()->palette().color(QPalette::PlaceholderText).rgba(),
              TokenStyle::resolved("muted", scheme).rgba());
    EXPECT_GE(secret.minimumHeight(), 38);
    secret.input()->setText("sk-123");
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(secret.input(), &ret);
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(secret.input()->text(), "sk-123");
}

TEST(SetupField, FocusRingSwitchesAtOnceWithoutPanelMotionAndFadesOtherwise) {
    struct Case {
        Skin skin;
        bool atOnce;
    };
    for (const Case& c : QList<Case>{{Skin::eink, true}, {Skin::og, false}}) {
        SkinScope skin(c.skin);
        SetupField field("Name", false);
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(field.input(), &in);
        EXPECT_TRUE(field.focused());
        if (c.atOnce)
            EXPECT_EQ(field.ringShown(), 1.0) << rawValue(c.skin).toStdString();
        else
            EXPECT_LT(field.ringShown(), 1.0) << rawValue(c.skin).toStdString();
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(field.input(), &out);
        EXPECT_FALSE(field.focused());
    }
}

TEST(SetupSelect, ShowsTheChosenLabelAndFallsBackToTheFirst) {
    const QList<SegmentOption> options{{"a", "Alpha"}, {"b", "Beta"}};
    struct Case {
        QList<SegmentOption> options;
        QString value;
        QString label;
    };
    const QList<Case> cases = {{options, "b", "Beta"}, {options, "a", "Alpha"}, {options, "zzz", "Alpha"}, {{}, "a", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(SetupSelect::labelFor(c.options, c.value), c.label) << c.value.toStdString();
}

TEST(SetupSelect, NativeStyleIsThePlatformPopUpAndOthersDrawTheirOwnFace) {
    const QList<SegmentOption> options{{"a", "Alpha"}, {"b", "Beta"}};
    {
        SkinScope skin(Skin::apple);
        QStringList set;
        SetupSelect select(options, "zzz", [&](const QString& v) { set.append(v); });
        ASSERT_NE(select.native(), nullptr);
        EXPECT_EQ(select.native()->count(), 2);
        EXPECT_EQ(select.native()->itemText(0), "Alpha");
        EXPECT_EQ(select.value(), "zzz") << "an unknown value is not corrected";
        select.choose(0);
        EXPECT_EQ(set, QStringList({"a"}));
        EXPECT_EQ(select.value(), "a");
    }
    SkinScope skin(Skin::og);
    SetupSelect select(options, "b", {});
    EXPECT_EQ(select.native(), nullptr);
    select.resize(select.sizeHint());
    const ThemeName scheme = ThemeController::shared().current();
    EXPECT_EQ(ownPaintAt(&select, {6, select.height() / 2}).rgb(), TokenStyle::resolved("field", scheme).rgb());
}

// A text field on a setup page (inside the page's styled scroll area) is drawn in the theme:
// in the dark its ground stays dark and its text light, never a white box with pale text.
TEST(SetupField, InTheDarkOnAStyledPageTheFieldStaysDark) {
    for (ThemePref pref : {ThemePref::dark, ThemePref::light}) {
        ThemeController::shared().choose(pref);
        const bool dark = pref == ThemePref::dark;
        QScrollArea scroll;
        SetupKit::styleScroll(&scroll, Qt::gray, 0);
        auto* page = new QWidget;
        page->setAutoFillBackground(false);
        auto* field = new SetupField(QStringLiteral("sk-ant-..."), false, [] {}, page);
        field->setGeometry(0, 0, 300, 38);
        field->input()->setText(QStringLiteral("WWWWWWWW"));
        scroll.setWidget(page);
        scroll.resize(320, 60);
        scroll.show();
        QCoreApplication::processEvents();
        QImage shot(field->size(), QImage::Format_ARGB32);
        shot.fill(dark ? QColor(20, 20, 24) : QColor(250, 250, 250));
        field->render(&shot);
        // The line edit lets the field's ground through: past the text it is the colour of the
        // field beside it, not a box of its own.
        const int middle = field->input()->geometry().center().y();
        const QColor inside = shot.pixelColor(field->input()->geometry().right() - 6, middle);
        const QColor beside = shot.pixelColor(field->input()->geometry().left() - 4, middle);
        EXPECT_LT(std::abs(inside.lightness() - beside.lightness()), 12)
            << (dark ? "dark: " : "light: ") << inside.lightness() << " against " << beside.lightness();
        int darkest = 255, lightest = 0;
        const QRect text = field->input()->geometry().adjusted(2, 6, -field->input()->width() / 2, -6);
        for (int y = text.top(); y < text.bottom(); ++y)
            for (int x = text.left(); x < text.right(); ++x) {
                darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
                lightest = std::max(lightest, shot.pixelColor(x, y).lightness());
            }
        EXPECT_GT(lightest - darkest, 100) << "the text stands out from its ground";
        if (dark) {
            EXPECT_GT(lightest, 180) << "light text in the dark";
        }
    }
    ThemeController::shared().choose(ThemePref::light);
}
