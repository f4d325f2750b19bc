#include "VetraNative/Setup/SetupWindow.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Setup/SetupModel.h"

#include <gtest/gtest.h>
#include <QLabel>

#include <cstdlib>

using namespace vetra;
using Mode = SetupWindow::Mode;

namespace {

// The shared services the window reaches (the connections hub, the approval hooks) read the
// home and data folders of this process: keep them in a folder of the test's own.
void privateHome() {
    static test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_DATA_HOME", home.file("data").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").toUtf8().constData(), 1);
    ::setenv("XDG_STATE_HOME", home.file("state").toUtf8().constData(), 1);
}

QWidget* blankHome(SetupNav&) { return new QLabel(QStringLiteral("home")); }

} // namespace

TEST(SetupWindow, ContentSizeAndPlaceOnTheVisibleFrame) {
    struct Case {
        std::optional<QRect> frame;
        Mode mode;
        QRect want;
    };
    const QList<Case> cases = {
        {QRect(0, 0, 1000, 700), Mode::home, QRect(20, 20, 960, 660)},
        {QRect(0, 0, 1000, 700), Mode::first, QRect(120, 20, 760, 660)},
        {QRect(0, 0, 2560, 1415), Mode::home, QRect(760, 347, 1040, 720)},
        {QRect(0, 0, 2560, 1415), Mode::first, QRect(900, 327, 760, 760)},
        {QRect(100, 30, 1000, 700), Mode::home, QRect(120, 50, 960, 660)},
        {std::nullopt, Mode::home, QRect(200, 90, 1040, 720)},
    };
    for (const Case& c : cases) {
        const QRect got = SetupWindow::contentRect(c.mode, c.frame);
        EXPECT_EQ(got.size(), c.want.size());
        EXPECT_NEAR(got.x(), c.want.x(), 1);
        EXPECT_NEAR(got.y(), c.want.y(), 1);
    }
}

TEST(SetupNav, FocusTextsBecomeAPageAndAnOpenRow) {
    struct Case {
        const char* focus;
        const char* page;
        std::optional<Setup::RowId> row;
    };
    const QList<Case> cases = {
        {"data", "truth", std::nullopt},
        {"permissions", "permissions", std::nullopt},
        {"claude_code", "agents", Setup::RowId::claude_code},
        {"nothing-here", "general", std::nullopt},
        {"", "general", std::nullopt},
    };
    for (const Case& c : cases) {
        SetupNav nav;
        nav.focus(c.focus);
        EXPECT_EQ(nav.page(), c.page) << c.focus;
        EXPECT_EQ(nav.openRow(), c.row) << c.focus;
    }
}

TEST(SetupWindow, ASeenFirstRunOpensNothingAndGoesOnAtOnce) {
    privateHome();
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    // The setup model the window reads, over no run.
    SetupModel model;
    model.approveSetup = &hooks;
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    SetupWindow w(model, &store);
    int ran = 0;
    w.ensureOnboarding(false, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(w.window(), nullptr);
}

TEST(SetupWindow, TheWelcomeRunsItsContinuationOnceWhenItsWindowCloses) {
    privateHome();
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    // The setup model the window reads, over no run.
    SetupModel model;
    model.approveSetup = &hooks;
    // A silent source of a fact is given up on soon.
    model.hookTimeoutMs = 300;
    test::TempDir dir;
    VetraStore store(dir.path());
    SetupWindow w(model, &store);
    w.homeContent = blankHome;
    int first = 0, second = 0;
    w.ensureOnboarding(false, [&] { ++first; });
    ASSERT_NE(w.window(), nullptr);
    EXPECT_EQ(w.mode(), Mode::first);
    EXPECT_TRUE(w.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.window()->windowTitle(), "Pindle Setup");
    QWidget* shown = w.window();
    ASSERT_TRUE(test::waitFor([&] { return w.flow() && w.flow()->arrived(); }));
    // A second call only brings the welcome forward; its continuation is dropped.
    w.ensureOnboarding(true, [&] { ++second; });
    EXPECT_EQ(w.window(), shown);
    // The home never replaces the welcome.
    w.openHome("permissions");
    EXPECT_EQ(w.mode(), Mode::first);
    EXPECT_EQ(w.nav().page(), "general");
    w.window()->close();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(w.window(), nullptr);
    EXPECT_FALSE(AppSettings(store).firstRunSeen());
    EXPECT_EQ(AppSettings(store).onboardingStep(), "hello");
    // The window's activation asked for the system's facts; the test ends once they came,
    // rather than with the question still open.
    EXPECT_TRUE(test::waitFor(
        [&] { return model.facts().has_value() && !model.refreshing(); }, 15000));
    // And the sources given up on end their own waits (as long as the bound) too.
    test::waitFor([] { return false; }, 2 * model.hookTimeoutMs);
}

TEST(SetupWindow, CompletingTheWelcomeMarksTheFirstRunSeenThenGoesOn) {
    privateHome();
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    // The setup model the window reads, over no run.
    SetupModel model;
    model.approveSetup = &hooks;
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setOnboardingStep(QString("shortcuts"));
    SetupWindow w(model, &store);
    int handoffs = 0, ran = 0;
    QObject::connect(&w, &SetupWindow::handedOff, [&] { ++handoffs; });
    w.ensureOnboarding(false, [&] { ++ran; });
    ASSERT_NE(w.flow(), nullptr);
    EXPECT_EQ(w.flow()->current(), Setup::FlowStepId::shortcuts);
    w.flow()->finale();
    ASSERT_TRUE(test::waitFor([&] { return ran > 0; }, 3000));
    EXPECT_EQ(handoffs, 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(w.window(), nullptr);
    EXPECT_TRUE(AppSettings(store).firstRunSeen());
    EXPECT_EQ(AppSettings(store).onboardingStep(), std::nullopt);
}

TEST(SetupWindow, HomeOpensAtAFocusAndAForcedWelcomeReplacesIt) {
    privateHome();
    // The app's way to add the approval hook, handed to the setup window as the app hands its own.
    ApproveSetup hooks(ApproveSetup::systemDeps());
    // The setup model the window reads, over no run.
    SetupModel model;
    model.approveSetup = &hooks;
    test::TempDir dir;
    VetraStore store(dir.path());
    AppSettings(store).setFirstRunSeen(true);
    SetupWindow w(model, &store);
    w.homeContent = blankHome;
    w.openHome("permissions");
    ASSERT_NE(w.window(), nullptr);
    EXPECT_EQ(w.mode(), Mode::home);
    EXPECT_FALSE(w.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.nav().page(), "general"); // applied once the window has laid out
    ASSERT_TRUE(test::waitFor([&] { return w.nav().page() == "permissions"; }, 1000));
    w.openHome("claude_code"); // an open home takes a focus at once
    EXPECT_EQ(w.nav().page(), "agents");
    EXPECT_EQ(w.nav().openRow(), Setup::RowId::claude_code);
    QWidget* home = w.window();
    int ran = 0;
    w.ensureOnboarding(true, [&] { ++ran; });
    EXPECT_EQ(w.mode(), Mode::first);
    EXPECT_NE(w.window(), home);
    EXPECT_EQ(ran, 0);
    w.window()->close();
    EXPECT_EQ(ran, 1);
    // Reopened, the home keeps its page but no row is open.
    w.openHome("");
    EXPECT_EQ(w.nav().page(), "agents");
    EXPECT_EQ(w.nav().openRow(), std::nullopt);
    // The welcome closed at once still had its arrival and its deletion waiting in the queue;
    // they run here, while the store they write to lives, not in whichever case comes next.
    test::turnTheLoop();
}
