#include "VetraNative/Setup/FlowState.h"

#include "Support/EventLoop.h"
#include "Support/HandDelays.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"

#include <gtest/gtest.h>
#include <QCoroTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>

using namespace vetra;
using Setup::FlowStepId;
using Setup::PermissionGrant;
using Setup::PermissionKind;

namespace {

// A desktop whose kinds answer from a table; asking settles every kind as `afterAsk`.
class TableProbe : public PermissionProbe {
public:
    explicit TableProbe(PermissionGrant start, PermissionGrant afterAsk = PermissionGrant::granted, int askMs = 0)
        : grant_(start), after_(afterAsk), askMs_(askMs) {}
    PermissionGrant read(PermissionKind) override {
        std::lock_guard lock(m_);
        return grant_;
    }
    void ask(PermissionKind) override {
        if (askMs_) QThread::msleep(askMs_);
        std::lock_guard lock(m_);
        grant_ = after_;
    }

private:
    std::mutex m_;
    PermissionGrant grant_, after_;
    int askMs_;
};

struct Rig {
    test::TempDir dir;
    VetraStore store{dir.path()};
    SetupModel model;
    Permissions permissions;
    bool reduce = false;
    int reloads = 0;
    explicit Rig(PermissionGrant start = PermissionGrant::notAsked, int askMs = 0)
        : permissions(std::make_unique<TableProbe>(start, PermissionGrant::granted, askMs)) {
        model.loadConnections = [] { return QList<Setup::ConnectionView>{}; };
    }
    FlowState::Deps deps() {
        FlowState::Deps d;
        d.model = &model;
        d.permissions = &permissions;
        d.store = &store;
        d.reduceMotion = [this] { return reduce; };
        d.reloadConnections = [this](SetupModel&) { ++reloads; };
        return d;
    }
    std::optional<QString> stored() { return AppSettings(store).onboardingStep(); }
};

Setup::FlowStep step(FlowStepId id) { return *Setup::stepById(Setup::essentials(), id); }

} // namespace

TEST(FlowState, ResumesAtAStoredEssentialStepElseHello) {
    Rig rig;
    const QList<std::pair<std::optional<QString>, FlowStepId>> cases = {
        {std::nullopt, FlowStepId::hello},          {QString("agents"), FlowStepId::agents},
        {QString("shortcuts"), FlowStepId::shortcuts}, {QString("music"), FlowStepId::hello},
        {QString("brain"), FlowStepId::hello},      {QString(""), FlowStepId::hello},
    };
    for (const auto& [stored, want] : cases) {
        FlowState flow(stored, ThemeName::light, rig.deps());
        EXPECT_EQ(flow.current(), want) << stored.value_or("<none>").toStdString();
    }
}

TEST(FlowState, AStepChangeStoresTheStepAndLocksFurtherMovesForTheStepAnimation) {
    Rig rig;
    test::HandDelays time;
    FlowState::Deps deps = rig.deps();
    deps.later = time.hook();
    FlowState flow(std::nullopt, ThemeName::light, deps);
    flow.go(Setup::NextStep::to(FlowStepId::hello));
    EXPECT_FALSE(flow.moving());
    EXPECT_EQ(rig.stored(), std::nullopt);

    flow.go(Setup::NextStep::to(FlowStepId::permissions));
    EXPECT_EQ(flow.current(), FlowStepId::permissions);
    EXPECT_EQ(rig.stored(), "permissions");
    EXPECT_EQ(rig.reloads, 1);
    EXPECT_TRUE(flow.moving());
    time.pass(200);
    flow.go(Setup::NextStep::to(FlowStepId::agents)); // 0.2 s later: dropped
    EXPECT_EQ(flow.current(), FlowStepId::permissions);
    time.pass(FlowState::stepMs - 200 - 1);
    EXPECT_TRUE(flow.moving()) << "locked until the step animation's last moment";
    flow.go(Setup::NextStep::to(FlowStepId::agents));
    EXPECT_EQ(flow.current(), FlowStepId::permissions);
    time.pass(1);
    EXPECT_FALSE(flow.moving());
    flow.go(Setup::NextStep::to(FlowStepId::agents)); // once the step animation is over: carried out
    EXPECT_EQ(flow.current(), FlowStepId::agents);
    EXPECT_EQ(rig.stored(), "agents");
}

TEST(FlowState, ArriveStoresTheStepAndFlashesOnRowOutcomes) {
    Rig rig;
    test::HandDelays time;
    FlowState::Deps deps = rig.deps();
    deps.later = time.hook();
    FlowState flow(QString("agents"), ThemeName::dark, deps);
    EXPECT_EQ(flow.mood(), "working");
    flow.arrive();
    EXPECT_TRUE(flow.arrived());
    EXPECT_EQ(rig.stored(), "agents");
    rig.model.onSuccess(); // celebrates for 1.4 s
    EXPECT_EQ(flow.mood(), "celebrate");
    time.pass(500);
    rig.model.onFail(); // thinks for 1.6 s: a later flash of another mood outlives the first one's timer
    time.pass(1100);    // 1.6 s in, past the end of the celebration
    EXPECT_EQ(flow.mood(), "thinking");
    time.pass(499);
    EXPECT_EQ(flow.mood(), "thinking");
    time.pass(1); // 1.6 s after the failure
    EXPECT_EQ(flow.mood(), "working");
}

