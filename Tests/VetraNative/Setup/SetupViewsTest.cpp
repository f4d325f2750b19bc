#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/FlowScreens.h"
#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Panel/Kit/SetupKit.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraCore/Setup/SetupRules.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <mutex>

using namespace vetra;
using Setup::FlowStepId;
using Setup::PermissionGrant;
using Setup::PermissionKind;
using Setup::RowState;

namespace {

class MapProbe : public PermissionProbe {
public:
    explicit MapProbe(Setup::PermissionStates states) : states_(std::move(states)) {}
    PermissionGrant read(PermissionKind kind) override {
        std::lock_guard lock(m_);
        return states_.value(kind, PermissionGrant::unavailable);
    }
    void set(PermissionKind kind, PermissionGrant grant) {
        std::lock_guard lock(m_);
        states_.insert(kind, grant);
    }

private:
    std::mutex m_;
    Setup::PermissionStates states_;
};

QAbstractButton* buttonNamed(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
}

bool showsText(QWidget* root, const QString& text) {
    for (auto* l : root->findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

// The widget's own paint over a transparent picture (no window background).
QColor at(QWidget* w, int x, int y) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(x, y);
}

} // namespace

TEST(SetupKit, StatePillShowsTheStateNeverTheSentence) {
    struct Case {
        RowState state;
        const char* words;
        SetupKit::Tone tone;
    };
    const QList<Case> cases = {{RowState::connected, "Connected", SetupKit::Tone::green},
                               {RowState::error, "Not working", SetupKit::Tone::pink},
                               {RowState::not_set_up, "Not set up", SetupKit::Tone::quiet},
                               {RowState::ready, "Ready", SetupKit::Tone::green},
                               {RowState::checking, "Checking", SetupKit::Tone::quiet}};
    for (const Case& c : cases) {
        StatePill pill(Setup::RowStatus{c.state, "A long sentence about the row."});
        EXPECT_EQ(pill.text(), c.words);
        EXPECT_EQ(pill.tone(), c.tone);
    }
    const QList<std::pair<QString, QString>> moods = {
        {"listening", "focused"}, {"working", "happy"}, {"excited", "happy"}, {"idle", "idle"}, {"thinking", "thinking"}};
    for (const auto& [mood, face] : moods) EXPECT_EQ(SetupKit::mascotState(mood), face) << mood.toStdString();
}

TEST(SetupKit, TagPillsFillByToneAndTheDemoToneIsOnlyABorder) {
    ThemeController::shared();
    const ThemeName scheme = ThemeController::shared().current();
    const QList<std::pair<SetupKit::Tone, QString>> cases = {
        {SetupKit::Tone::green, "tone-mint"}, {SetupKit::Tone::pink, "tint-pink"}, {SetupKit::Tone::demo, ""}};
    for (const auto& [tone, fill] : cases) {
        TagPill pill("Allowed", tone);
        pill.resize(pill.sizeHint());
        const QColor inside = at(&pill, 5, pill.height() / 2);
        if (fill.isEmpty())
            EXPECT_EQ(inside.alpha(), 0); // only a border
        else
            EXPECT_EQ(inside.rgb(), TokenStyle::resolved(fill, scheme).rgb()) << fill.toStdString();
    }
}

TEST(SetupKit, BigGhostButtonIsBareUntilHoveredAndPrimaryIsInk) {
    const ThemeName scheme = ThemeController::shared().current();
    SetupBigButton ghost("Skip", SetupKit::ButtonKind::ghost, {});
    ghost.resize(ghost.sizeHint());
    EXPECT_EQ(ghost.height(), 42);
    EXPECT_EQ(at(&ghost, 4, 21).alpha(), 0);
    EXPECT_EQ(ghost.labelToken(), "muted");
    QEvent enter(QEvent::HoverEnter);
    QCoreApplication::sendEvent(&ghost, &enter);
    EXPECT_EQ(ghost.labelToken(), "ink");
    EXPECT_NEAR(at(&ghost, 6, 21).alpha(), TokenStyle::resolved("wash-1", scheme).alpha(), 2);

    SetupBigButton primary("Continue", SetupKit::ButtonKind::primary, {});
    primary.resize(primary.sizeHint());
    const QColor fill = at(&primary, 6, 21), ink = TokenStyle::resolved("ink", scheme);
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_NEAR(fill.red(), ink.red(), 8);
    EXPECT_NEAR(fill.blue(), ink.blue(), 8);
}

TEST(FlowPermissions, RowsFollowTheModelAndADeniedRowOpensSettings) {
    const auto knownBefore = FlowPermissions::settingsFor;
    FlowPermissions::settingsFor = [](PermissionKind) { return Setup::SettingsCommand{"settings", {}}; };
    Permissions p(std::make_unique<MapProbe>(Setup::PermissionStates{{PermissionKind::notifications, PermissionGrant::granted},
                                                                      {PermissionKind::focus, PermissionGrant::denied},
                                                                      {PermissionKind::microphone, PermissionGrant::notAsked}}));
    FlowPermissions screen(p, SetupModel::privacySentence());
    // Before the first refresh every row reads "Not asked yet".
    for (PermissionKind kind : Setup::allPermissionKinds()) EXPECT_EQ(screen.stateText(kind), "Not asked yet");
    EXPECT_TRUE(showsText(&screen, SetupModel::privacySentence()));
    screen.resize(560, 600);
    screen.show(); // showing refreshes
    ASSERT_TRUE(test::waitFor([&] { return !p.states().isEmpty(); }));
    test::turnTheLoop();
    EXPECT_EQ(screen.stateText(PermissionKind::notifications), "Allowed");
    EXPECT_EQ(screen.stateText(PermissionKind::microphone), "Not asked yet");
    EXPECT_EQ(screen.stateText(PermissionKind::calendar), "Not available on this desktop");
    EXPECT_EQ(screen.stateText(PermissionKind::focus), "Open Settings");
    QList<PermissionKind> opened;
    const auto keep = FlowPermissions::openSettings;
    FlowPermissions::openSettings = [&](PermissionKind kind) { opened.append(kind); };
    QAbstractButton* open = buttonNamed(&screen, "Open Settings");
    ASSERT_NE(open, nullptr);
    open->click();
    FlowPermissions::openSettings = keep;
    FlowPermissions::settingsFor = knownBefore;
    EXPECT_EQ(opened, QList<PermissionKind>{PermissionKind::focus});
}

// The real seams: on KDE the button starts KDE's own settings at the notifications module;
// on a desktop with no known settings program the button is not there at all.
TEST(FlowPermissions, ADeniedRowOpensTheDesktopsOwnSettingsOrShowsNoButton) {
    test::TempDir dir;
    const QString record = dir.file("ran");
    const QString fake =
        dir.write("bin/systemsettings", ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n").toUtf8());
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = dir.file("bin").toUtf8() + ":" + qgetenv("PATH");
    const auto screenFor = [](Permissions& p) {
        auto screen = std::make_unique<FlowPermissions>(p, SetupModel::privacySentence());
        screen->resize(560, 600);
        screen->show();
        return screen;
    };
    {
        test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray("KDE"));
        test::ScopedEnv programs("PATH", path);
        Env::resetForTesting();
        Permissions p(std::make_unique<MapProbe>(
            Setup::PermissionStates{{PermissionKind::notifications, PermissionGrant::denied}}));
        auto screen = screenFor(p);
        ASSERT_TRUE(test::waitFor([&] { return !p.states().isEmpty(); }));
        test::turnTheLoop();
        EXPECT_EQ(screen->stateText(PermissionKind::notifications), "Open Settings");
        QAbstractButton* open = buttonNamed(screen.get(), "Open Settings");
        ASSERT_NE(open, nullptr);
        open->click();
        ASSERT_TRUE(test::waitFor([&] { return QFileInfo(record).size() > 0; }));
        QFile ran(record);
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
        EXPECT_EQ(ran.readAll(), "kcm_notifications\n");
    }
    {
        test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray("Hyprland"));
        test::ScopedEnv programs("PATH", path);
        Env::resetForTesting();
        Permissions p(std::make_unique<MapProbe>(
            Setup::PermissionStates{{PermissionKind::notifications, PermissionGrant::denied}}));
        auto screen = screenFor(p);
        ASSERT_TRUE(test::waitFor([&] { return !p.states().isEmpty(); }));
        test::turnTheLoop();
        EXPECT_EQ(buttonNamed(screen.get(), "Open Settings"), nullptr);
        EXPECT_EQ(screen->stateText(PermissionKind::notifications), "Not allowed");
    }
    Env::resetForTesting();
}

