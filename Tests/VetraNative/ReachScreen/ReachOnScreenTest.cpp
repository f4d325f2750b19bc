// What the user's settings and actions reach, in the app as the start-up builds it on a fresh
// home (a private X server with openbox, another program's terminal active first, no sound
// server, no keyring, no hub): the Look picked in Setup redraws the pill, a preview gives the
// pill its faces back, the demo home comes on from Setup with no hub, Home Assistant's Test
// answers under its button, a copied video link asks on the pill before anything plays, and
// the clipboard picker lists on no taskbar, not even after its manager lost its states. Clicks
// and keys go through XTest, the clipboard is filled by another X client, and the pill is read
// from the root window's framebuffer.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/AppServices.h"

#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/PillPreviewPlayer.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EndsWithProgram.h"
#include "Support/EventLoop.h"
#include "Support/LocalHTTP.h"
#include "Support/RootScreen.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "../StartScreen/AppStartOnScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;

namespace {

// The sample sessions' first: Claude Code in "checkout-api", running Bash.
const QString sampleSession = QStringLiteral("7f1c2a90-0000-4000-8000-000000000001");

// Pixels of the kinds the pill draws in its two looks, as the framebuffer shows them.
bool claudeMark(QRgb c) { return qRed(c) > 170 && qGreen(c) > 85 && qGreen(c) < 150 && qBlue(c) < 120; }
bool mascotBody(QRgb c) {
    return qRed(c) >= 35 && qRed(c) <= 90 && qGreen(c) >= 35 && qGreen(c) <= 90 && qBlue(c) >= 70 && qBlue(c) <= 125 &&
           qBlue(c) - qRed(c) >= 20;
}
bool siblingGreen(QRgb c) { return qGreen(c) > 60 && qGreen(c) - qRed(c) > 40 && qBlue(c) > 40 && qBlue(c) < qGreen(c); }
int count(const QImage& shot, bool (*kind)(QRgb)) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) n += kind(shot.pixel(x, y));
    return n;
}

class ReachOnScreen : public test::AppStartOnScreen {
protected:
    test::TempDir runDir;
    ScopedEnv socket{"PINDLE_APPROVE_SOCKET", runDir.file(QStringLiteral("approve.sock")).toUtf8()};
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    ScopedEnv drawn{"VETRA_OFFSCREEN", std::nullopt};
    std::optional<ScopedEnv> samples;

    // What a case set going in Setup (a row's Test gathers the machine's facts again after its
    // answer) ends before the app does: a gathering still waiting when the app goes is never
    // resumed, and the sanitizer reads its frame as a leak.
    void TearDown() override {
        if (app && app->setupWindow()) {
            EXPECT_TRUE(waitFor([&] { return !app->setupWindow()->model().refreshing(); }, 30000))
                << "Setup was still gathering facts when the case ended";
        }
        test::AppStartOnScreen::TearDown();
    }

