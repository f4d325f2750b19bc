// The setup window on a private X server with a window manager: every page shows in light
// and dark, and the shortcut recorder takes keys typed by xdotool, keeping a free
// combination and refusing one another X client holds. With VETRA_SETUP_SHOTS set to a
// folder, each page's picture is written there.
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/QtMessages.h"
#include "Support/TempDir.h"

#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Day/Views/ClocksTile.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Setup/SetupPanelTile.h"
#include "VetraNative/Platform/X11Connection.h"
#include "../Notch/Window/XTestInput.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QProcess>
#include <QScrollArea>
#include <QSet>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace vetra;

namespace {

void setupScreenHome() {
    static test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_DATA_HOME", home.file("data").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").toUtf8().constData(), 1);
    ::setenv("VETRA_DATA_DIR", home.file("vetra").toUtf8().constData(), 1);
}

// The window's picture as the X server shows it.
QImage onScreen(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(window->winId()).toImage();
}

// How many pixels differ clearly from the top-left one: text, pills and cards.
int drawnPixels(const QImage& image) {
    const QRgb ground = image.pixel(image.width() - 4, image.height() - 4);
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) + std::abs(qBlue(p) - qBlue(ground)) > 60)
                ++n;
        }
    return n;
}

bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// An X client of its own that holds a key on the root window, as another program would.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool grab(xcb_keycode_t code, quint16 mods) {
        auto cookie = xcb_grab_key_checked(c, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        std::free(error);
        return error == nullptr;
    }
    ~OtherClient() { xcb_disconnect(c); }
};

// Turns the event loop for `ms` milliseconds.
void settleFor(int ms) {
    QElapsedTimer t;
    t.start();
    test::waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

} // namespace

TEST(SetupScreen, EveryPageShowsInLightAndDark) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    // The setup model the window reads, over no run.
    SetupModel model;
    model.hookTimeoutMs = 300;
    // The model gathers the report itself, from the services of this test's machine.
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    // A few of the panel's tiles, so the workspace page lists real rows.
    TileContext ctx;
    TileRegistry tiles(ctx, TileLayout{});
    tiles.registerTile(PlayTile::make(ctx));
    tiles.registerTile(ClocksTile::make());
    tiles.registerTile(std::make_shared<SetupPanelTile>());
    tiles.rearrange();
    model.tiles = &tiles;
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    model.approveSetup = &hooks;
    SetupWindow w(model, &store);
    w.openHome(QString());
    ASSERT_NE(w.window(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return w.window()->isVisible() && w.window()->windowHandle()->isExposed(); }));
    auto* home = w.window()->findChild<SetupHome*>();
    ASSERT_NE(home, nullptr);
    const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS");
    if (!shots.isEmpty()) QDir().mkpath(shots);
    for (const ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        for (Setup::Page page : Setup::allPages()) {
            SCOPED_TRACE(Setup::rawValue(page).toStdString());
            w.nav().show(Setup::rawValue(page));
            ASSERT_TRUE(test::waitFor([&] {
                auto* title = home->findChild<SetupText*>(QStringLiteral("pageTitle"));
                return title && title->text() == Setup::pageLook(page).title && home->entrance() >= 1;
            }));
            test::turnTheLoop();
            const QImage picture = onScreen(w.window());
            ASSERT_FALSE(picture.isNull());
            // A page that drew nothing would leave the ground alone.
            EXPECT_GT(drawnPixels(picture), 400);
            if (!shots.isEmpty())
                picture.save(shots + QStringLiteral("/setup-%1-%2.png")
                                         .arg(Setup::rawValue(page), pref == ThemePref::dark ? QStringLiteral("dark")
                                                                                              : QStringLiteral("light")));
        }
    }
    // An open row: its facts, fields, primary button and Disconnect under the head.
    ThemeController::shared().choose(ThemePref::light);
    w.nav().focus(QStringLiteral("claude_code"));
    ASSERT_TRUE(test::waitFor([&] { return home->findChild<QWidget*>(QStringLiteral("panel-claude_code")); }));
    test::turnTheLoop();
    if (!shots.isEmpty()) onScreen(w.window()).save(shots + QStringLiteral("/setup-agents-open-row-light.png"));
}