// The microphone row and the welcome's microphone check read the same fact: whether the sound
// server has a capture source, as the permission probe says.
TEST(FlowPermissions, TheMicrophoneRowAndTheWelcomeReadOneFact) {
    auto probe = std::make_unique<MapProbe>(
        Setup::PermissionStates{{PermissionKind::microphone, PermissionGrant::granted}});
    MapProbe* sound = probe.get();
    Permissions p(std::move(probe));
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    model.hearMicrophone(p);
    FlowPermissions screen(p, SetupModel::privacySentence());
    screen.resize(560, 600);

    bool gathered = false;
    [](SetupModel& m, bool& done) -> QCoro::Task<> {
        co_await m.refreshFacts();
        done = true;
    }(model, gathered);
    ASSERT_TRUE(test::waitFor([&] { return gathered; }));
    test::turnTheLoop();
    EXPECT_EQ(
        model.status(Setup::RowId::microphone),
        (Setup::RowStatus{RowState::connected, "A microphone is there. Linux asks no permission for it."}));
    EXPECT_EQ(screen.stateText(PermissionKind::microphone), "Allowed");

    // The microphone goes away; the welcome's next reading reaches the row as well.
    sound->set(PermissionKind::microphone, PermissionGrant::unavailable);
    screen.show(); // showing refreshes
    ASSERT_TRUE(test::waitFor([&] { return screen.stateText(PermissionKind::microphone) != "Allowed"; }));
    EXPECT_EQ(screen.stateText(PermissionKind::microphone), "Not available on this desktop");
    // The same word as the welcome: there is nothing to set up, and typing is offered.
    EXPECT_EQ(model.status(Setup::RowId::microphone).state, RowState::unavailable);
    EXPECT_EQ(model.status(Setup::RowId::microphone).detail, Setup::noMicrophone);
    EXPECT_EQ(model.status(Setup::RowId::speech).state, RowState::unavailable);
}