    void SetUp() override {
        test::AppStartOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!x->hasXTest()) GTEST_SKIP() << "no XTest";
        // A case that stopped halfway may have left a button down.
        for (const auto& [button, mask] : {std::pair{uint8_t(1), Qt::LeftButton}, std::pair{uint8_t(3), Qt::RightButton}})
            if (QGuiApplication::mouseButtons() & mask) press(button, false);
    }

    // The app as main() starts it, its pill at rest on the screen; with the sample sessions
    // when asked.
    void start(bool sessions = false) {
        if (sessions) samples.emplace("VETRA_FAKE_SESSIONS", QByteArray("1"));
        Env::resetForTesting();
        ASSERT_NE(startApp(), nullptr);
        ASSERT_TRUE(waitFor([&] { return panel()->isVisible(); }, 30000));
        awayFromThePill();
        restingPill();
    }
    NotchPanel* panel() const { return app->notchPanel(); }
    IslandView* island() const { return panel()->island(); }
    QRect screen() const { return NotchScreen::screen()->geometry(); }

    void pointTo(QPoint at) {
        test::pointTo(*x, at);
        waitFor([&] { return x->pointer() == at; }, 5000);
    }
    // A button goes down or up, and the app has seen it when this returns.
    void press(uint8_t button, bool down) {
        xcb_test_fake_input(x->xcb(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        x->flush();
        const Qt::MouseButton mask = button == 3 ? Qt::RightButton : Qt::LeftButton;
        ASSERT_TRUE(waitFor([&] { return bool(QGuiApplication::mouseButtons() & mask) == down; }, 10000))
            << "the app never saw the button go " << (down ? "down" : "up");
    }
    void click(QPoint at, uint8_t button = 1) {
        pointTo(at);
        press(button, true);
        press(button, false);
    }
    // A widget clicked where the screen shows it: once the app has seen the pointer arrive over
    // it. A window the manager is still moving stands elsewhere than Qt already places it.
    // A row that opened above it may still be growing, so it is kept in sight meanwhile.
    void click(QWidget* w) {
        const bool over = waitFor([&] {
            scrollTo(w);
            pointTo(w->mapToGlobal(w->rect().center()));
            return w->underMouse();
        }, 10000);
        EXPECT_TRUE(over) << "the pointer never came over " << w->objectName().toStdString();
        click(w->mapToGlobal(w->rect().center()));
    }
    ClipPicker* openPicker();
    QList<xcb_window_t> taskbarEntries() const;
    // The window says to taskbars and pagers that it is none of theirs.
    bool offTaskbars(xcb_window_t window) const;
    void awayFromThePill() { pointTo(QPoint(screen().center().x() + 300, screen().bottom() - 10)); }

    bool previewing() const {
        const PillPreviewPlayer* player = app->notch()->previewPlayer();
        return (player && player->run()) || island()->demo().has_value();
    }
    void restingPill() {
        ASSERT_TRUE(waitFor([&] {
            return island()->mode() == IslandMode::collapsed && !island()->isMoving() && !previewing() &&
                   !app->notch()->asking();
        }, 30000)) << "the pill never came to rest";
    }
    // The band at the top centre where the pill, its wings and its bubble show.
    QRect pillBand() const {
        const QRect frame = panel()->frame();
        const Shape o = panel()->outline();
        return QRect(frame.left() + int(o.left) - 60, frame.top(), int(o.width()) + 120, int(o.height) + 2);
    }
    QImage pillShot() { return test::settledFramebuffer(pillBand()); }

    // Setup, opened from the pill's own menu, its window standing clear of the pill.
    QWidget* openSetup() {
        click(pillBand().center(), 3);
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitFor([&] {
            menu = shown<QMenu>();
            return menu != nullptr;
        })) << "the pill's menu never came";
        if (!menu) return nullptr;
        QAction* setup = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Setup")) setup = a;
        EXPECT_NE(setup, nullptr) << "no Setup in the pill's menu";
        if (!setup) return nullptr;
        click(menu->mapToGlobal(menu->actionGeometry(setup).center()));
        QWidget* window = nullptr;
        EXPECT_TRUE(waitFor([&] {
            window = app->setupWindow() ? app->setupWindow()->window() : nullptr;
            return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
        }, 30000)) << "Setup never opened";
        if (!window) return nullptr;
        // The pointer on its way to the right click opened the panel, which may still be
        // growing as the menu goes: the notch window takes the pointer only where the island is
        // drawn, so a pointer led off before the panel reached it has never been in the panel
        // since the menu took it, nothing tells the panel it left, and it stays open. The user
        // moves on from a panel that has landed around the pointer.
        EXPECT_TRUE(waitFor([&] { return !island()->isMoving(); }, 30000)) << "the island never landed";
        awayFromThePill();
        window->move(window->x(), 90);
        waitFor([&] { return window->frameGeometry().top() >= 80; }, 10000);
        // No taller than the screen leaves it below the pill: a foot past the screen's edge
        // would keep an opened row's last controls out of the pointer's reach.
        const int room = screen().bottom() - 10 - window->frameGeometry().top() -
                         (window->frameGeometry().height() - window->height());
        if (window->height() > room) {
            window->resize(window->width(), room);
            waitFor([&] { return window->frameGeometry().bottom() <= screen().bottom(); }, 10000);
        }
        restingPill();
        return window;
    }
    template <class W>
    static W* shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
        return nullptr;
    }
    static bool onScreen(QWidget* w) { return w && w->isVisible() && !w->visibleRegion().isEmpty(); }
    // A widget of the window, scrolled into sight as the user scrolls to it.
    // Scrolled again while a panel above it still grows and moves it down, until its middle,
    // where it is clicked, is in sight.
    // Scrolled into sight as the user scrolls to it, on the screen too.
    static bool scrollTo(QWidget* w) {
        for (QScrollArea* scroll : w->window()->findChildren<QScrollArea*>())
            if (scroll->widget() && scroll->widget()->isAncestorOf(w)) scroll->ensureWidgetVisible(w, 40, 80);
        return onScreen(w) && w->visibleRegion().contains(w->rect().center()) &&
               NotchScreen::screen()->geometry().contains(w->mapToGlobal(w->rect().center()));
    }
    static void bringIntoView(QWidget* window, QWidget* w) {
        Q_UNUSED(window);
        waitFor([&] { return scrollTo(w); }, 10000);
        test::turnTheLoop();
    }
    // Setup's page named `page` (its sidebar entry clicked) with the row `row` opened.
    QWidget* openRow(QWidget* window, const QString& page, const QString& row) {
        QWidget* nav = window->findChild<QWidget*>(QStringLiteral("nav-") + page);
        EXPECT_TRUE(nav && onScreen(nav)) << "no " << page.toStdString() << " in the sidebar";
        if (!nav) return nullptr;
        click(nav);
        QWidget* head = nullptr;
        EXPECT_TRUE(waitFor([&] {
            head = window->findChild<QWidget*>(QStringLiteral("row-") + row);
            return onScreen(head);
        })) << "no " << row.toStdString() << " row";
        if (!head) return nullptr;
        auto* expand = head->findChild<QAbstractButton*>(QStringLiteral("expand"));
        EXPECT_NE(expand, nullptr);
        if (!expand) return nullptr;
        click(expand);
        QWidget* panel = nullptr;
        EXPECT_TRUE(waitFor([&] {
            QWidget* now = window->findChild<QWidget*>(QStringLiteral("row-") + row);
            panel = now ? now->findChild<QWidget*>(QStringLiteral("panel-") + row) : nullptr;
            return onScreen(panel);
        })) << "the " << row.toStdString() << " row never opened";
        return panel;
    }
    // What the open row's Status line says now.
    static QString statusLine(QWidget* window, const QString& row) {
        QWidget* r = window->findChild<QWidget*>(QStringLiteral("row-") + row);
        QWidget* fact = r ? r->findChild<QWidget*>(QStringLiteral("fact-Status")) : nullptr;
        auto* value = fact ? fact->findChild<SetupText*>(QStringLiteral("factValue")) : nullptr;
        return value ? value->text() : QString();
    }
    static void keep(const QString& name) { test::keepShot(test::rootFramebuffer(), name); }
};

