#include "VetraNative/Shell/MenuBar.h"

#include "Support/EventLoop.h"
#include "Support/TestEnv.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"

#include "Support/TempDir.h"
#include "Support/TrayPanel.h"
#include "VetraNative/Platform/XEmbedTrayWatch.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace vetra;
using vetra::test::waitFor;

namespace {

QStringList titles(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

QAction* item(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

// Keys as the live shortcuts would give them with the defaults registered.
std::optional<MenuKey> defaultKeys(const QString& id) {
    const auto cs = Qt::ControlModifier | Qt::ShiftModifier;
    if (id == QLatin1String("toggle")) return MenuKey{QStringLiteral(" "), Qt::AltModifier};
    if (id == QLatin1String("reveal")) return MenuKey{QStringLiteral("s"), cs};
    if (id == QLatin1String("agents")) return MenuKey{QStringLiteral("a"), cs};
    if (id == QLatin1String("shelf")) return MenuKey{QStringLiteral("f"), cs};
    if (id == QLatin1String("meeting")) return MenuKey{QStringLiteral("h"), cs};
    return std::nullopt;
}

} // namespace

TEST(MenuBar, FillsTheTrayMenuWithLiveTitlesAndKeys) {
    MenuBar bar;
    bool open = false;
    QStringList acts;
    bar.actions.isOpen = [&] { return open; };
    bar.actions.toggle = [&] { acts << QStringLiteral("toggle"); };
    bar.actions.open = [&] { acts << QStringLiteral("open"); };
    bar.actions.collapse = [&] { acts << QStringLiteral("collapse"); };
    bar.actions.key = defaultKeys;
    bar.actions.apiURL = [] { return QStringLiteral("off"); };
    QMenu menu;
    bar.fill(&menu, false);
    EXPECT_EQ(titles(menu), (QStringList{"Open Pindle", "Show Pindle", "Agents", "Shelf", "-", "Setup",
                                         "Replay the welcome", "-", "Focus mode", "Meeting mode", "-", "API off",
                                         "Quit Pindle"}));
    // The sync server's line only says where tasks and notes go: it cannot be chosen.
    ASSERT_TRUE(item(menu, "API off"));
    EXPECT_FALSE(item(menu, "API off")->isEnabled());
    EXPECT_EQ(item(menu, "Open Pindle")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(item(menu, "Show Pindle")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(item(menu, "Meeting mode")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    EXPECT_EQ(item(menu, "Quit Pindle")->shortcut(), QKeySequence(QKeySequence::Quit));
    item(menu, "Open Pindle")->trigger();
    EXPECT_EQ(acts, QStringList{"open"});

    // Reopening reflects the moment: expanded panel, a switched-off shortcut, no keys at all.
    open = true;
    bar.actions.key = [](const QString&) { return std::optional<MenuKey>(); };
    bar.fill(&menu, false);
    EXPECT_TRUE(item(menu, "Collapse"));
    // The click that opened the tray menu closed the panel meanwhile: "Collapse" still only
    // collapses, it never opens the panel again.
    open = false;
    item(menu, "Collapse")->trigger();
    EXPECT_EQ(acts, (QStringList{"open", "collapse"}));
    EXPECT_TRUE(item(menu, "Meeting mode")->shortcut().isEmpty());
    EXPECT_EQ(item(menu, "Quit Pindle")->shortcut(), QKeySequence(QKeySequence::Quit));
    // The line reads the address as the menu opens, in the pill's menu too.
    bar.actions.apiURL = [] { return QStringLiteral("https://sync.example"); };
    bar.fill(&menu, true);
    ASSERT_TRUE(item(menu, "API https://sync.example"));
    EXPECT_FALSE(item(menu, "API https://sync.example")->isEnabled());
    EXPECT_EQ(menu.actions().value(menu.actions().size() - 2), item(menu, "API https://sync.example"));
}

TEST(MenuBar, FocusAndMeetingChecksAndThePillExtras) {
    MenuBar bar;
    bool loginOn = true;
    QList<bool> loginSets;
    bar.loginItemOn = [&] { return loginOn; };
    bar.setLoginItem = [&](bool on) { loginSets << on; };
    bar.actions.meetingOn = [] { return true; };
    TileContext ctx;
    bar.actions.focus = &ctx;

    QMenu menu;
    bar.fill(&menu, true);
    EXPECT_TRUE(item(menu, "Meeting mode")->isChecked());
    ASSERT_TRUE(item(menu, "Open at login"));
    EXPECT_TRUE(item(menu, "Open at login")->isChecked());
    item(menu, "Open at login")->trigger();
    EXPECT_EQ(loginSets, QList<bool>{false});

    EXPECT_FALSE(item(menu, "Focus mode")->isChecked());
    item(menu, "Focus mode")->trigger();
    EXPECT_TRUE(ctx.focusMode());
    bar.fill(&menu, false);
    EXPECT_TRUE(item(menu, "Focus mode")->isChecked());
    EXPECT_FALSE(item(menu, "Open at login"));
    EXPECT_FALSE(item(menu, "Check for Updates\u2026"));
}

TEST(MenuBar, ADesktopWithoutATrayHostIsLoggedAndTheAppGoesOn) {
    // The private X server runs a window manager and no tray host.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    test::ScopedEnv logOn("VETRA_LOG", QByteArray("1"));
    Env::resetForTesting();
    MenuBar bar;
    ::testing::internal::CaptureStderr();
    bar.install();
    const std::string log = ::testing::internal::GetCapturedStderr();
    Env::resetForTesting();
    EXPECT_FALSE(bar.isInstalled());
    EXPECT_NE(log.find("[vetra] menu: no status-bar host on this desktop"), std::string::npos) << log;
}

namespace {

// The X window that holds the embedded icon (the tray's), or 0 while it sits on the root.
xcb_window_t embedder(WId icon) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t parent = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(icon)), nullptr);
    if (tree) {
        if (tree->parent != tree->root) parent = tree->parent;
        std::free(tree);
    }
    xcb_disconnect(c);
    return parent;
}

WId trayIconWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("QSystemTrayIconSys")) return w->winId();
    return 0;
}

} // namespace