TEST(SetupFlowView, ReadyTextsFollowWhatIsLive) {
    const Setup::FlowStep ready = *Setup::stepById(Setup::essentials(), FlowStepId::ready);
    EXPECT_EQ(SetupFlow::readyHeading(ready, 0), "Good to go.");
    EXPECT_EQ(SetupFlow::readyHeading(ready, 2), ready.title);
    EXPECT_EQ(SetupFlow::readyLede(ready, 0, 0), "Nothing connected yet, and that is fine. " + ready.unlocks);
    EXPECT_EQ(SetupFlow::readyLede(ready, 1, 0), "One thing connected and tested. " + ready.unlocks);
    EXPECT_EQ(SetupFlow::readyLede(ready, 3, 0), "3 things connected and tested. " + ready.unlocks);
    // A hook that was only written is added, never tested.
    EXPECT_EQ(SetupFlow::readyLede(ready, 0, 1), "One thing added. " + ready.unlocks);
    EXPECT_EQ(SetupFlow::readyLede(ready, 2, 1), "2 things connected and tested, 1 added. " + ready.unlocks);
    EXPECT_EQ(SetupFlow::readyLive({{}, {"Claude Code"}}, true), QStringList{"Music bars"});
    EXPECT_EQ(SetupFlow::readyLive({{"GitHub"}, {}}, false), QStringList{"GitHub"});
    EXPECT_EQ(SetupFlow::readyLive({{}, {}}, false, {"Claude Code"}), QStringList{"Claude Code approvals"});
    EXPECT_EQ(SetupFlow::readyPrivacyLine(true), "Everything stays on this computer. Keys in your keyring.");
    EXPECT_EQ(SetupFlow::readyPrivacyLine(false), "Everything stays on this computer. Keys only in memory.");
    EXPECT_EQ(SetupFlow::readyPrivacyLine(Setup::KeyPlace::nowhere),
              "Everything stays on this computer. The keyring has no place for keys yet.");
}

