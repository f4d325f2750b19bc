// The question asked before the approval hook is added, on a private X server with a
// window manager: the kit's buttons in light and dark, and the keys a person presses
// (typed by xdotool once the question has the focus away from another window) choose as
// they do in any dialog. With VETRA_SETUP_SHOTS set to a folder, its pictures are kept.
#include "Support/EventLoop.h"

#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Setup/HookQuestion.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

ApproveSetup::Question question() {
    ApproveSetup::Question q;
    q.title = QStringLiteral("Answer Claude Code's permission prompts from the pill?");
    q.body = QStringLiteral("Pindle adds one hook to ~/.claude/settings.json.");
    q.accept = QStringLiteral("Add the hook");
    q.cancel = QStringLiteral("Cancel");
    return q;
}

// The kind a kit button was given, whichever control style draws it.
std::optional<PindleButton::Kind> kitKind(QPushButton* button) {
    if (auto* kit = qobject_cast<PindleButtonStyle*>(button->style())) return kit->kind();
    if (SkinLooks::nativeControls() && qobject_cast<NativeButtonStyle*>(button->style()))
        return PindleButton::Kind::primary; // the platform's own; its kind is not kept
    return std::nullopt;
}

// The pointer in a corner, off every button: a hovered button would read otherwise.
void pointerAway() {
    QProcess mover;
    mover.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("2"), QStringLiteral("2")});
    mover.waitForFinished(5000);
}

QMessageBox* shownQuestion() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->isActiveWindow() ? box : nullptr;
}

} // namespace

TEST(HookQuestionScreen, TheButtonsAreTheKitsInLightAndDark) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    pointerAway();
    HookQuestion::Dialog d = HookQuestion::build(question());
    ASSERT_TRUE(d.add && d.cancel);
    EXPECT_EQ(d.add->text(), "Add the hook");
    EXPECT_EQ(d.cancel->text(), "Cancel");
    if (!SkinLooks::nativeControls()) {
        EXPECT_EQ(kitKind(d.add), PindleButton::Kind::primary);
        EXPECT_EQ(kitKind(d.cancel), PindleButton::Kind::soft);
    } else {
        EXPECT_TRUE(kitKind(d.add) && kitKind(d.cancel));
    }
    const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS");
    QImage pictures[2];
    int i = 0;
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        d.box->show();
        ASSERT_TRUE(test::waitFor([&] { return d.box->isVisible(); }, 5000));
        test::turnTheLoop();
        // The add button is drawn by the kit: its fill is the kit's primary fill.
        const ThemeName scheme = ThemeController::shared().current();
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(d.box->winId()).toImage();
        // Left of the title, halfway down: the fill alone.
        const QPoint inAdd = d.add->mapTo(d.box.get(), QPoint(6, d.add->height() / 2));
        const QColor fill = dynamic_cast<PindleButtonStyle*>(d.add->style())
                                ? PindleButton(QString(), QString(), PindleButton::Kind::primary, false, {}).fill(scheme)
                                : QColor();
        if (fill.isValid()) {
            const QColor seen = shot.pixelColor(inAdd * shot.devicePixelRatio());
            EXPECT_LT(std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) +
                          std::abs(seen.blue() - fill.blue()),
                      40)
                << "the add button shows " << seen.name().toStdString() << ", the kit fills "
                << fill.name().toStdString();
        }
        pictures[i++] = shot;
        if (!shots.isEmpty())
            shot.save(shots + (pref == ThemePref::light ? QStringLiteral("/hook-question-light.png")
                                                        : QStringLiteral("/hook-question-dark.png")));
        d.box->hide();
    }
    EXPECT_NE(pictures[0], pictures[1]);
    ThemeController::shared().choose(ThemePref::light);
}