TEST(SetupScreen, TheRecorderKeepsAFreeKeyAndRefusesOneAnotherClientHolds) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    // The app's shortcuts run on the real hot keys of this X server.
    AppShortcuts::shared().start([](ShortcutId) {});
    // The setup model the window reads, over no run.
    SetupModel model;
    SetupWindow w(model, &store);
    w.openHome(QStringLiteral("shortcuts"));
    ASSERT_TRUE(test::waitFor([&] { return w.window() && w.window()->windowHandle() && w.window()->windowHandle()->isExposed(); }));
    w.window()->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == w.window()->windowHandle(); }));
    ShortcutRecorder& rec = model.shortcutRecorder();

    // Another program holds Control+Alt+K.
    OtherClient other;
    const auto x = X11Connection::shared();
    const auto held = Shortcuts::x11Key(QStringLiteral("Control+Alt+K"));
    ASSERT_TRUE(held);
    ASSERT_TRUE(other.grab(x->keycode(held->keysym), quint16(held->modifiers)));

    rec.toggle(ShortcutId::shelf);
    ASSERT_EQ(rec.recording(), ShortcutId::shelf);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    ASSERT_TRUE(test::waitFor([&] { return rec.problem().has_value(); }));
    EXPECT_EQ(*rec.problem(), SetupPageWords::heldElsewhere(QStringLiteral("Control+Alt+K")));
    EXPECT_EQ(rec.recording(), ShortcutId::shelf); // the recording goes on

    // A free combination is kept and held on the X server.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}));
    ASSERT_TRUE(test::waitFor([&] { return !rec.recording().has_value(); }));
    const auto config = Shortcuts::normalizeConfig(AppSettings().shortcuts());
    EXPECT_EQ(config.value(ShortcutId::shelf), QStringLiteral("Control+Alt+J"));
    const auto now = Shortcuts::x11Key(QStringLiteral("Control+Alt+J"));
    // The app holds it now, so another client cannot grab it.
    EXPECT_FALSE(other.grab(x->keycode(now->keysym), quint16(now->modifiers)));
    for (const ShortcutView& v : AppShortcuts::shared().views())
        if (v.id == ShortcutId::shelf) {
            EXPECT_EQ(v.state, ShortcutState::on);
        }
}

TEST(SetupScreen, TheSettingsTileReadsTheRealReport) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    test::TempDir dir;
    VetraStore store(dir.path());
    SetupPanelTile tile(&store);
    TileContext ctx;
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    v->addWidget(tile.body(ctx));
    window.resize(304, 560);
    window.show();
    ASSERT_TRUE(test::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    tile.panelOpened(ctx);
    ASSERT_TRUE(test::waitFor([&] { return tile.truth().has_value(); }));
    ASSERT_EQ(tile.truth()->rows.size(), 12);
    test::turnTheLoop();
    auto* headline = window.findChild<QLabel*>(QStringLiteral("headline"));
    ASSERT_NE(headline, nullptr);
    EXPECT_NE(headline->text(), QStringLiteral("Could not read"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\d+ of 12 live|All live)$")).match(headline->text()).hasMatch())
        << headline->text().toStdString();
    const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS");
    if (!shots.isEmpty()) onScreen(&window).save(shots + QStringLiteral("/settings-tile.png"));
}

// The welcome's borderless window moves when its background is dragged, and only then: a
// quick click on the background leaves no move behind that would follow the pointer.
TEST(SetupScreen, AClickOnTheWelcomeBackgroundStartsNoMoveAndADragMovesIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    // The setup model the window reads, over no run.
    SetupModel model;
    model.hookTimeoutMs = 300;
    // Another window holds the focus first, as the desktop would.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.setGeometry(900, 500, 200, 120);
    other.show();
    ASSERT_TRUE(test::waitFor([&] { return other.isActiveWindow(); }, 5000));

    test::TempDir dir;
    VetraStore store(dir.path());
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    model.approveSetup = &hooks;
    SetupWindow w(model, &store);
    w.ensureOnboarding(true);
    ASSERT_NE(w.window(), nullptr);
    QWidget* window = w.window();
    ASSERT_TRUE(test::waitFor([&] { return window->isVisible() && w.flow() && w.flow()->arrived(); }, 5000));
    test::turnTheLoop();
    // Where the X server has the window now: during a move the window manager tells the
    // window nothing until the move ends, so the toolkit's own geometry would lag.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto place = [x, root, window] {
        const auto cookie = xcb_translate_coordinates(x, xcb_window_t(window->winId()), root, 0, 0);
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(x, cookie, nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
        std::free(reply);
        return at;
    };
    const QPoint before = place();
    // A point of the background: the card's own ground (the window is cut to the card and
    // the mascot on it), near its top-left corner, beside the mascot and above the words.
    auto* flow = window->findChild<SetupFlow*>();
    ASSERT_NE(flow, nullptr);
    const QPoint ground = flow->card()->mapToGlobal(QPoint(12 + 24, 12 + 12));
    ASSERT_TRUE(window->mask().contains(window->mapFromGlobal(ground))) << "the point is not on the window";
    ASSERT_EQ(QApplication::widgetAt(ground), flow->card()) << "the point is not the card's ground";
    // A person's quick click: the press is seen while the button is down, the release soon after.
    // A quick click, with the window's loop turning meanwhile: the release is in before the
    // window manager would take the pointer for a move.
    QProcess clicker;
    clicker.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(ground.x()), QString::number(ground.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitFor([&] { return clicker.state() == QProcess::NotRunning; }, 10000));
    settleFor(300);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(ground.x() + 180), QString::number(ground.y() + 120)}));
    settleFor(500);
    EXPECT_EQ(place(), before) << "a click left a move following the pointer";

    // A real drag: press, travel with the button held, release.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(ground.x()), QString::number(ground.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
    settleFor(200);
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(ground.x() + step * 15),
                             QString::number(ground.y() + step * 10)}));
        settleFor(60);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitFor([&] { return place() != before; }, 3000)) << "a drag moves the window";
    const QPoint dropped = place();
    settleFor(200);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(ground.x() + 300), QString::number(ground.y() + 200)}));
    settleFor(500);
    EXPECT_EQ(place(), dropped) << "the drag ended with its release";
    window->close();
    xcb_disconnect(x);
}