// Professional, picked with Setup's own Look control, redraws the pill at once, with no
// change of theme: the mascot goes, and the sample session stands as its tool's mark. The
// pill then is the one a change of theme draws for that look.
TEST_F(ReachOnScreen, TheLookPickedInSetupReachesThePillWithoutAThemeChange) {
    start(true);
    ASSERT_EQ(ThemeController::shared().mascot(), MascotMode::vetra);
    const QImage before = pillShot();
    ASSERT_GT(count(before, mascotBody), 15) << "the mascot is not on the pill to begin with";
    ASSERT_EQ(count(before, claudeMark), 0);
    QWidget* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    SegmentedPills* look = nullptr;
    for (auto* pills : setup->findChildren<SegmentedPills*>())
        if (pills->accessibleName() == QLatin1String("Look") && onScreen(pills)) look = pills;
    ASSERT_NE(look, nullptr) << "no Look control on Setup's first page";
    ASSERT_EQ(look->pillRects().size(), 2);
    click(look->mapToGlobal(look->pillRects()[1].center().toPoint()));
    ASSERT_TRUE(waitFor([] { return ThemeController::shared().mascot() == MascotMode::professional; }))
        << "the click picked nothing";
    awayFromThePill();
    restingPill();
    const QImage professional = pillShot();
    keep(QStringLiteral("look-professional"));
    // A few of the status dot's edge pixels share the mascot's slate; the mascot has scores.
    EXPECT_LT(count(professional, mascotBody), 8) << "the mascot is still on the pill";
    EXPECT_GT(count(professional, claudeMark), 15) << "the session's Claude mark is not on the pill";
    // What a change of theme draws for the same look.
    for (const ThemePref pref : {ThemePref::dark, ThemePref::light}) {
        ThemeController::shared().choose(pref);
        test::turnTheLoop();
    }
    restingPill();
    const QImage themed = pillShot();
    EXPECT_LE(test::changedPixels(professional, themed), 8) << "the pill changed again with the theme";
    // And back, with the same control.
    click(look->mapToGlobal(look->pillRects()[0].center().toPoint()));
    ASSERT_TRUE(waitFor([] { return ThemeController::shared().mascot() == MascotMode::vetra; }));
    awayFromThePill();
    restingPill();
    const QImage back = pillShot();
    EXPECT_GT(count(back, mascotBody), 15) << "the mascot did not come back";
    EXPECT_GT(count(back, siblingGreen), 20) << "the session's pet did not come back";
    EXPECT_EQ(count(back, claudeMark), 0) << "the Claude mark stayed";
}

