#include "VetraCore/Presence/Presence.h"
#include "VetraCore/Presence/NoticeQueue.h"
#include "VetraCore/Presence/PresenceWords.h"

#include <gmock/gmock.h>

using namespace vetra;

namespace {

// A plain word of an agent's as a notice draws it: held left to right in an isolate of its own.
QString ltr(const char* word) {
    return QStringLiteral("\u2066\u202D") + QString::fromUtf8(word) + QStringLiteral("\u202C\u2069");
}
// The agent's prose as a notice draws it: revealed in an isolate of its own.
QString iso(const char* text) { return QStringLiteral("\u2068") + QString::fromUtf8(text) + QStringLiteral("\u2069"); }

LiveSession session(const QString& id, LiveActivity activity, std::optional<QString> lineKey = std::nullopt) {
    LiveSession s;
    s.id = id;
    s.agent = AgentKind::claude;
    s.folder = QStringLiteral("proj");
    s.color = QStringLiteral("#5AC8FA");
    s.activity = activity;
    s.lineKey = std::move(lineKey);
    return s;
}

LiveSession waiting(const QString& id, WaitReason reason, const QString& waitKey) {
    LiveSession s = session(id, LiveActivity::waiting, QStringLiteral("L1"));
    s.waitingFor = reason;
    s.waitKey = waitKey;
    return s;
}

TEST(PresenceObserve, TheFirstListIsOnlyABaseline) {
    Presence p(4000);
    const QList<LiveSession> list{waiting(QStringLiteral("a"), WaitReason::approval, QStringLiteral("k1")),
                                  session(QStringLiteral("b"), LiveActivity::thinking)};
    EXPECT_TRUE(p.observe(list).isEmpty());
    EXPECT_TRUE(p.observe(list).isEmpty());
}

TEST(PresenceObserve, ArrivalWaitingAndFinishedNotices) {
    Presence p(4000);
    p.observe({session(QStringLiteral("idle"), LiveActivity::idle, QStringLiteral("L0"))});

    // A session that shows up already working arrives once.
    auto n = p.observe({session(QStringLiteral("idle"), LiveActivity::idle, QStringLiteral("L0")),
                        session(QStringLiteral("new"), LiveActivity::tool, QStringLiteral("N1"))});
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].kind, Notice::Kind::arrival);
    EXPECT_EQ(n[0].sub, QStringLiteral("Claude is on it"));
    EXPECT_EQ(n[0].title, ltr("proj"));
    EXPECT_EQ(n[0].key, QStringLiteral("arrive:new|N1"));

    // Idle to waiting with a new wait key: one waiting notice that folds the arrival in.
    LiveSession w = waiting(QStringLiteral("idle"), WaitReason::approval, QStringLiteral("k9"));
    w.tool = QStringLiteral("Bash");
    n = p.observe({w, session(QStringLiteral("new"), LiveActivity::tool, QStringLiteral("N1"))});
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].kind, Notice::Kind::waiting);
    EXPECT_TRUE(n[0].arriving);
    EXPECT_EQ(n[0].sub, QStringLiteral("Needs approval to run ") + ltr("Bash"));
    EXPECT_EQ(n[0].waitingFor, WaitReason::approval);
    EXPECT_EQ(n[0].subLines(), 2);

    // Working to finished: one finished notice; the same list again gives nothing.
    const QList<LiveSession> ended{
        w, session(QStringLiteral("new"), LiveActivity::finished, QStringLiteral("N2"))};
    n = p.observe(ended);
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].kind, Notice::Kind::finished);
    EXPECT_EQ(n[0].sub, QStringLiteral("Claude session ended"));
    EXPECT_TRUE(p.observe(ended).isEmpty());
}

TEST(PresenceObserve, EndingFromWaitingOrFirstSeenFinishedSaysNothing) {
    Presence p(4000);
    p.observe({waiting(QStringLiteral("w"), WaitReason::approval, QStringLiteral("k"))});
    EXPECT_TRUE(p.observe({session(QStringLiteral("w"), LiveActivity::finished),
                           session(QStringLiteral("f"), LiveActivity::finished)})
                    .isEmpty());
}

TEST(PresenceObserve, RestingOnTheSameLineIsNoArrival) {
    Presence p(4000);
    p.observe({session(QStringLiteral("s"), LiveActivity::idle, QStringLiteral("K"))});
    EXPECT_TRUE(
        p.observe({session(QStringLiteral("s"), LiveActivity::thinking, QStringLiteral("K"))}).isEmpty());
    p.observe({session(QStringLiteral("s"), LiveActivity::idle, QStringLiteral("K"))});
    const auto n = p.observe({session(QStringLiteral("s"), LiveActivity::thinking, QStringLiteral("K2"))});
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].kind, Notice::Kind::arrival);
}