TEST(MenuBar, ATrayThatStartsAfterTheAppGetsAnIconThatShowsOnItsPanel) {
    XEmbedTrayWatch tray;
    FakeAppearance appearance; // the desktop says light, as a bare X session does
    MenuBar bar;
    bar.setTrayHosts(&tray);
    bar.setAppearance(&appearance);
    bar.install();
    ASSERT_FALSE(tray.present());
    EXPECT_FALSE(bar.isInstalled());

    // tint2's own default panel: dark, along the bottom, with a tray.
    test::TrayPanel panel;
    ASSERT_TRUE(panel.start()) << "tint2 is not installed";

    EXPECT_TRUE(waitFor([&] { return tray.present(); }));
    EXPECT_TRUE(waitFor([&] { return bar.isInstalled(); }));
    EXPECT_TRUE(waitFor([&] { return trayIconWindow() && embedder(trayIconWindow()) != 0; }))
        << "the icon was never taken into the tray";
    // The panel is dark, so the icon is drawn light although the desktop says light.
    EXPECT_TRUE(waitFor([&] { return bar.ink() == TrayIconArt::Ink::light; }));

    // What is on screen: icon pixels that stand out from the panel around them.
    const QRect place = bar.item()->geometry();
    ASSERT_TRUE(place.isValid());
    QCoreApplication::processEvents();
    const QImage shot =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, place.x() - 3, place.y() - 3, place.width() + 6, place.height() + 6)
            .toImage();
    const auto around = TrayIconArt::panelColour(shot, QRect(3, 3, place.width(), place.height()));
    ASSERT_TRUE(around);
    int standOut = 0;
    for (int y = 3; y < 3 + place.height(); ++y)
        for (int x = 3; x < 3 + place.width(); ++x)
            if (QColor(shot.pixel(x, y)).lightnessF() - around->lightnessF() > 0.5) ++standOut;
    EXPECT_GT(standOut, place.width() * place.height() / 8) << "panel lightness " << around->lightnessF();

    panel.stop();
    EXPECT_TRUE(waitFor([&] { return !tray.present(); }));
}
