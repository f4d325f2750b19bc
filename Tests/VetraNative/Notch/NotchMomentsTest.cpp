// What of the controller's doings reaches the wing mascot's moments: moods, events and the
// full list of agents.
#include "ControllerRig.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession momentSession(const QString& id, LiveActivity activity = LiveActivity::tool) {
    LiveSession s;
    s.id = id;
    s.activity = activity;
    if (activity == LiveActivity::waiting) s.waitingFor = WaitReason::approval;
    return s;
}

// The shared rig, with the session lists the moments read: the controller sees every
// session, the pill only those not hidden.
struct MomentsRig : test::ControllerRig {
    QList<LiveSession> live;
    bool focus = false;

    MomentsRig()
        : ControllerRig([this](NotchController::Deps& d) {
              d.pillSessions = [this](const QList<LiveSession>& all) {
                  QList<LiveSession> out;
                  for (const LiveSession& s : all)
                      if (!hidden.contains(s.id)) out << s;
                  return out;
              };
              d.focusRunning = [this] { return focus; };
          }) {
        c->wireContext();
    }
};

Notice notice(Notice::Kind kind) {
    Notice n;
    n.kind = kind;
    n.id = QStringLiteral("s");
    n.title = QStringLiteral("pindle");
    n.sub = QStringLiteral("Finished");
    return n;
}

PeekAsk ask(const NoticeGlow::Tone& tone) {
    PeekAsk a;
    a.id = QStringLiteral("a");
    a.title = QStringLiteral("Timer");
    a.yes = QStringLiteral("Stop");
    a.no = QStringLiteral("Snooze");
    a.ms = 10000;
    a.tone = tone;
    return a;
}

const QString timerDone = QStringLiteral("event %1").arg(int(MomentEvent::timerDone));

} // namespace

TEST(NotchMoments, EachInputReachesTheMomentsWithItsMoodEventOrAgents) {
    struct Case {
        const char* name;
        std::function<void(MomentsRig&)> act;
        QStringList moments;
    };
    const QList<Case> cases{
        {"a new session list: the mood, then every agent, hidden ones too",
         [](MomentsRig& r) {
             r.live = {momentSession("a"), momentSession("b", LiveActivity::waiting)};
             r.hidden = {"b"};
             r.c->sessionsChanged(r.live);
         },
         {"mood waiting", "agents a,b"}},
        {"a running focus cycle makes the mood focused",
         [](MomentsRig& r) {
             r.focus = true;
             r.live = {momentSession("a", LiveActivity::waiting)};
             r.c->sessionsChanged(r.live);
         },
         {"mood focused", "agents a"}},
        {"a flash, then the mood it settles back to",
         [](MomentsRig& r) {
             r.ctx.flash(Mood::celebrate, 900);
             r.timers->advance(0.9);
         },
         {"mood celebrate", "mood idle"}},
        {"an arrival is happy", [](MomentsRig& r) { r.c->peek(notice(Notice::Kind::arrival)); }, {"mood happy"}},
        {"a finished turn is happy", [](MomentsRig& r) { r.c->peek(notice(Notice::Kind::finished)); }, {"mood happy"}},
        {"a waiting notice leaves the mood alone", [](MomentsRig& r) { r.c->peek(notice(Notice::Kind::waiting)); }, {}},
        {"a clock-toned card is a finished timer",
         [](MomentsRig& r) { r.c->peekAsk(ask(NoticeGlow::Tone::clock(QStringLiteral("timer")))); },
         {timerDone}},
        {"other cards give no moment", [](MomentsRig& r) { r.c->peekAsk(ask(NoticeGlow::Tone::needsYou())); }, {}},
    };
    for (const Case& k : cases) {
        MomentsRig r;
        k.act(r);
        EXPECT_EQ(r.island.moments.join(" | "), k.moments.join(" | ")) << k.name;
    }
}

TEST(NotchMoments, TheHiddenSetChangingAloneTellsTheMomentsNothing) {
    MomentsRig r;
    r.c->sessionsChanged({momentSession("a")});
    r.island.moments.clear();
    r.hidden = {"a"};
    r.c->showSessions();
    EXPECT_TRUE(r.island.sessions.isEmpty());
    EXPECT_TRUE(r.island.moments.isEmpty());
}