TEST(FlowAgents, DetailLineOfAnAgentRow) {
    SetupModel m;
    m.setConnections({{"claude_code", "Claude Code", "not_set_up", "Not found."},
                      {"codex", "Codex CLI", "connected", "codex 0.9 at ~/bin/codex."},
                      {"grok_cli", "Grok CLI", "error", "Could not run grok."}});
    EXPECT_EQ(FlowAgents::detailLine(Setup::RowId::claude_code, m), "Find them looks for it on this computer.");
    EXPECT_EQ(FlowAgents::detailLine(Setup::RowId::codex, m), "codex 0.9 at ~/bin/codex.");
    EXPECT_EQ(FlowAgents::detailLine(Setup::RowId::grok_cli, m), "Could not run grok.");
    m.act("claude_code", "Looking", []() -> QCoro::Task<std::optional<SetupModel::Result>> {
        co_return SetupModel::Result{false, "Could not find claude.", false};
    });
    ASSERT_TRUE(test::waitFor([&] { return m.busy().isEmpty(); }));
    EXPECT_EQ(FlowAgents::detailLine(Setup::RowId::claude_code, m), "Could not find claude.");
}

// An agent row's sentence is never cut in its middle: at the welcome's width it wraps at its
// words onto a second line and reads whole.
TEST(FlowAgents, ASentenceWrapsAtItsWordsAndReadsWhole) {
    test::TempDir dir;
    ApproveSetup::Deps deps;
    deps.home = dir.path();
    deps.helperPath = [] { return std::optional<QString>(); };
    ApproveSetup approve(deps);
    const QString why = QStringLiteral("Could not find grok. Install it, or give its path.");
    SetupModel m;
    m.loadConnections = [why] {
        return QList<Setup::ConnectionView>{{"grok_cli", "Grok CLI", "error", why}};
    };
    m.reloadConnections();
    FlowAgents view(m, approve);
    view.resize(420, 500);
    view.show();
    test::turnTheLoop();
    const QStringList lines = view.shownDetail(Setup::RowId::grok_cli);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.join(QLatin1Char(' ')), why) << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QChar(0x2026))) << line.toStdString();
}

// A settings file that is not JSON the app can edit shows as unreadable from the moment the
// row appears, with no switch to flip; a readable one keeps its switch.
TEST(FlowAgents, AnUnreadableSettingsFileShowsAsUnreadable) {
    test::TempDir dir;
    dir.write("home/.claude/settings.json", "[\"not an object\"]");
    ApproveSetup::Deps deps;
    deps.home = dir.file("home");
    deps.helperPath = [] { return std::optional<QString>(); };
    ApproveSetup approve(deps);
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    FlowAgents view(model, approve);
    view.resize(600, 400);
    view.show(); // showing reads the hook states
    const auto shown = [&](const char* name) {
        auto* w = view.findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisibleTo(&view);
    };
    EXPECT_EQ(approve.state(ApproveWire::Agent::claude), ApproveSetup::State::unreadable);
    EXPECT_FALSE(shown("approve-claude"));
    ASSERT_TRUE(shown("unreadable-claude"));
    const auto* pill = view.findChild<TagPill*>("unreadable-claude");
    EXPECT_EQ(pill->text(), "Settings unreadable");
    EXPECT_EQ(pill->tone(), SetupKit::Tone::pink);
    EXPECT_TRUE(shown("approve-codex"));
    EXPECT_FALSE(shown("unreadable-codex"));

    // Mended by hand, the row offers its switch again once it is read anew.
    dir.write("home/.claude/settings.json", "{}");
    approve.refresh(ApproveWire::Agent::claude);
    EXPECT_TRUE(shown("approve-claude"));
    EXPECT_FALSE(shown("unreadable-claude"));
}

