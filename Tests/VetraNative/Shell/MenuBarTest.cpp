#include "VetraNative/Shell/MenuBar.h"

#include "Support/TestEnv.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace vetra;

namespace {

QStringList titles(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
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
    int toggles = 0;
    bar.actions.isOpen = [&] { return open; };
    bar.actions.toggle = [&] { ++toggles; };
    bar.actions.key = defaultKeys;
    bar.actions.apiURL = [] { return QStringLiteral("off"); };
    QMenu menu;
    bar.fill(&menu, false);
    EXPECT_EQ(titles(menu), (QStringList{"Open Pindle", "Show Pindle", "Agents", "Shelf on the Notch", "-", "Setup",
                                         "Replay the welcome", "-", "Focus mode", "Meeting mode", "-", "API off",
                                         "Quit Pindle"}));
    EXPECT_EQ(item(menu, "Open Pindle")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(item(menu, "Show Pindle")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(item(menu, "Meeting mode")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    EXPECT_EQ(item(menu, "Quit Pindle")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_FALSE(item(menu, "API off")->isEnabled());
    item(menu, "Open Pindle")->trigger();
    EXPECT_EQ(toggles, 1);

    // Reopening reflects the moment: expanded panel, a switched-off shortcut, no keys at all.
    open = true;
    bar.actions.key = [](const QString&) { return std::optional<MenuKey>(); };
    bar.fill(&menu, false);
    EXPECT_TRUE(item(menu, "Collapse"));
    EXPECT_TRUE(item(menu, "Meeting mode")->shortcut().isEmpty());
    EXPECT_EQ(item(menu, "Quit Pindle")->shortcut(), QKeySequence(QKeySequence::Quit));
}

TEST(MenuBar, FocusAndMeetingChecksAndThePillExtras) {
    MenuBar bar;
    bool loginOn = true;
    QList<bool> loginSets;
    bar.loginItemOn = [&] { return loginOn; };
    bar.setLoginItem = [&](bool on) { loginSets << on; };
    bar.actions.meetingOn = [] { return true; };
    TileContext::shared().setFocusMode(false);

    QMenu menu;
    bar.fill(&menu, true);
    EXPECT_TRUE(item(menu, "Meeting mode")->isChecked());
    ASSERT_TRUE(item(menu, "Open at login"));
    EXPECT_TRUE(item(menu, "Open at login")->isChecked());
    item(menu, "Open at login")->trigger();
    EXPECT_EQ(loginSets, QList<bool>{false});

    EXPECT_FALSE(item(menu, "Focus mode")->isChecked());
    item(menu, "Focus mode")->trigger();
    EXPECT_TRUE(TileContext::shared().focusMode());
    bar.fill(&menu, false);
    EXPECT_TRUE(item(menu, "Focus mode")->isChecked());
    EXPECT_FALSE(item(menu, "Open at login"));
    EXPECT_FALSE(item(menu, "Check for Updates\u2026"));
    TileContext::shared().setFocusMode(false);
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