TEST(PresenceObserve, AnEmptyWaitKeyGivesNoWaitingNoticeAndAReplyWaitNeverArrives) {
    Presence p(4000);
    p.observe(
        {session(QStringLiteral("a"), LiveActivity::idle), session(QStringLiteral("b"), LiveActivity::idle)});
    LiveSession noKey = waiting(QStringLiteral("a"), WaitReason::approval, QString());
    LiveSession reply = waiting(QStringLiteral("b"), WaitReason::reply, QStringLiteral("r1"));
    const auto n = p.observe({noKey, reply});
    // The approval wait without a key arrives (it works); the reply wait is resting.
    ASSERT_EQ(n.size(), 2);
    EXPECT_EQ(n[0].kind, Notice::Kind::arrival);
    EXPECT_EQ(n[1].kind, Notice::Kind::waiting);
    EXPECT_FALSE(n[1].arriving);
    EXPECT_EQ(n[1].sub, QStringLiteral("Finished"));
    EXPECT_EQ(n[1].subLines(), 1);
}

TEST(PresenceObserve, TheOldestKeyIsForgottenPastTheLimit) {
    Presence p(2);
    p.observe({});
    p.observe({session(QStringLiteral("a"), LiveActivity::thinking, QStringLiteral("1"))});
    EXPECT_EQ(p.size(), 1);
    p.observe({session(QStringLiteral("a"), LiveActivity::idle, QStringLiteral("1"))});
    p.observe({session(QStringLiteral("b"), LiveActivity::thinking, QStringLiteral("1"))});
    p.observe(
        {session(QStringLiteral("c"), LiveActivity::thinking, QStringLiteral("1"))}); // evicts "arrive:a|1"
    EXPECT_EQ(p.size(), 2);
    p.observe({session(QStringLiteral("a"), LiveActivity::idle, QStringLiteral("0"))});
    const auto n = p.observe({session(QStringLiteral("a"), LiveActivity::thinking, QStringLiteral("1"))});
    ASSERT_EQ(n.size(), 1);
    EXPECT_EQ(n[0].key, QStringLiteral("arrive:a|1"));
}

TEST(PresenceWordsTable, WaitNotices) {
    struct Case {
        const char* name;
        std::optional<WaitReason> reason;
        std::optional<QString> tool;
        QString detail;
        std::optional<QList<LiveQuestion>> questions;
        bool stopped;
        QString want;
    };
    const Case cases[] = {
        {"approval",
         WaitReason::approval,
         std::nullopt,
         {},
         std::nullopt,
         false,
         QStringLiteral("Needs approval")},
        {"answer from detail", WaitReason::answer, std::nullopt, QStringLiteral("Which one?"),
         QList<LiveQuestion>{}, false, QStringLiteral("Asking: ") + iso("Which one?")},
        {"answer from question", WaitReason::answer, std::nullopt, QStringLiteral("d"),
         QList<LiveQuestion>{{QStringLiteral("Ship it?"), std::nullopt}}, false,
         QStringLiteral("Asking: ") + iso("Ship it?")},
        {"empty question",
         WaitReason::answer,
         std::nullopt,
         {},
         std::nullopt,
         false,
         QStringLiteral("Has a question for you")},
        {"plan",
         WaitReason::plan,
         std::nullopt,
         {},
         std::nullopt,
         false,
         QStringLiteral("Has a plan for you to approve")},
        {"stopped", std::nullopt, std::nullopt, {}, std::nullopt, true, QStringLiteral("Stopped: an error")},
        {"stopped detail", WaitReason::reply, std::nullopt, QStringLiteral("rate  limit"), std::nullopt, true,
         QStringLiteral("Stopped: rate limit")},
        {"finished", std::nullopt, std::nullopt, {}, std::nullopt, false, QStringLiteral("Finished")},
    };
    for (const auto& c : cases) {
        LiveSession s;
        s.waitingFor = c.reason;
        s.tool = c.tool;
        s.detail = c.detail;
        s.questions = c.questions;
        s.stopped = c.stopped;
        EXPECT_EQ(PresenceWords::waitNotice(s), c.want) << c.name;
    }
}

TEST(PresenceWordsTable, Clip) {
    const QString exact = QString(120, QLatin1Char('a'));
    EXPECT_EQ(PresenceWords::clip(exact, 120), exact);
    EXPECT_EQ(PresenceWords::clip(QStringLiteral("  a \n b  "), 120), QStringLiteral("a b"));
    // 121 characters, last space at position 50: all 119 kept before trimming.
    const QString t = QString(50, QLatin1Char('x')) + QLatin1Char(' ') + QString(70, QLatin1Char('y'));
    EXPECT_EQ(PresenceWords::clip(t, 120), t.left(119) + QChar(0x2026));
    // A late space is a word boundary; trailing punctuation goes.
    const QString words =
        QString(80, QLatin1Char('w')) + QStringLiteral(", more words here and a lot more text to cut");
    const QString clipped = PresenceWords::clip(words, 100);
    EXPECT_TRUE(clipped.endsWith(QChar(0x2026)));
    EXPECT_LE(clipped.size(), 100);
    EXPECT_EQ(PresenceWords::clip(QString(80, QLatin1Char('w')) + QStringLiteral(" -- ") +
                                      QString(30, QLatin1Char('z')),
                                  100),
              QString(80, QLatin1Char('w')) + QChar(0x2026));
}