// An installed copy moved a hook whose helper was gone: the agent's row says so, in place
// of its usual sentence, with the switch still on.
TEST(FlowAgents, AHookMovedAtStartIsSaidOnItsRow) {
    test::TempDir dir;
    const QString helper = dir.write("home/.local/bin/pindle-approve", "#!/bin/sh\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write("home/.claude/settings.json",
              R"({"hooks":{"PermissionRequest":[{"hooks":[{"type":"command","command":"'/gone/build/pindle-approve' claude"}]}]}})");
    ApproveSetup::Deps deps;
    deps.home = dir.file("home");
    deps.helperPath = [helper] { return std::optional<QString>(helper); };
    ApproveSetup approve(deps);
    ASSERT_EQ(approve.repair(), QList<ApproveWire::Agent>{ApproveWire::Agent::claude});
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    FlowAgents view(model, approve);
    view.resize(600, 400);
    view.show();
    // The rows draw their lines themselves and carry the whole line as their tooltip.
    const auto lineShown = [&](const QString& line) {
        for (auto* w : view.findChildren<QWidget*>())
            if (w->toolTip() == line && w->isVisibleTo(&view)) return true;
        return false;
    };
    EXPECT_TRUE(lineShown("Moved to this copy's helper; the old one was gone or older."));
    EXPECT_FALSE(lineShown("Ask before Claude Code runs a tool; answer from the pill."));
    EXPECT_TRUE(lineShown("Ask before Codex runs a tool; answer from the pill."));
    EXPECT_EQ(approve.state(ApproveWire::Agent::claude), ApproveSetup::State::on);
    QImage shot(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(2);
    shot.fill(Qt::white);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    if (const QString shots = qEnvironmentVariable("VETRA_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        shot.save(shots + QStringLiteral("/setup-agents-hook-moved.png"));
    }
}

// From the first launch to the recap: the steps in order, the approvals turned on for one
// agent through ApproveSetup (which writes its hook into the agent's settings), and the
// finale that hands off and completes.
TEST(SetupFlowView, WelcomeFromFirstLaunchToTheRecap) {
    test::TempDir dir;
    VetraStore store(dir.file("store"));
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    Permissions permissions(std::make_unique<MapProbe>(Setup::PermissionStates{}));
    ApproveSetup::Deps approveDeps;
    approveDeps.home = dir.file("home");
    approveDeps.helperPath = [&dir] { return std::optional<QString>(dir.write("bin/pindle-approve", "#!/bin/sh\n")); };
    QList<ApproveSetup::Question> asked;
    approveDeps.confirm = [&asked](const ApproveSetup::Question& q) {
        asked.append(q);
        return true;
    };
    ApproveSetup approve(approveDeps);
    FlowState::Deps deps;
    deps.model = &model;
    deps.permissions = &permissions;
    deps.store = &store;
    deps.reduceMotion = [] { return true; };
    FlowState flow(std::nullopt, ThemeName::light, deps);
    int handoffs = 0, dones = 0;
    flow.handoff = [&] { ++handoffs; };
    flow.done = [&] { ++dones; };
    SetupFlow view(flow, model, approve);
    view.resize(760, 760);
    view.show();
    flow.arrive();

    const auto next = [&](const QString& button, FlowStepId expect) {
        QAbstractButton* b = buttonNamed(&view, button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        EXPECT_EQ(flow.current(), expect);
        ASSERT_TRUE(test::waitFor([&] { return !flow.moving(); }));
    };
    EXPECT_TRUE(showsText(&view, "HELLO"));
    EXPECT_EQ(buttonNamed(&view, "Back"), nullptr);
    next("Get started", FlowStepId::permissions);
    EXPECT_EQ(AppSettings(store).onboardingStep(), "permissions");
    EXPECT_TRUE(showsText(&view, "STEP 1 OF 3"));
    ASSERT_NE(view.findChild<FlowPermissions*>(), nullptr);
    // Every kind is unavailable on this desktop: settled, so the step continues and has no Skip.
    ASSERT_TRUE(test::waitFor([&] { return permissions.allAsked(); }));
    test::turnTheLoop();
    EXPECT_EQ(buttonNamed(&view, "Skip"), nullptr);
    next("Continue", FlowStepId::agents);
    EXPECT_TRUE(showsText(&view, "STEP 2 OF 3"));

    auto* claude = view.findChild<QAbstractButton*>("approve-claude");
    ASSERT_NE(claude, nullptr);
    claude->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(approve.state(ApproveWire::Agent::claude), ApproveSetup::State::on);
    EXPECT_NE(approve.state(ApproveWire::Agent::codex), ApproveSetup::State::on);
    QFile settings(dir.file("home/.claude/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("pindle-approve"));

    next("Skip", FlowStepId::shortcuts);
    EXPECT_TRUE(showsText(&view, "STEP 3 OF 3"));
    next("Continue", FlowStepId::ready);
    // The approval hook added a step ago is live: the page says so rather than "nothing yet".
    EXPECT_FALSE(showsText(&view, "Good to go."));
    EXPECT_TRUE(showsText(&view, "For later"));
    EXPECT_TRUE(showsText(&view, "Live now"));
    buttonNamed(&view, "Take me to the pill")->click();
    buttonNamed(&view, "Take me to the pill")->click();
    ASSERT_TRUE(test::waitFor([&] { return dones == 1; }));
    EXPECT_EQ(handoffs, 1);
    EXPECT_TRUE(flow.leaving());
}

// A step taller than a short window scrolls inside the card: its words pass below the mascot
// perched on the card's top edge, never under it.
TEST(SetupFlowView, AScrolledStepStaysBelowTheMascot) {
    test::TempDir dir;
    VetraStore store(dir.file("store"));
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    Permissions permissions(std::make_unique<MapProbe>(Setup::PermissionStates{}));
    ApproveSetup::Deps approveDeps;
    approveDeps.home = dir.file("home");
    ApproveSetup approve(approveDeps);
    FlowState::Deps deps;
    deps.model = &model;
    deps.permissions = &permissions;
    deps.store = &store;
    deps.reduceMotion = [] { return true; };
    FlowState flow(QStringLiteral("agents"), ThemeName::light, deps);
    SetupFlow view(flow, model, approve);
    view.resize(760, 420); // shorter than the agents step
    view.show();
    flow.arrive();
    ASSERT_TRUE(test::waitFor([&] { return !flow.moving(); }));
    test::waitFor([] { return false; }, 600); // the arrival's ease
    auto* scroll = view.findChild<QScrollArea*>();
    auto* mascot = view.findChild<SetupMascot*>();
    ASSERT_TRUE(scroll && mascot);
    ASSERT_TRUE(mascot->isVisible());
    ASSERT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the step scrolls";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_GE(scroll->geometry().top(), mascot->geometry().bottom())
        << "the scrolled words pass below the mascot";
}

// A short step stands in the middle of the welcome's window, its mascot included, instead of
// leaving the window's lower half empty.
TEST(SetupFlowView, AShortStepStandsInTheMiddleOfTheWindow) {
    test::TempDir dir;
    VetraStore store(dir.file("store"));
    SetupModel model;
    model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    Permissions permissions(std::make_unique<MapProbe>(Setup::PermissionStates{}));
    ApproveSetup::Deps approveDeps;
    approveDeps.home = dir.file("home");
    ApproveSetup approve(approveDeps);
    FlowState::Deps deps;
    deps.model = &model;
    deps.permissions = &permissions;
    deps.store = &store;
    deps.reduceMotion = [] { return true; };
    FlowState flow(std::nullopt, ThemeName::light, deps);
    SetupFlow view(flow, model, approve);
    view.resize(760, 760);
    view.show();
    flow.arrive();
    test::waitFor([] { return false; }, 600); // the arrival's ease
    auto* scroll = view.findChild<QScrollArea*>();
    auto* mascot = view.findChild<SetupMascot*>();
    ASSERT_TRUE(scroll && mascot && mascot->isVisible());
    const int top = mascot->geometry().top(), bottom = scroll->geometry().bottom();
    ASSERT_LT(bottom - top, 500) << "a short step";
    EXPECT_NEAR((top + bottom) / 2.0, view.height() / 2.0, 24) << "the step and its mascot in the middle";
}