// At the smallest height the window allows, the sidebar's name and its "Settings" line keep
// apart at their full height, the build line stays below the pages, and the last page is
// reached as a user reaches it: the pages scroll under the wheel and a click opens it.
TEST(SetupScreen, AtItsSmallestHeightTheSidebarKeepsItsWordsApartAndEveryPageInReach) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    // The setup model the window reads, over no run.
    SetupModel model;
    model.hookTimeoutMs = 300;
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    SetupWindow w(model, &store);
    w.openHome(QString());
    ASSERT_NE(w.window(), nullptr);
    QWidget* window = w.window();
    ASSERT_TRUE(test::waitFor([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    ASSERT_EQ(window->minimumHeight(), 600);
    window->resize(900, 600);
    ASSERT_TRUE(test::waitFor([&] { return window->height() == 600; }, 5000)) << window->height();
    settleFor(300);
    auto* name = window->findChild<SetupText*>(QStringLiteral("sidebarName"));
    auto* sub = window->findChild<SetupText*>(QStringLiteral("sidebarSub"));
    auto* build = window->findChild<SetupText*>(QStringLiteral("buildLine"));
    auto* pages = window->findChild<QWidget*>(QStringLiteral("sidebarPages"));
    ASSERT_TRUE(name && sub && build && pages);
    const auto inWindow = [window](QWidget* part) { return QRect(part->mapTo(window, QPoint(0, 0)), part->size()); };
    EXPECT_FALSE(inWindow(name).intersects(inWindow(sub))) << "the name and its line draw over each other";
    EXPECT_GE(name->height(), name->sizeHint().height());
    EXPECT_GE(sub->height(), sub->sizeHint().height());
    EXPECT_GE(inWindow(pages).top(), inWindow(sub).bottom());
    EXPECT_GE(inWindow(build).top(), inWindow(pages).bottom());
    EXPECT_LE(inWindow(build).bottom(), window->height());
    EXPECT_GE(build->height(), build->sizeHint().height());

    // The last page, under the others: the wheel over the pages brings it into view.
    auto* last = window->findChild<QAbstractButton*>(QStringLiteral("nav-truth"));
    ASSERT_NE(last, nullptr);
    const QPoint over = pages->mapToGlobal(QPoint(pages->width() / 2, pages->height() / 2));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
        settleFor(40);
    }
    const QRect shown(last->mapTo(pages, QPoint(0, 0)), last->size());
    ASSERT_TRUE(pages->rect().contains(shown)) << "the last page stays out of reach";
    const QPoint at = last->mapToGlobal(last->rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
    EXPECT_TRUE(test::waitFor([&] { return w.nav().page() == QLatin1String("truth"); }, 5000)) << w.nav().page().toStdString();
    window->close();
}

// The Shortcuts page says nothing against its own defaults: no clash note and no replacement
// under any row, on the keys a fresh store holds.
TEST(SetupScreen, TheShortcutsPageWarnsAboutNoneOfItsOwnDefaults) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    AppSettings().setShortcuts(Shortcuts::configJSON(Shortcuts::defaultConfig()));
    // The setup model the window reads, over no run.
    SetupModel model;
    SetupWindow w(model, &store);
    w.openHome(QStringLiteral("shortcuts"));
    ASSERT_NE(w.window(), nullptr);
    auto* home = w.window()->findChild<SetupHome*>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return home->findChild<QWidget*>(QStringLiteral("shortcut-clipboard")); }));
    test::turnTheLoop();
    for (const ShortcutSpec& spec : Shortcuts::specs()) {
        QWidget* row = home->findChild<QWidget*>(QStringLiteral("shortcut-") + rawValue(spec.id));
        ASSERT_NE(row, nullptr) << rawValue(spec.id).toStdString();
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("notes")), nullptr) << rawValue(spec.id).toStdString();
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("alternative")), nullptr) << rawValue(spec.id).toStdString();
    }
    w.window()->close();
}

