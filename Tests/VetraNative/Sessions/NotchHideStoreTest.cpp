// The hidden-session set as the app keeps it, and the notch showing the pill without them.
#include "VetraNative/Sessions/NotchHideStore.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchController.h"

#include "Support/FakeNotch.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession session(const QString& id, LiveActivity activity = LiveActivity::tool,
                    std::optional<WaitReason> reason = std::nullopt) {
    LiveSession s;
    s.id = id;
    s.activity = activity;
    s.waitingFor = reason;
    return s;
}

QStringList ids(const QList<LiveSession>& sessions) {
    QStringList out;
    for (const LiveSession& s : sessions) out << s.id;
    return out;
}

struct Store {
    test::TempDir dir;
    VetraStore store{dir.path()};
    int writes = 0, changes = 0;
    Subscription counting = store.onWrite([this](const JSONObject&) { ++writes; });
    NotchHideStore hides{store};
    Store() {
        QObject::connect(&hides, &NotchHideStore::hiddenChanged, [this] { ++changes; });
    }
};

} // namespace

TEST(NotchHideStore, OnlyARealChangeIsSavedAndTold) {
    Store s;
    s.hides.hide("b");
    s.hides.hide("a");
    s.hides.hide("a");
    EXPECT_EQ(s.writes, 2);
    EXPECT_EQ(s.changes, 2);
    EXPECT_EQ(s.store[QStringLiteral("notchHidden")], JSONValue::array({"a", "b"}));
    s.hides.show("c");
    s.hides.show("b");
    EXPECT_EQ(s.writes, 3);
    EXPECT_EQ(s.changes, 3);
    EXPECT_EQ(NotchHideStore(s.store).hides().ids, QSet<QString>{"a"});
}

TEST(NotchHideStore, ThePillUnhidesAnAskingSessionAndSavesItWithoutTelling) {
    Store s;
    s.hides.hide("a");
    s.hides.hide("r");
    const int writes = s.writes, changes = s.changes;
    const QList<LiveSession> all{session("a", LiveActivity::waiting, WaitReason::approval),
                                 session("r", LiveActivity::waiting, WaitReason::reply), session("x")};
    EXPECT_EQ(ids(s.hides.pill(all)), (QStringList{"a", "x"}));
    EXPECT_EQ(s.writes, writes + 1);
    EXPECT_EQ(s.changes, changes);
    EXPECT_EQ(s.store[QStringLiteral("notchHidden")], JSONValue::array({"r"}));
    // Nothing to change: nothing written.
    s.hides.pill(all);
    EXPECT_EQ(s.writes, writes + 1);
}

TEST(NotchHideStore, HidingAnAgentTakesItsFaceOffThePillAMomentLater) {
    Store s;
    TileContext ctx;
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    test::FakeKeys keys;
    test::FakeIsland island;
    QList<LiveSession> live{session("a"), session("b")};
    NotchController::Deps d;
    d.ctx = &ctx;
    d.keys = &keys;
    auto timers = std::make_unique<test::FakeTimers>();
    test::FakeTimers* clock = timers.get();
    d.timers = std::move(timers);
    d.model = &model;
    d.motion = [] { return MotionSettings(); };
    d.pillSessions = [&s](const QList<LiveSession>& all) { return s.hides.pill(all); };
    d.hideSession = [&s](const QString& id) { s.hides.hide(id); };
    NotchController c(std::move(d));
    c.setIsland(&island);
    QObject::connect(&s.hides, &NotchHideStore::hiddenChanged, &c, [&c] { c.showSessions(); });
    c.sessionsChanged(live);
    ASSERT_EQ(ids(island.sessions), (QStringList{"a", "b"}));

    c.hideAgent("b");
    clock->advance(0.11);
    EXPECT_EQ(ids(island.sessions), (QStringList{"a", "b"}));
    clock->advance(0.01);
    EXPECT_EQ(ids(island.sessions), QStringList{"a"});
    EXPECT_TRUE(s.hides.hides().isHidden("b"));

    // Its approval brings it back on the next change of the sessions.
    live[1] = session("b", LiveActivity::waiting, WaitReason::approval);
    c.sessionsChanged(live);
    EXPECT_EQ(ids(island.sessions), (QStringList{"a", "b"}));
    EXPECT_FALSE(s.hides.hides().isHidden("b"));
}