TEST(PresenceWordsTable, ChangedFilesAndPillSessions) {
    const auto tool = [](const char* name, const char* text) {
        return LiveTailItem{LiveTailItem::Kind::tool, QString::fromUtf8(name), QString::fromUtf8(text),
                            std::nullopt};
    };
    const QList<LiveTailItem> tail{
        tool("Edit", "src/a.ts"),
        tool("Read", "src/c.ts"),
        tool("Write", "src/b.ts"),
        {LiveTailItem::Kind::text, std::nullopt, QStringLiteral("x/y.ts"), std::nullopt},
        tool("MultiEdit", " src/a.ts ")};
    EXPECT_EQ(PresenceWords::changedFiles(tail),
              (QStringList{QStringLiteral("a.ts"), QStringLiteral("b.ts")}));
    EXPECT_TRUE(PresenceWords::changedFiles({}).isEmpty());

    LiveSession noReason = session(QStringLiteral("w"), LiveActivity::waiting);
    const QList<LiveSession> all{session(QStringLiteral("t"), LiveActivity::thinking),
                                 session(QStringLiteral("i"), LiveActivity::idle),
                                 waiting(QStringLiteral("r"), WaitReason::reply, QStringLiteral("k")),
                                 noReason, session(QStringLiteral("x"), LiveActivity::tool)};
    QStringList ids;
    for (const auto& s : PresenceWords::pillSessions(all))
        ids.append(s.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("t"), QStringLiteral("w"), QStringLiteral("x")}));
}

// A queue driven by a hand-run timer.
struct QueueFixture : ::testing::Test {
    std::vector<NoticeQueue::ShowResult> answers;
    std::vector<Notice> shown;
    std::vector<double> delays;
    std::function<void()> pendingTimer;
    NoticeQueue queue{[this](const Notice& n) {
                          shown.push_back(n);
                          if (answers.empty()) return NoticeQueue::ShowResult::shown(1000);
                          auto r = answers.front();
                          answers.erase(answers.begin());
                          return r;
                      },
                      [this](double ms, std::function<void()> action) {
                          delays.push_back(ms);
                          pendingTimer = std::move(action);
                      },
                      450, 1500, 12};
    void fire() {
        auto t = std::move(pendingTimer);
        pendingTimer = nullptr;
        if (t) t();
    }
    static Notice notice(const char* id, Notice::Kind kind) {
        Notice n;
        n.id = QString::fromUtf8(id);
        n.kind = kind;
        return n;
    }
};

TEST_F(QueueFixture, PacesNoticesAndReplacesASessionsQueuedOne) {
    queue.push(notice("a", Notice::Kind::arrival));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(delays.back(), 1450);
    queue.push(notice("b", Notice::Kind::arrival));
    queue.push(notice("b", Notice::Kind::waiting)); // replaces the queued arrival in place
    EXPECT_EQ(queue.pending(), 1);
    fire();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, Notice::Kind::waiting);
    EXPECT_TRUE(shown[1].arriving);
}

TEST_F(QueueFixture, SkipsAtOnceAndDropsAfterTwelveRetries) {
    answers = {NoticeQueue::ShowResult::skip()};
    queue.push(notice("s", Notice::Kind::arrival));
    EXPECT_EQ(queue.pending(), 0);
    answers.assign(13, NoticeQueue::ShowResult::busy());
    queue.push(notice("b", Notice::Kind::waiting));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(queue.pending(), 1) << i;
        fire();
    }
    EXPECT_EQ(queue.pending(), 0); // dropped after the 13th busy answer
    EXPECT_EQ(delays.back(), 1500);
    EXPECT_EQ(shown.size(), 14u);
}

TEST(NoticeQueueLife, ATimerOutlivingTheQueueDoesNothing) {
    std::function<void()> timer;
    {
        NoticeQueue q([](const Notice&) { return NoticeQueue::ShowResult::shown(10); },
                      [&](double, std::function<void()> a) { timer = std::move(a); }, 450, 1500, 12);
        q.push(Notice{});
    }
    ASSERT_TRUE(timer);
    timer(); // must not touch the destroyed queue
    EXPECT_EQ(rawValue(Notice::Kind::finished), QStringLiteral("finished"));
    EXPECT_FALSE(parseNoticeKind(QStringLiteral("Finished")));
}

} // namespace