// A key another program binds draws its warning under its row, and its row the button back to
// the default, on the Shortcuts page and on the welcome's keys step as the user steps there:
// everything is drawn on the X server and Qt says nothing, no painter left inactive along
// the way (a button's own shadow inside the step's fade).
TEST(SetupScreen, TheClashWarningDrawsWithoutAPainterLeftInactive) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    const auto x = X11Connection::shared();
    if (!x->available() || !x->hasXTest()) GTEST_SKIP() << "needs XTest";
    setupScreenHome();
    Theme::registerFonts();
    const QString key = QStringLiteral("Alt+F5"); // GNOME's "restore the window"
    const auto clash = Shortcuts::systemClash(key);
    ASSERT_TRUE(clash);
    ShortcutConfig config = Shortcuts::defaultConfig();
    config.insert(ShortcutId::toggle, key);
    AppSettings().setShortcuts(Shortcuts::configJSON(config));
    // The warning and the button back to the default, as the window shows them.
    const auto drawn = [&](QWidget* within) {
        QWidget* row = within->findChild<QWidget*>(QStringLiteral("shortcut-toggle"));
        ASSERT_NE(row, nullptr);
        QWidget* notes = row->findChild<QWidget*>(QStringLiteral("notes"));
        ASSERT_NE(notes, nullptr) << "no warning under the row";
        bool said = false;
        for (auto* text : notes->findChildren<SetupText*>()) said = said || text->text() == *clash;
        EXPECT_TRUE(said) << "the warning's words are not under the row";
        QWidget* back = row->findChild<QWidget*>(QStringLiteral("back"));
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(test::waitFor([&] { return back->isVisible() && !back->visibleRegion().isEmpty(); }));
        QImage disc;
        // The button's disc and arrow on the screen, not the ground under it.
        EXPECT_TRUE(test::waitFor([&] {
            disc = QGuiApplication::primaryScreen()->grabWindow(0, back->mapToGlobal(QPoint()).x(), back->mapToGlobal(QPoint()).y(),
                                                                back->width(), back->height()).toImage();
            QSet<QRgb> colours;
            for (int py = 0; py < disc.height(); ++py)
                for (int px = 0; px < disc.width(); ++px) colours.insert(disc.pixel(px, py));
            return colours.size() > 4;
        })) << "the button back to the default is not drawn";
    };

    // The Shortcuts page.
    {
        test::TempDir dir;
        VetraStore store(dir.path());
        AppSettings(store).setFirstRunSeen(true);
        test::QtMessages messages;
        SetupModel model;
        SetupWindow w(model, &store);
        w.openHome(QStringLiteral("shortcuts"));
        ASSERT_NE(w.window(), nullptr);
        ASSERT_TRUE(test::waitFor([&] { return w.window()->windowHandle() && w.window()->windowHandle()->isExposed(); }));
        auto* home = w.window()->findChild<SetupHome*>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(test::waitFor([&] { return home->findChild<QWidget*>(QStringLiteral("shortcut-toggle")); }));
        test::turnTheLoop();
        drawn(home);
        EXPECT_TRUE(messages.with(QStringLiteral("Painter")).isEmpty()) << messages.all().join(u'\n').toStdString();
        w.window()->close();
    }
    // The welcome, stepped from its agents step to its keys step with its own Skip.
    {
        test::TempDir dir;
        VetraStore store(dir.path());
        AppSettings(store).setOnboardingStep(QStringLiteral("agents"));
        test::QtMessages messages;
        SetupModel model;
        model.hookTimeoutMs = 300;
        ApproveSetup hooks(ApproveSetup::systemDeps());
        model.approveSetup = &hooks;
        SetupWindow w(model, &store);
        w.ensureOnboarding(true);
        ASSERT_TRUE(test::waitFor([&] { return w.window() && w.window()->isVisible() && w.flow() && w.flow()->arrived(); }, 30000));
        ASSERT_EQ(w.flow()->current(), Setup::FlowStepId::agents);
        QAbstractButton* skip = nullptr;
        ASSERT_TRUE(test::waitFor([&] {
            for (QAbstractButton* b : w.window()->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String("Skip") && b->isVisible() && !b->visibleRegion().isEmpty()) skip = b;
            return skip != nullptr && !w.flow()->moving();
        }));
        const QPoint at = skip->mapToGlobal(skip->rect().center());
        test::pointTo(*x, at);
        ASSERT_TRUE(test::waitFor([&] { return x->pointer() == at && skip->underMouse(); })) << "the pointer never reached Skip";
        test::click(*x, at);
        ASSERT_TRUE(test::waitFor([&] { return w.flow()->current() == Setup::FlowStepId::shortcuts; })) << "Skip went nowhere";
        auto* flow = w.window()->findChild<SetupFlow*>();
        ASSERT_NE(flow, nullptr);
        ASSERT_TRUE(test::waitFor([&] { return !w.flow()->moving() && flow->findChild<QWidget*>(QStringLiteral("shortcut-toggle")); }));
        drawn(flow);
        EXPECT_TRUE(messages.with(QStringLiteral("Painter")).isEmpty()) << messages.all().join(u'\n').toStdString();
        if (const QString shots = qEnvironmentVariable("VETRA_SETUP_SHOTS"); !shots.isEmpty()) {
            for (const auto& [pref, word] : {std::pair{ThemePref::light, "light"}, std::pair{ThemePref::dark, "dark"}}) {
                ThemeController::shared().choose(pref);
                test::waitFor([] { return false; }, 400);
                onScreen(w.window()).save(shots + QStringLiteral("/welcome-keys-changed-key-") + QLatin1String(word) +
                                          QStringLiteral(".png"));
            }
            ThemeController::shared().choose(ThemePref::light);
        }
        w.window()->close();
    }
}

