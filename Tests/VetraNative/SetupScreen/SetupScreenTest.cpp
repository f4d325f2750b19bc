// The setup window on a private X server with a window manager: every page shows in light
// and dark, and the shortcut recorder takes keys typed by xdotool, keeping a free
// combination and refusing one another X client holds. With VETRA_SETUP_SHOTS set to a
// folder, each page's picture is written there.
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Tiles/Clocks/ClocksTile.h"
#include "VetraNative/Panel/Tiles/Play/PlayTile.h"
#include "VetraNative/Setup/SetupPanelTile.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QProcess>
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

} // namespace

TEST(SetupScreen, EveryPageShowsInLightAndDark) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server";
    setupScreenHome();
    Theme::registerFonts();
    SetupModel::shared().hookTimeoutMs = 300;
    // The report the running app gathers, from the services of this test's machine.
    SetupModel::shared().hooks.truth = [] { return TruthService::setupTruth(); };
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    // A few of the panel's tiles, so the workspace page lists real rows.
    if (TileRegistry::shared().all().isEmpty()) {
        TileRegistry::shared().registerTile(PlayTile::make());
        TileRegistry::shared().registerTile(ClocksTile::make());
        TileRegistry::shared().registerTile(std::make_shared<SetupPanelTile>());
        TileRegistry::shared().rearrange();
    }
    SetupWindow w(&store);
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
    SetupWindow w(&store);
    w.openHome(QStringLiteral("shortcuts"));
    ASSERT_TRUE(test::waitFor([&] { return w.window() && w.window()->windowHandle() && w.window()->windowHandle()->isExposed(); }));
    w.window()->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QGuiApplication::focusWindow() == w.window()->windowHandle(); }));
    ShortcutRecorder& rec = ShortcutRecorder::shared();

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
