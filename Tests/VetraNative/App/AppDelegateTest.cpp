#include "VetraNative/App/AppDelegate.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "VetraNative/Notch/NotchPanel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

using namespace vetra;
using vetra::test::ScopedEnv;

// Runs the whole start-up in this process over a private data folder. The shared store
// is created here for the first time, so it lives in that folder.
TEST(AppDelegateStart, HeadlessLaunchesOnceWithOgAndNoGlassWhateverIsStored) {
    vetra::test::TempDir data;
    data.write(QStringLiteral("vetra-store.json"),
               R"({"storeVersion":2,"theme":"dark","themeStyle":"mono","skin":"aqua","liquidGlass":true,"firstRunSeen":true})");
    ScopedEnv dir("VETRA_DATA_DIR", data.path().toUtf8());
    ScopedEnv headless("VETRA_HEADLESS", QByteArray("1"));
    Env::resetForTesting();
    ASSERT_EQ(VetraStore::shared().file(), data.file(QStringLiteral("vetra-store.json")));

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.hasLaunched());
    EXPECT_TRUE(delegate.onboardedBefore());
    EXPECT_EQ(delegate.keyActions().size(), 6);

    auto& theme = ThemeController::shared();
    EXPECT_EQ(theme.pref(), ThemePref::dark);
    EXPECT_EQ(theme.style(), ThemeStyle::mono);
    EXPECT_EQ(theme.skin(), Skin::og);
    EXPECT_FALSE(theme.liquidGlass());
    // The stored choices are left as they were.
    EXPECT_EQ(VetraStore::shared().value(QStringLiteral("skin"))->string(), QStringLiteral("aqua"));
    Env::resetForTesting();
}

namespace {
// Something with focus in a window of the app that answers the edit keys.
class CopyProbe : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int copies = 0;
public slots:
    void copy() { ++copies; }
};
} // namespace

// The key menu reaches the notch window: Ctrl+C in it runs "copy" on what has the focus.
TEST(AppDelegateStart, TheNotchWindowTakesTheKeyMenu) {
    vetra::test::TempDir data;
    ScopedEnv dir("VETRA_DATA_DIR", data.path().toUtf8());
    ScopedEnv offscreen("VETRA_OFFSCREEN", QByteArray("1"));
    ScopedEnv noWelcome("VETRA_NO_WELCOME", QByteArray("1"));
    Env::resetForTesting();
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        NotchPanel* panel = delegate.notchPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(delegate.notch(), nullptr);
        EXPECT_EQ(panel->actions(), delegate.keyActions());

        auto* probe = new CopyProbe(panel);
        probe->setFocusPolicy(Qt::StrongFocus);
        probe->show();
        panel->show();
        panel->acceptFocus(true); // as a summoned shelf's lease does
        panel->activateWindow();
        ASSERT_TRUE(vetra::test::waitFor([&] { return panel->isActiveWindow(); }, 3000));
        probe->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), probe);
        // A key press sent in-process goes to the window's shortcuts first, as a typed one does.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QApplication::sendEvent(probe, &press);
        EXPECT_EQ(probe->copies, 1);
    }
    Env::resetForTesting();
}

#include "AppDelegateTest.moc"