// The General page shown in the light look, then the look switched to dark while it shows: the
// Data files part's heading and its file paths are drawn again in the dark look's ink, as the
// root window shows them (words that kept the light look's ink are near black on the dark
// ground, a few grey levels from it).
TEST(SetupScreen, TheDataFilesWordsCanBeReadAfterASwitchToDark) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    ThemeController::shared().choose(ThemePref::light);
    SetupModel model;
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    SetupWindow w(model, &store);
    w.openHome(QString());
    ASSERT_NE(w.window(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return w.window()->isVisible() && w.window()->windowHandle()->isExposed(); }));
    auto* home = w.window()->findChild<SetupHome*>();
    ASSERT_NE(home, nullptr);
    w.nav().show(Setup::rawValue(Setup::Page::general));
    ASSERT_TRUE(test::waitFor([&] {
        auto* title = home->findChild<SetupText*>(QStringLiteral("pageTitle"));
        return title && title->text() == Setup::pageLook(Setup::Page::general).title && home->entrance() >= 1;
    }));
    ThemeController::shared().choose(ThemePref::dark);
    test::turnTheLoop();
    QList<QLabel*> words;
    const QString mono = Theme::font(Theme::Face::mono, 11, 500).family();
    for (QLabel* l : home->findChildren<QLabel*>()) {
        if (!l->isVisible()) continue;
        if (l->text() == QLatin1String("Your data")) words.prepend(l);
        else if (l->font().family() == mono && l->text().contains(u'/') && words.size() < 3) words.append(l);
    }
    ASSERT_GE(words.size(), 2) << "the page shows no Data files heading and path";
    ASSERT_EQ(words.first()->text(), QStringLiteral("Your data"));
    for (QLabel* label : words) {
        SCOPED_TRACE(label->text().toStdString());
        for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(label, 0, 40);
        settleFor(400);
        const QRect at = QRect(label->mapToGlobal(QPoint()), label->size()).intersected(w.window()->geometry());
        ASSERT_FALSE(at.isEmpty()) << "the words are off the window";
        const QImage shot = test::settledFramebuffer(at);
        ASSERT_FALSE(shot.isNull());
        const int ground = qGray(shot.pixel(shot.width() - 1, shot.height() - 1));
        int clear = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (std::abs(qGray(shot.pixel(x, y)) - ground) > 90) ++clear;
        EXPECT_GT(clear, 15) << "the words stand no more than a few grey levels off their ground (" << ground << ")";
    }
    ThemeController::shared().choose(ThemePref::light);
}
