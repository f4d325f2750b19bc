#include "VetraNative/Theme/ThemeController.h"

#include "VetraNative/Theme/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace vetra;

namespace {

// A controller with a fake desktop and closures that record what was saved.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::resetForTesting();
        controller = std::make_unique<ThemeController>();
        controller->setAppearanceSource(&desktop);
        controller->load = [this] { return storedPref; };
        controller->save = [this](ThemePref p) { saved.push_back(p); };
        controller->saveStyle = [this](ThemeStyle s) { savedStyles.push_back(s); };
        controller->addListener([this](ThemeName n) { told.push_back(n); });
    }
    void TearDown() override {
        controller.reset();
        Theme::resetForTesting();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static void wait(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    static int snapshotsOn(QWidget& w) {
        int n = 0;
        for (auto* child : w.findChildren<QLabel*>(ThemeController::snapshotName)) n += child->isVisible();
        return n;
    }

    FakeAppearance desktop;
    std::unique_ptr<ThemeController> controller;
    ThemePref storedPref = ThemePref::light;
    std::vector<ThemePref> saved;
    std::vector<ThemeStyle> savedStyles;
    std::vector<ThemeName> told;
};

} // namespace

TEST_F(ControllerTest, StartsFromTheLoadersWithOgAndNoGlass) {
    storedPref = ThemePref::dark;
    controller->start();
    EXPECT_EQ(controller->pref(), ThemePref::dark);
    EXPECT_EQ(controller->current(), ThemeName::dark);
    EXPECT_EQ(controller->skin(), Skin::og);
    EXPECT_FALSE(controller->liquidGlass());
    EXPECT_EQ(controller->styleKey(), QStringLiteral("colourful|og|false|0"));
    EXPECT_EQ(Theme::appearance(), ThemeName::dark);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(desktop.starts, 1); // the controller starts reading the desktop
}

TEST_F(ControllerTest, ChoosingSystemAgainSavesNothingButReapplies) {
    storedPref = ThemePref::system;
    controller->start();
    EXPECT_EQ(controller->current(), ThemeName::light);
    desktop.setDark(true);
    controller->choose(ThemePref::system);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(controller->current(), ThemeName::dark);
    EXPECT_EQ(told, std::vector<ThemeName>{ThemeName::dark});
}

TEST_F(ControllerTest, FollowsTheDesktopOnlyWhileSystem) {
    controller->start();
    controller->choose(ThemePref::system);
    EXPECT_TRUE(controller->watchingSystem());
    desktop.setDark(true);
    settle();
    EXPECT_EQ(controller->current(), ThemeName::dark);
    desktop.setDark(false);
    settle();
    EXPECT_EQ(controller->current(), ThemeName::light);

    controller->choose(ThemePref::light);
    EXPECT_FALSE(controller->watchingSystem());
    desktop.setDark(true);
    settle();
    EXPECT_EQ(controller->current(), ThemeName::light);
    EXPECT_EQ(saved, (std::vector<ThemePref>{ThemePref::system, ThemePref::light}));
}

TEST_F(ControllerTest, ALightOnlySkinKeepsLight) {
    controller->loadSkin = [] { return Skin::aqua; };
    controller->start();
    controller->choose(ThemePref::dark);
    EXPECT_EQ(controller->pref(), ThemePref::dark);
    EXPECT_EQ(controller->current(), ThemeName::light);
    EXPECT_TRUE(told.empty());
}

TEST_F(ControllerTest, SameStyleSavesAndFadesNothing) {
    controller->start();
    QWidget window;
    window.resize(80, 40);
    window.show();
    controller->adopt(&window);
    controller->chooseStyle(ThemeStyle::colourful);
    EXPECT_TRUE(savedStyles.empty());
    EXPECT_EQ(snapshotsOn(window), 0);
    controller->chooseStyle(ThemeStyle::mono);
    EXPECT_EQ(savedStyles, std::vector<ThemeStyle>{ThemeStyle::mono});
    EXPECT_EQ(Theme::style(), ThemeStyle::mono);
    EXPECT_EQ(controller->styleKey(), QStringLiteral("mono|og|false|0"));
    EXPECT_EQ(window.palette().color(QPalette::WindowText), Theme::ns(QStringLiteral("ink"), ThemeName::light));
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(ControllerTest, ChangesCrossFadeASnapshotUnlessMotionIsReduced) {
    controller->start();
    QWidget window;
    window.resize(120, 60);
    window.show();
    QWidget hidden;
    hidden.resize(50, 50);
    controller->adopt(&window);
    controller->adopt(&hidden);

    controller->choose(ThemePref::dark);
    EXPECT_EQ(snapshotsOn(window), 1);
    EXPECT_EQ(snapshotsOn(hidden), 0);
    EXPECT_EQ(window.property("vetraTheme").toString(), QStringLiteral("dark"));
    EXPECT_EQ(window.palette().color(QPalette::Window), Theme::ns(QStringLiteral("ground"), ThemeName::dark));
    wait(ThemeController::fadeMs + 150);
    settle();
    EXPECT_EQ(window.findChildren<QLabel*>(ThemeController::snapshotName).size(), 0);

    desktop.setAnimations(false);
    EXPECT_TRUE(controller->reduceMotion());
    controller->choose(ThemePref::light);
    EXPECT_EQ(snapshotsOn(window), 0);
    EXPECT_EQ(controller->current(), ThemeName::light);
}

TEST_F(ControllerTest, ReduceMotionFallsBackToTheAppSetting) {
    bool appSays = true;
    controller->reduceMotionSetting = [&] { return appSays; };
    EXPECT_TRUE(controller->reduceMotion());
    appSays = false;
    EXPECT_FALSE(controller->reduceMotion());
    desktop.setAnimations(false);
    EXPECT_TRUE(controller->reduceMotion());
}

TEST_F(ControllerTest, AdoptKeepsOneEntryPerLiveWindow) {
    controller->start();
    QWidget a;
    controller->adopt(&a);
    controller->adopt(&a);
    EXPECT_EQ(controller->windows().size(), 1);
    {
        QWidget b;
        controller->adopt(&b);
        EXPECT_EQ(controller->windows().size(), 2);
    }
    QWidget c;
    controller->adopt(&c);
    EXPECT_EQ(controller->windows(), (QList<QWidget*>{&a, &c}));
}

TEST_F(ControllerTest, DisplayOptionChangesRaiseTheEpochOnce) {
    controller->start();
    desktop.setAccent(QColor(10, 200, 30));
    settle();
    EXPECT_EQ(controller->transparencyEpoch(), 1);
    EXPECT_EQ(controller->styleKey(), QStringLiteral("colourful|og|false|1"));
    EXPECT_EQ(told, std::vector<ThemeName>{ThemeName::light});
    EXPECT_EQ(Theme::accent(), QColor(10, 200, 30));
}

TEST_F(ControllerTest, MascotChoiceSavesSetsAndTells) {
    std::vector<MascotMode> savedMascots;
    controller->saveMascot = [&](MascotMode m) { savedMascots.push_back(m); };
    controller->start();
    controller->chooseMascot(MascotMode::professional);
    EXPECT_EQ(controller->mascot(), MascotMode::professional);
    EXPECT_EQ(savedMascots, std::vector<MascotMode>{MascotMode::professional});
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(ControllerTest, WithoutADesktopSystemReadsLight) {
    controller->setAppearanceSource(nullptr);
    storedPref = ThemePref::system;
    controller->start();
    EXPECT_EQ(controller->current(), ThemeName::light);
    EXPECT_FALSE(controller->watchingSystem());
}