// A setting's preview on the pill (here the theme's, from Setup's Theme control) carries the
// session's face out into its bubble and back: when it ends the face stands in its wing again.
TEST_F(ReachOnScreen, APreviewOnThePillGivesTheSessionsFaceBackToItsWing) {
    start(true);
    const QImage before = pillShot();
    ASSERT_GT(count(before, siblingGreen), 20) << "the session's pet is not on the pill to begin with";
    QWidget* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    SegmentedPills* theme = nullptr;
    for (auto* pills : setup->findChildren<SegmentedPills*>())
        if (pills->selection() == QLatin1String("light") && onScreen(pills)) theme = pills;
    ASSERT_NE(theme, nullptr) << "no Theme control on Setup's first page";
    click(theme->mapToGlobal(theme->pillRects()[1].center().toPoint()));
    bool carried = false;
    ASSERT_TRUE(waitFor([&] {
        const LayerPtr face = island()->faces().face(sampleSession);
        carried = carried || (island()->bubble().on() && face && face->superlayer() != nullptr &&
                              island()->bubble().session() == sampleSession);
        return previewing();
    })) << "the theme played no preview";
    awayFromThePill();
    ASSERT_TRUE(waitFor([&] {
        const LayerPtr face = island()->faces().face(sampleSession);
        carried = carried || (island()->bubble().on() && face && island()->bubble().session() == sampleSession);
        return !previewing();
    }, 30000));
    EXPECT_TRUE(carried) << "the preview never put the session in the bubble: the case shows nothing";
    restingPill();
    const QImage after = pillShot();
    keep(QStringLiteral("preview-ended-dark"));
    EXPECT_GT(count(after, siblingGreen), 20) << "the session's pet stayed in the bubble that went";
    EXPECT_GT(count(after, mascotBody), 15);
}

// The demo home comes on from the Home Assistant row's own switch with no hub set up (no
// address, no token), and goes off from it again; the row and What is real say so.
TEST_F(ReachOnScreen, TheDemoHomeComesOnFromSetupWithNoHub) {
    start();
    HomeService* home = app->services()->home();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitFor([&] { return home->backend() == HomeBackend::notConnected; }));
    QWidget* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    QWidget* panel = openRow(setup, QStringLiteral("home"), QStringLiteral("home_assistant"));
    ASSERT_NE(panel, nullptr);
    const auto demoSwitch = [&]() -> SetupSwitch* {
        QWidget* row = setup->findChild<QWidget*>(QStringLiteral("demoHome"));
        return row ? row->findChild<SetupSwitch*>(QStringLiteral("switch")) : nullptr;
    };
    ASSERT_NE(demoSwitch(), nullptr) << "no demo home switch in the row";
    bringIntoView(setup, demoSwitch());
    EXPECT_FALSE(demoSwitch()->on());
    click(demoSwitch());
    ASSERT_TRUE(waitFor([&] { return home->backend() == HomeBackend::simulator && !home->devices().isEmpty(); }, 30000))
        << "the Home card has no demo devices: the switch is " << (demoSwitch()->on() ? "on" : "off") << ", the demo "
        << (home->demoEnabled() ? "enabled" : "not enabled");
    SetupModel& model = app->setupWindow()->model();
    EXPECT_TRUE(waitFor([&] { return statusLine(setup, QStringLiteral("home_assistant")) == SetupModel::demoHomeSentence(); }))
        << statusLine(setup, QStringLiteral("home_assistant")).toStdString();
    const auto truthState = [&]() -> std::optional<SetupTruth::Row::State> {
        if (!model.truth()) return std::nullopt;
        for (const SetupTruth::Row& r : model.truth()->rows)
            if (r.id == QLatin1String("home")) return r.state;
        return std::nullopt;
    };
    EXPECT_TRUE(waitFor([&] { return truthState() == SetupTruth::Row::State::demo; }, 30000)) << "What is real says otherwise";
    keep(QStringLiteral("demo-home-on"));
    ASSERT_NE(demoSwitch(), nullptr);
    bringIntoView(setup, demoSwitch());
    EXPECT_TRUE(demoSwitch()->on());
    click(demoSwitch());
    EXPECT_TRUE(waitFor([&] { return home->backend() == HomeBackend::notConnected && home->devices().isEmpty(); }, 30000))
        << "the demo home stayed";
    EXPECT_TRUE(waitFor([&] { return truthState() && truthState() != SetupTruth::Row::State::demo; }, 30000));
}