TEST(FlowState, FinaleHandsOffThenCompletesOnceAndKeepsCelebrating) {
    struct Case {
        bool reduce;
        int handoffMs; // a little past the middle of the fade
        int doneMs;    // once the card is out, and no later: the window closes empty-handed
    };
    const QList<Case> cases = {{false, 341, FlowState::leaveMs}, {true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduce);
        Rig rig;
        rig.reduce = c.reduce;
        FlowState::Deps deps = rig.deps();
        // The flow's delays, kept to be run in the order they come due.
        QList<std::pair<int, std::function<void()>>> delays;
        deps.later = [&](int ms, std::function<void()> work) { delays.append({ms, std::move(work)}); };
        FlowState flow(std::nullopt, ThemeName::light, deps);
        QStringList calls;
        flow.handoff = [&] { calls << "handoff"; };
        flow.done = [&] { calls << "done"; };
        flow.finale();
        flow.finale();
        flow.go(Setup::NextStep::to(FlowStepId::agents));
        EXPECT_TRUE(flow.leaving());
        EXPECT_EQ(flow.current(), FlowStepId::hello);
        EXPECT_EQ(flow.mood(), "celebrate");
        // The second finale and the move schedule nothing; nothing runs before its delay.
        ASSERT_EQ(delays.size(), 2);
        EXPECT_EQ(delays[0].first, c.handoffMs);
        EXPECT_EQ(delays[1].first, c.doneMs);
        EXPECT_TRUE(calls.isEmpty());
        std::stable_sort(delays.begin(), delays.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto due = delays;
        for (const auto& delay : due) delay.second();
        EXPECT_EQ(calls, QStringList({"handoff", "done"}));
        EXPECT_EQ(delays.size(), 2);
        EXPECT_EQ(flow.mood(), "celebrate");
    }
}

TEST(FlowState, PrimaryButtonOfEachConnectingStep) {
    struct Case {
        const char* name;
        PermissionGrant grants;
        FlowStepId step;
        bool busyClaude;
        const char* label;
        bool disabled;
    };
    const QList<Case> cases = {
        {"permissions before any answer", PermissionGrant::notAsked, FlowStepId::permissions, false, "Allow all", false},
        {"permissions all settled", PermissionGrant::unavailable, FlowStepId::permissions, false, "Continue", false},
        {"shortcuts", PermissionGrant::notAsked, FlowStepId::shortcuts, false, "Continue", false},
        {"hello", PermissionGrant::notAsked, FlowStepId::hello, false, "Get started", false},
        {"ready", PermissionGrant::notAsked, FlowStepId::ready, false, "Take me to the pill", false},
        {"agents none found", PermissionGrant::notAsked, FlowStepId::agents, false, "Find them", false},
        {"agents one busy", PermissionGrant::notAsked, FlowStepId::agents, true, "Find them", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.grants);
        if (c.grants != PermissionGrant::notAsked) {
            rig.permissions.refresh();
            ASSERT_TRUE(test::waitFor([&] { return !rig.permissions.states().isEmpty(); }));
        }
        if (c.busyClaude) {
            auto slow = []() -> QCoro::Task<std::optional<SetupModel::Result>> {
                QTimer t;
                t.setSingleShot(true);
                t.start(150);
                co_await qCoro(&t).waitForTimeout();
                co_return std::nullopt;
            };
            rig.model.act("claude_code", "Looking", slow);
        }
        FlowState flow(std::nullopt, ThemeName::light, rig.deps());
        const FlowState::Action action = flow.nextAction(step(c.step));
        EXPECT_EQ(action.label, c.label);
        EXPECT_EQ(action.disabled, c.disabled);
        // The running action ends before its model goes.
        ASSERT_TRUE(test::waitFor([&] { return rig.model.busy().isEmpty(); }));
    }
}

TEST(FlowState, AllowAllAsksThenContinues) {
    Rig rig(PermissionGrant::notAsked, 40);
    FlowState flow(std::nullopt, ThemeName::light, rig.deps());
    const Setup::FlowStep permissions = step(FlowStepId::permissions);
    EXPECT_FALSE(flow.isWorking(permissions));
    flow.nextAction(permissions).run();
    ASSERT_TRUE(rig.permissions.asking());
    const FlowState::Action asking = flow.nextAction(permissions);
    EXPECT_EQ(asking.label, "Asking…");
    EXPECT_TRUE(asking.disabled);
    ASSERT_TRUE(test::waitFor([&] { return !rig.permissions.asking() && flow.isWorking(permissions); }));
    EXPECT_EQ(flow.nextAction(permissions).label, "Continue");
}