// Another window has the focus first; the question takes it, with the add button focused,
// and the keys decide: Enter adds, Escape declines, Tab moves the focus so Enter takes the
// other button, and back.
TEST(HookQuestionScreen, KeysChooseAsInAnyDialog) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    struct Case {
        QStringList keys;
        bool added;
    };
    const Case cases[] = {
        {{QStringLiteral("Return")}, true},
        {{QStringLiteral("KP_Enter")}, true},
        {{QStringLiteral("Escape")}, false},
        {{QStringLiteral("Tab"), QStringLiteral("Return")}, false},
        {{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Return")}, true},
    };
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(900, 500, 200, 120);
    other.show();
    for (const Case& c : cases) {
        const std::string name = c.keys.join(u' ').toStdString();
        other.activateWindow();
        ASSERT_TRUE(test::waitFor([&] { return other.isActiveWindow(); }, 5000)) << name;
        bool focusedAdd = false;
        bool typed = false;
        QProcess typist;
        QTimer watch;
        watch.setInterval(50);
        int ticks = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMessageBox* box = shownQuestion();
            if (!typed && box) {
                auto* add = qobject_cast<QPushButton*>(box->focusWidget());
                focusedAdd = add && add->text() == QLatin1String("Add the hook");
                typed = true;
                QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
                typist.start(QStringLiteral("xdotool"), args + c.keys);
            }
            // A question no key reached would hold the test: it goes after ten seconds.
            if (++ticks > 200 && box) box->reject();
        });
        watch.start();
        const bool added = HookQuestion::ask(question());
        watch.stop();
        typist.waitForFinished(5000);
        EXPECT_TRUE(typed) << name << ": the question never had the focus";
        EXPECT_TRUE(focusedAdd) << name << ": the add button had not the focus at first";
        EXPECT_EQ(added, c.added) << name;
        EXPECT_LE(ticks, 200) << name << ": the keys never reached the question";
    }
}

// Tab shows where the focus went: the kit's ring round the button it reached, none round the
// one it left.
TEST(HookQuestionScreen, TheFocusTheKeysMoveShowsOnTheButton) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    if (SkinLooks::nativeControls()) GTEST_SKIP() << "the platform's buttons draw their own focus";
    pointerAway();
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(900, 500, 200, 120);
    other.show();
    ASSERT_TRUE(test::waitFor([&] { return other.isActiveWindow(); }, 5000));
    HookQuestion::Dialog d = HookQuestion::build(question());
    d.box->show();
    ASSERT_TRUE(test::waitFor([&] { return d.box->isActiveWindow() && d.add->hasFocus(); }, 5000));
    test::turnTheLoop();
    // The button and the band round it where its ring lies, less what lies in the other
    // button's band (the two stand side by side).
    const auto around = [&](QPushButton* b) {
        return QRect(b->mapTo(d.box.get(), QPoint()), b->size())
            .adjusted(-FocusRing::reach, -FocusRing::reach, FocusRing::reach, FocusRing::reach)
            .intersected(d.box->rect());
    };
    const auto look = [&](QPushButton* b) {
        d.box->repaint();
        const QRect at = around(b);
        QImage image = QGuiApplication::primaryScreen()->grabWindow(d.box->winId(), at.x(), at.y(), at.width(), at.height()).toImage();
        const QRect other = around(b == d.add ? d.cancel : d.add).intersected(at).translated(-at.topLeft());
        for (int y = other.top(); y <= other.bottom() && !other.isEmpty(); ++y)
            for (int x0 = other.left(); x0 <= other.right(); ++x0) image.setPixel(x0, y, 0xff000000);
        return image;
    };
    const QImage addBefore = look(d.add), cancelBefore = look(d.cancel);
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
    ASSERT_TRUE(test::waitFor([&] { return d.cancel->hasFocus(); }, 5000)) << "Tab moves the focus to Cancel";
    typist.waitForFinished(5000);
    test::turnTheLoop();
    EXPECT_NE(look(d.cancel), cancelBefore) << "the focused button looks as it did";
    EXPECT_EQ(look(d.add), addBefore) << "the button the focus left keeps a mark";
    const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS");
    if (!shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(d.box->winId()).toImage().save(shots + QStringLiteral("/hook-question-tab.png"));
    d.box->hide();
}