// Home Assistant's Test, pressed on values typed and not saved, answers on the Status line
// under the button, in sight, and says the values are not kept yet; saved, its answer is the
// row's status, and a hub that then fails reads so there too. The hub is a stand-in on this
// computer.
TEST_F(ReachOnScreen, HomeAssistantsTestAnswersUnderItsButton) {
    test::LocalHTTP hub;
    int status = 200;
    hub.answer = [&](const test::LocalHTTP::Seen& s) {
        if (!s.path.startsWith("/api/states")) return test::LocalHTTP::Reply{404, "{}"};
        if (s.headers.value("authorization") != "Bearer stand-in-token") return test::LocalHTTP::Reply{401, "{}"};
        QJsonArray states;
        states.append(QJsonObject{{QStringLiteral("entity_id"), QStringLiteral("light.kitchen")},
                                  {QStringLiteral("state"), QStringLiteral("on")}});
        states.append(QJsonObject{{QStringLiteral("entity_id"), QStringLiteral("switch.kettle")},
                                  {QStringLiteral("state"), QStringLiteral("off")}});
        return test::LocalHTTP::Reply{status, status == 200 ? QJsonDocument(states).toJson() : QByteArray("{}")};
    };
    start();
    QWidget* setup = openSetup();
    ASSERT_NE(setup, nullptr);
    QWidget* panel = openRow(setup, QStringLiteral("home"), QStringLiteral("home_assistant"));
    ASSERT_NE(panel, nullptr);
    const auto typeInto = [&](const QString& key, const QString& text) {
        auto* field = setup->findChild<SetupField*>(QStringLiteral("input-") + key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        bringIntoView(setup, field);
        click(field->input());
        ASSERT_TRUE(waitFor([&] { return field->input()->hasFocus(); })) << "the field never took the keys";
        QProcess typing;
        typing.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
        ASSERT_TRUE(typing.waitForFinished(30000));
        ASSERT_TRUE(waitFor([&] { return field->input()->text() == text; })) << field->input()->text().toStdString();
    };
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
    typeInto(SecretKey::homeAssistantURL, hub.url());
    typeInto(SecretKey::homeAssistantToken, QStringLiteral("stand-in-token"));

    // The Test on the row's head, with the values only typed.
    const auto testButton = [&] {
        QWidget* row = setup->findChild<QWidget*>(QStringLiteral("row-home_assistant"));
        return row ? row->findChild<QAbstractButton*>(QStringLiteral("test")) : nullptr;
    };
    ASSERT_NE(testButton(), nullptr);
    bringIntoView(setup, testButton());
    click(testButton());
    const QString typed = QStringLiteral("2 entities visible. Not saved yet: Save and test keeps it.");
    ASSERT_TRUE(waitFor([&] { return statusLine(setup, QStringLiteral("home_assistant")) == typed; }, 30000))
        << "the Status line says: " << statusLine(setup, QStringLiteral("home_assistant")).toStdString();
    {
        QWidget* row = setup->findChild<QWidget*>(QStringLiteral("row-home_assistant"));
        auto* line = row->findChild<QWidget*>(QStringLiteral("fact-Status"))->findChild<SetupText*>(QStringLiteral("factValue"));
        EXPECT_TRUE(onScreen(line)) << "the answer is out of sight";
        const int below = line->mapToGlobal(QPoint()).y() - testButton()->mapToGlobal(QPoint()).y();
        EXPECT_LT(below, 120) << "the answer stands " << below << " px below its button";
        EXPECT_TRUE(setup->geometry().contains(line->mapToGlobal(line->rect().center())));
        // Said once: not again at the panel's foot.
        for (auto* result : row->findChildren<QWidget*>(QStringLiteral("result")))
            EXPECT_FALSE(onScreen(result) && result->findChild<QLabel*>() &&
                         result->findChild<QLabel*>()->text().contains(QStringLiteral("entities visible")));
    }
    keep(QStringLiteral("hub-test-typed"));

    // Saved, then tested again against a hub that fails.
    auto* primary = setup->findChild<QWidget*>(QStringLiteral("panel-home_assistant"))->findChild<QAbstractButton*>(QStringLiteral("primary"));
    ASSERT_NE(primary, nullptr);
    bringIntoView(setup, primary);
    click(primary);
    // Save and test answers where it was pressed, under its own button, and only there.
    EXPECT_TRUE(waitFor([&] { return statusLine(setup, QStringLiteral("home_assistant")).isEmpty(); }, 30000))
        << "the row's head says it too: " << statusLine(setup, QStringLiteral("home_assistant")).toStdString();
    {
        QWidget* saved = setup->findChild<QWidget*>(QStringLiteral("panel-home_assistant"));
        ASSERT_NE(saved, nullptr);
        QAbstractButton* pressed = saved->findChild<QAbstractButton*>(QStringLiteral("primary"));
        QLabel* answer = nullptr;
        EXPECT_TRUE(waitFor([&] {
            answer = nullptr;
            for (auto* l : saved->findChildren<QLabel*>(QStringLiteral("result")))
                if (l->isVisible() && l->text() == QLatin1String("2 entities visible.")) answer = l;
            return answer != nullptr;
        }, 30000)) << "Save and test said nothing under its button";
        if (answer && pressed) {
            bringIntoView(setup, pressed);
            EXPECT_TRUE(waitFor([&] { return onScreen(pressed) && onScreen(answer); })) << "the answer is out of sight of its button";
            const int below = answer->mapToGlobal(QPoint()).y() - pressed->mapToGlobal(QPoint()).y();
            EXPECT_GT(below, 0);
            EXPECT_LT(below, 120) << "the answer stands " << below << " px below its button";
        }
    }
    keep(QStringLiteral("hub-save-and-test"));
    status = 500;
    bringIntoView(setup, testButton());
    click(testButton());
    EXPECT_TRUE(waitFor([&] { return statusLine(setup, QStringLiteral("home_assistant")) == QLatin1String("Home Assistant answered 500."); }, 30000))
        << statusLine(setup, QStringLiteral("home_assistant")).toStdString();
    keep(QStringLiteral("hub-test-failing"));
}

// A video link another program copies asks on the pill whether to play it; nothing plays
// while it asks, nor after Not now; Play, clicked on the pill, plays it in the app's player.
TEST_F(ReachOnScreen, ACopiedVideoLinkAsksOnThePillAndPlaysOnlyOnPlay) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "no xclip";
    start();
    MusicService* music = app->services()->music();
    ASSERT_NE(music, nullptr);
    island()->setAnswerGuard(0.3);
    const auto playing = [&](const QString& id) {
        for (const Track& t : music->tracks())
            if (t.videoId == id) return true;
        return false;
    };
    // Another program owns the clipboard with the link, as a browser's copy does.
    struct Copy {
        QProcess owner;
        explicit Copy(const QString& text) {
            test::endsWithProgram(owner);
            owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            owner.waitForStarted(10000);
            owner.write(text.toUtf8());
            owner.closeWriteChannel();
        }
        ~Copy() {
            if (owner.state() == QProcess::NotRunning) return;
            owner.terminate();
            if (!owner.waitForFinished(5000)) {
                owner.kill();
                owner.waitForFinished(5000);
            }
        }
    };
    const auto askOnThePill = [&](const QString& id) {
        return waitFor([&] {
            const auto& ask = app->notch()->asking();
            return ask && ask->id == QStringLiteral("clip-link:") + id && island()->askRow().ready() && !island()->isMoving();
        }, 30000);
    };
    const auto buttonSpot = [&](int which) {
        const QRectF f = island()->askRow().buttons()[std::size_t(which)]->frame();
        return island()->mapToGlobal(QPointF(f.center().x(), island()->height() - f.center().y()).toPoint());
    };

    {
        Copy copy(QStringLiteral("https://youtu.be/aaaaaaaaaaa"));
        ASSERT_TRUE(askOnThePill(QStringLiteral("aaaaaaaaaaa"))) << "no ask on the pill";
        EXPECT_EQ(app->notch()->asking()->title, ShelfHub::playLinkTitle());
        EXPECT_FALSE(playing(QStringLiteral("aaaaaaaaaaa"))) << "the copy started the player";
        keep(QStringLiteral("copied-link-ask"));
        click(buttonSpot(0)); // Not now
        ASSERT_TRUE(waitFor([&] { return !app->notch()->asking(); })) << "Not now left the ask";
        test::waitFor([] { return false; }, 300);
        EXPECT_FALSE(playing(QStringLiteral("aaaaaaaaaaa"))) << "Not now played the link";
    }
    awayFromThePill();
    restingPill();
    Copy copy(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=5"));
    ASSERT_TRUE(askOnThePill(QStringLiteral("dQw4w9WgXcQ"))) << "no ask on the pill";
    EXPECT_FALSE(playing(QStringLiteral("dQw4w9WgXcQ"))) << "the copy started the player";
    click(buttonSpot(2)); // Play
    EXPECT_TRUE(waitFor([&] { return playing(QStringLiteral("dQw4w9WgXcQ")); })) << "Play played nothing";
    // Until the player knows the song, it is named after where it came from.
    for (const Track& t : music->tracks()) {
        if (t.videoId == QLatin1String("dQw4w9WgXcQ")) {
            EXPECT_EQ(t.title, QStringLiteral("YouTube"));
        }
    }
    // Played where the user sees it: the panel opens on the player's tile, which shows the song
    // and how it plays, or why it cannot.
    EXPECT_TRUE(waitFor([&] { return app->ctx().panelOpen() && app->ctx().activeTab() == QStringLiteral("music"); }))
        << "Play left the panel closed or away from Music";
    EXPECT_TRUE(waitFor([&] { return app->ctx().toastText() == ShelfHub::playingSentence(); }));
    EXPECT_FALSE(playing(QStringLiteral("aaaaaaaaaaa")));
}

// The clipboard picker opened with its shortcut from another program's window, once the window
// manager has taken it in; null when it never came or was never taken in.
ClipPicker* ReachOnScreen::openPicker() {
    if (!terminal->takeKeys()) return nullptr;
    const QList<quint32> keys{XK_Control_L, XK_Alt_L, XK_c};
    for (const quint32 k : keys)
        xcb_test_fake_input(x->xcb(), XCB_KEY_PRESS, x->keycode(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        xcb_test_fake_input(x->xcb(), XCB_KEY_RELEASE, x->keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x->flush();
    ClipPicker* picker = nullptr;
    const bool taken = waitFor([&] {
        picker = shown<ClipPicker>();
        return picker && x->clientList().contains(xcb_window_t(picker->winId()));
    }, 30000);
    return taken ? picker : nullptr;
}

// A taskbar's rule: the managed windows that skip no taskbar and are no dock, desktop, menu,
// tool bar or splash.
QList<xcb_window_t> ReachOnScreen::taskbarEntries() const {
    const QList<xcb_atom_t> notTasks{x->atom("_NET_WM_WINDOW_TYPE_DOCK"), x->atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
                                     x->atom("_NET_WM_WINDOW_TYPE_MENU"), x->atom("_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                     x->atom("_NET_WM_WINDOW_TYPE_SPLASH")};
    QList<xcb_window_t> tasks;
    for (const xcb_window_t w : x->clientList()) {
        if (x->windowStates(w).contains(x->atom("_NET_WM_STATE_SKIP_TASKBAR"))) continue;
        bool task = true;
        for (const xcb_atom_t type : x->windowTypes(w)) task = task && !notTasks.contains(type);
        if (task) tasks << w;
    }
    return tasks;
}

bool ReachOnScreen::offTaskbars(xcb_window_t window) const {
    const QList<xcb_atom_t> states = x->windowStates(window);
    return states.contains(x->atom("_NET_WM_STATE_SKIP_TASKBAR")) && states.contains(x->atom("_NET_WM_STATE_SKIP_PAGER"));
}

// The clipboard picker, opened with its shortcut from another program's window, is no window
// of its own to a taskbar: it says so on its window, and the window manager's list of client
// windows, read as a taskbar reads it, holds the terminal and not the picker.
TEST_F(ReachOnScreen, TheClipboardPickerHasNoTaskbarEntry) {
    start();
    ClipPicker* picker = openPicker();
    ASSERT_TRUE(picker) << "the picker never came, or the window manager never took it in";
    const auto window = xcb_window_t(picker->winId());
    const QList<xcb_atom_t> states = x->windowStates(window);
    EXPECT_TRUE(states.contains(x->atom("_NET_WM_STATE_SKIP_TASKBAR"))) << "the picker asks for a taskbar entry";
    EXPECT_TRUE(states.contains(x->atom("_NET_WM_STATE_SKIP_PAGER")));
    const QList<xcb_window_t> tasks = taskbarEntries();
    EXPECT_FALSE(tasks.contains(window)) << "a taskbar lists the picker";
    EXPECT_TRUE(terminal->window && tasks.contains(*terminal->window)) << "a taskbar would list the terminal";
    keep(QStringLiteral("picker-open"));
    ASSERT_TRUE(waitFor([&] { return picker->isActiveWindow(); })) << "the picker never took the keys";
    test::type(*x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return !shown<ClipPicker>(); })) << "the picker stayed";
}

// Once the window manager holds the picker its states are the manager's, and the picker asks
// back any the manager lost: here a pager takes them away, as a manager that runs behind wipes
// them when it handles the picker's last hide only after the picker showed again.
TEST_F(ReachOnScreen, TheClipboardPickerAsksBackTheTaskbarStatesItsManagerLost) {
    start();
    ClipPicker* picker = openPicker();
    ASSERT_TRUE(picker) << "the picker never came, or the window manager never took it in";
    const auto window = xcb_window_t(picker->winId());
    ASSERT_TRUE(offTaskbars(window)) << "the picker came with a taskbar entry";
    // Every write of the picker's states from the pager's request on.
    struct Writes : X11Listener {
        xcb_window_t window = XCB_NONE;
        xcb_atom_t states = XCB_ATOM_NONE;
        int count = 0;
        void x11Event(const xcb_generic_event_t& e) override {
            if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            count += notify.window == window && notify.atom == states;
        }
    } writes;
    writes.window = window;
    writes.states = x->atom("_NET_WM_STATE");
    x->selectEvents(window, XCB_EVENT_MASK_PROPERTY_CHANGE);
    Subscription listening = x->listen(writes);
    // What was written before the request has been read once the server answered after it.
    ASSERT_TRUE(offTaskbars(window));
    QCoreApplication::processEvents();
    writes.count = 0;
    xcb_ewmh_request_change_wm_state(x->ewmh(), x->screenNumber(), window, XCB_EWMH_WM_STATE_REMOVE,
                                     x->atom("_NET_WM_STATE_SKIP_TASKBAR"), x->atom("_NET_WM_STATE_SKIP_PAGER"),
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    x->flush();
    // The manager's first write after the request lacks them; only the picker's asking brings
    // them back.
    EXPECT_TRUE(waitFor([&] { return writes.count > 0 && offTaskbars(window); }, 30000))
        << "the picker stayed on the taskbar the manager put it back on (" << writes.count << " writes)";
    EXPECT_FALSE(taskbarEntries().contains(window)) << "a taskbar lists the picker";
    listening.cancel();
    ASSERT_TRUE(waitFor([&] { return picker->isActiveWindow(); })) << "the picker never took the keys";
    test::type(*x, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return !shown<ClipPicker>(); })) << "the picker stayed";
}

} // namespace
