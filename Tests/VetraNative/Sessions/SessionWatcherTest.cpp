#include "VetraNative/Sessions/SessionWatcher.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Support/Env.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <sys/stat.h>

using namespace vetra;

namespace {

QString isoNow(qint64 offsetMs = 0) {
    return QDateTime::currentDateTimeUtc().addMSecs(offsetMs).toString(Qt::ISODateWithMs);
}

QByteArray userLine(const QString& cwd, const QString& id, const QString& text, const QString& uuid) {
    return QStringLiteral(
               R"({"type":"user","cwd":"%1","sessionId":"%2","message":{"role":"user","content":"%3"},"uuid":"%4","timestamp":"%5"})")
               .arg(cwd, id, text, uuid, isoNow())
               .toUtf8() +
           '\n';
}

QByteArray assistantLine(const QString& cwd, const QString& id, const QString& text, const QString& uuid) {
    return QStringLiteral(
               R"({"type":"assistant","cwd":"%1","sessionId":"%2","message":{"role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":"%3"}],"stop_reason":"end_turn","usage":{"input_tokens":10,"output_tokens":5}},"uuid":"%4","timestamp":"%5"})")
               .arg(cwd, id, text, uuid, isoNow())
               .toUtf8() +
           '\n';
}

// Gathers the lists the watcher publishes on its own thread.
struct Published {
    std::mutex lock;
    QList<QList<LiveSession>> lists;
    QStringList claudeFiles;

    SessionWatcher::Publish publish() {
        return [this](const QList<LiveSession>& l) {
            std::lock_guard g(lock);
            lists.append(l);
        };
    }
    SessionWatcher::ClaudeFiles files() {
        return [this](const QStringList& paths) {
            std::lock_guard g(lock);
            claudeFiles += paths;
        };
    }
    QList<LiveSession> last() {
        std::lock_guard g(lock);
        return lists.isEmpty() ? QList<LiveSession>() : lists.last();
    }
    // Runs the event loop until the latest list satisfies the test or the deadline passes.
    bool waitFor(const std::function<bool(const QList<LiveSession>&)>& pred, int deadlineMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < deadlineMs) {
            if (pred(last())) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return pred(last());
    }
};

const LiveSession* find(const QList<LiveSession>& list, const std::function<bool(const LiveSession&)>& pred) {
    for (const auto& s : list)
        if (pred(s)) return &s;
    return nullptr;
}

class SessionWatcherTest : public testing::Test {
protected:
    test::TempDir tmp;
    SessionHomes homes;
    QString workDir;
    QString projectDir;

    void SetUp() override {
        homes.claude = tmp.file(QStringLiteral("claude"));
        homes.codex = tmp.file(QStringLiteral("codex"));
        homes.grok = tmp.file(QStringLiteral("grok"));
        homes.cursor = tmp.file(QStringLiteral("cursor"));
        homes.gemini = tmp.file(QStringLiteral("gemini"));
        homes.opencode = tmp.file(QStringLiteral("opencode"));
        workDir = tmp.file(QStringLiteral("work/my app"));
        QDir().mkpath(workDir);
        projectDir = homes.claude + QStringLiteral("/projects/") + Processes::projectSlug(workDir);
        QDir().mkpath(projectDir);
        QDir().mkpath(homes.claude + QStringLiteral("/sessions"));
    }

    static SessionWatcher::System noProcesses() {
        SessionWatcher::System s = SessionWatcher::realSystem();
        s.listProcesses = [] { return QList<ProcLine>(); };
        s.procTable = [] { return ProcTable(); };
        return s;
    }

    static void append(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }

    // The agents' homes of a user who has used none yet: a home folder with none of them in it.
    SessionHomes emptyHome(const QString& name) const {
        SessionHomes h;
        const auto at = [&](const char* rest) { return tmp.file(name + u'/' + QLatin1String(rest)); };
        h.claude = at(".claude");
        h.codex = at(".codex");
        h.grok = at(".grok");
        h.cursor = at(".cursor");
        h.gemini = at(".gemini");
        h.opencode = at(".local/share/opencode");
        QDir().mkpath(tmp.file(name));
        return h;
    }

    static bool waitStarted(SessionWatcher& w) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (w.stats().recomputes >= 1) return true;
            QThread::msleep(10);
        }
        return false;
    }
};

TEST_F(SessionWatcherTest, TranscriptAppearsGrowsAndGoesQuiet) {
    Published pub;
    SessionWatcher w(homes, pub.publish(), pub.files(), noProcesses());
    w.start();
    ASSERT_TRUE(waitStarted(w));

    const QString id = QStringLiteral("0a1b2c3d-1111-2222-3333-444455556666");
    const QString path = projectDir + u'/' + id + QStringLiteral(".jsonl");
    append(path, userLine(workDir, id, QStringLiteral("fix the login test"), QStringLiteral("u1")));
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        const auto* s = find(l, [&](const LiveSession& s) { return s.id == id; });
        return s && s->activity == LiveActivity::thinking && s->turns == 1;
    })) << "a new transcript shows as a thinking session";
    const LiveSession first = *find(pub.last(), [&](const LiveSession& s) { return s.id == id; });
    EXPECT_EQ(first.source, LiveSession::Source::transcript);
    EXPECT_EQ(first.cwd, workDir);
    EXPECT_EQ(first.folder, QStringLiteral("my app"));

    append(path, assistantLine(workDir, id, QStringLiteral("Fixed it."), QStringLiteral("a1")));
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        const auto* s = find(l, [&](const LiveSession& s) { return s.id == id; });
        return s && s->tail.size() == 2 && s->activity == LiveActivity::waiting &&
               s->waitingFor == WaitReason::reply;
    })) << "the reply shows, then the wait for the user once confirmed";

    // Nothing written for longer than a transcript alone counts as alive.
    const QByteArray native = QFile::encodeName(path);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = QDateTime::currentSecsSinceEpoch() - 25;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        const auto* s = find(l, [&](const LiveSession& s) { return s.id == id; });
        return s && s->activity == LiveActivity::finished;
    })) << "a quiet transcript without a process is finished";

    std::lock_guard g(pub.lock);
    EXPECT_TRUE(pub.claudeFiles.contains(path));
}

TEST_F(SessionWatcherTest, AgentProcessAppearsPairsAndExits) {
    // A real process whose command line reads like Claude Code.
    const QString bin = tmp.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString fake = bin + QStringLiteral("/claude");
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), fake));

    const QString id = QStringLiteral("9f8e7d6c-1111-2222-3333-444455556666");
    append(projectDir + u'/' + id + QStringLiteral(".jsonl"),
           userLine(workDir, id, QStringLiteral("hello"), QStringLiteral("u1")));

    Published pub;
    SessionWatcher w(homes, pub.publish());
    w.start();
    ASSERT_TRUE(waitStarted(w));

    QProcess agent;
    agent.setWorkingDirectory(workDir);
    agent.start(fake, {QStringLiteral("600")});
    ASSERT_TRUE(agent.waitForStarted());
    const qint32 pid = qint32(agent.processId());

    // Claude Code announces itself with a status file named after its pid.
    QFile status(homes.claude + QStringLiteral("/sessions/") + QString::number(pid) +
                 QStringLiteral(".json"));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write(QStringLiteral(R"({"pid":%1,"sessionId":"%2","status":"busy","startedAt":%3})")
                     .arg(pid)
                     .arg(id)
                     .arg(QDateTime::currentMSecsSinceEpoch())
                     .toUtf8());
    status.close();

    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        return find(l, [&](const LiveSession& s) { return s.pid == pid; });
    })) << "the new agent process is found";
    const LiveSession s = *find(pub.last(), [&](const LiveSession& s) { return s.pid == pid; });
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(s.source, LiveSession::Source::both);
    EXPECT_EQ(s.cwd, workDir);

    const auto fresh = w.freshSession(id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->pid, pid);
    EXPECT_FALSE(w.freshSession(QStringLiteral("nope")));

    agent.kill();
    agent.waitForFinished();
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        return !find(l, [&](const LiveSession& s) { return s.pid == pid; });
    })) << "the exit is noticed without polling";
    w.stop();
}

// An agent started after the last process listing that writes no status file: only its
// transcript grows. The growth asks for a listing, so the session pairs with the running
// process instead of being shown finished once the file goes quiet.
TEST_F(SessionWatcherTest, AGrowingTranscriptWithoutAProcessLooksForOne) {
    const QString bin = tmp.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString fake = bin + QStringLiteral("/claude");
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), fake));
    const QString id = QStringLiteral("5e4d3c2b-1111-2222-3333-444455556666");
    const QString path = projectDir + u'/' + id + QStringLiteral(".jsonl");
    append(path, userLine(workDir, id, QStringLiteral("hello"), QStringLiteral("u1")));

    // The real listing, narrowed to this test's agent: other agents on the machine start
    // and end listings of their own.
    std::atomic<qint32> only{0};
    SessionWatcher::System system = SessionWatcher::realSystem();
    const auto listAll = system.listProcesses;
    system.listProcesses = [listAll, &only] {
        QList<ProcLine> kept;
        for (const ProcLine& line : listAll())
            if (only != 0 && line.pid == only) kept.append(line);
        return kept;
    };
    Published pub;
    SessionWatcher w(homes, pub.publish(), {}, system);
    w.start();
    ASSERT_TRUE(waitStarted(w));
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        const auto* s = find(l, [&](const LiveSession& s) { return s.id == id; });
        return s && !s->pid;
    }));
    const int scansBefore = w.stats().processScans;

    QProcess agent;
    agent.setWorkingDirectory(workDir);
    agent.start(fake, {QStringLiteral("600")});
    ASSERT_TRUE(agent.waitForStarted());
    const qint32 pid = qint32(agent.processId());
    only = pid;
    // No status file: the transcript alone grows.
    append(path, assistantLine(workDir, id, QStringLiteral("Working on it."), QStringLiteral("a1")));
    ASSERT_TRUE(pub.waitFor(
        [&](const QList<LiveSession>& l) {
            const auto* s = find(l, [&](const LiveSession& s) { return s.id == id; });
            return s && s->pid == pid;
        },
        10000))
        << "the session pairs with the agent that writes it";
    EXPECT_GT(w.stats().processScans, scansBefore);
    // Paired now, further writes ask for no more listings.
    const int scansPaired = w.stats().processScans;
    for (int i = 0; i < 3; ++i) {
        append(path, assistantLine(workDir, id, QStringLiteral("More."), QStringLiteral("a%1").arg(i + 2)));
        QThread::msleep(700);
        QCoreApplication::processEvents();
    }
    QThread::msleep(2500);
    EXPECT_EQ(w.stats().processScans, scansPaired);
    agent.kill();
    agent.waitForFinished();
    w.stop();
}

TEST_F(SessionWatcherTest, StopEndsAllWork) {
    Published pub;
    SessionWatcher w(homes, pub.publish(), {}, noProcesses());
    w.start();
    ASSERT_TRUE(waitStarted(w));
    w.stop();
    const int before = w.stats().recomputes;
    append(projectDir + QStringLiteral("/late.jsonl"), userLine(workDir, "late", "x", "u"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(w.stats().recomputes, before);
    EXPECT_TRUE(pub.last().isEmpty());
}

} // namespace

namespace {

TEST(SessionHomesTest, EnvironmentNamesTheHomes) {
    {
        test::ScopedEnv claude("VETRA_CLAUDE_HOME", QByteArray());
        test::ScopedEnv codex("VETRA_CODEX_HOME", QByteArray("/x/codex"));
        test::ScopedEnv oc("VETRA_OPENCODE_DATA", std::nullopt);
        test::ScopedEnv xdg("XDG_DATA_HOME", QByteArray("/data"));
        Env::resetForTesting();
        const auto h = SessionHomes::fromEnvironment();
        EXPECT_EQ(h.claude, QString()); // set, even empty, is taken as it is
        EXPECT_EQ(h.codex, QStringLiteral("/x/codex"));
        EXPECT_EQ(h.grok, QDir::homePath() + QStringLiteral("/.grok"));
        EXPECT_EQ(h.opencode, QStringLiteral("/data/opencode"));
    }
    {
        test::ScopedEnv oc("VETRA_OPENCODE_DATA", QByteArray("/o"));
        Env::resetForTesting();
        EXPECT_EQ(SessionHomes::fromEnvironment().opencode, QStringLiteral("/o"));
    }
    Env::resetForTesting();
}

} // namespace

namespace {

TEST_F(SessionWatcherTest, SweepIndexesEachToolsFiles) {
    const QDate today = QDate::currentDate();
    const QString codexDay =
        homes.codex + QStringLiteral("/sessions/") + today.toString(QStringLiteral("yyyy/MM/dd"));
    const QString oldDay =
        homes.codex + QStringLiteral("/sessions/") + today.addDays(-3).toString(QStringLiteral("yyyy/MM/dd"));
    const QString uuid = QStringLiteral("11111111-2222-4333-8444-555555555555");
    tmp.write(codexDay.mid(tmp.path().size() + 1) + QStringLiteral("/rollout-x-") + uuid +
                  QStringLiteral(".jsonl"),
              QByteArray(R"({"type":"session_meta","payload":{"cwd":"/w/codexproj"}})") + '\n');
    tmp.write(oldDay.mid(tmp.path().size() + 1) + QStringLiteral("/rollout-old.jsonl"), "{}\n");
    // A sub-agent's file one folder deeper, and an empty file, are not sessions.
    tmp.write(projectDir.mid(tmp.path().size() + 1) + QStringLiteral("/deeper/sub.jsonl"),
              userLine(workDir, "sub", "x", "u"));
    tmp.write(projectDir.mid(tmp.path().size() + 1) + QStringLiteral("/empty.jsonl"), QByteArray());
    const QString hash = QStringLiteral("abc123");
    tmp.write(QStringLiteral("gemini/tmp/") + hash + QStringLiteral("/.project_root"), "/w/gemini-proj\n");
    tmp.write(QStringLiteral("gemini/tmp/") + hash + QStringLiteral("/chats/session-2025-01.json"),
              R"({"sessionId":"g1","messages":[]})");

    Published pub;
    SessionWatcher w(homes, pub.publish(), {}, noProcesses());
    w.start();
    ASSERT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) { return l.size() == 2; }));
    const auto list = pub.last();
    const auto* codex = find(list, [](const LiveSession& s) { return s.agent == AgentKind::codex; });
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->id, uuid);
    const auto* gemini = find(list, [](const LiveSession& s) { return s.agent == AgentKind::gemini; });
    ASSERT_TRUE(gemini);
    EXPECT_EQ(gemini->id, QStringLiteral("g1")); // a whole-file chat names its session inside
    EXPECT_EQ(gemini->cwd, QStringLiteral("/w/gemini-proj"));

    // The empty file becomes a session once it is written to.
    append(projectDir + QStringLiteral("/empty.jsonl"), userLine(workDir, "empty", "now", "u2"));
    EXPECT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        return find(l, [](const LiveSession& s) { return s.id == u"empty"; });
    }));
}

} // namespace

namespace {

TEST_F(SessionWatcherTest, WatchesOnlyFoldersThatHoldTranscriptsAndFollowsNewOnes) {
    QDir().mkpath(projectDir + QStringLiteral("/0a1b/subagents/deeper"));
    Published pub;
    SessionWatcher w(homes, pub.publish(), {}, noProcesses());
    w.start();
    ASSERT_TRUE(waitStarted(w));
    // projects, the one project folder, and the status folder; nothing below the project;
    // and the folder the other agents' homes would appear in.
    EXPECT_EQ(w.stats().watches, 4);

    const QString fresh = homes.claude + QStringLiteral("/projects/-new-project");
    QDir().mkpath(fresh);
    append(fresh + QStringLiteral("/n1.jsonl"), userLine(QStringLiteral("/new/project"), "n1", "hi", "u1"));
    EXPECT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
        return find(l, [](const LiveSession& s) { return s.id == u"n1"; });
    })) << "a transcript in a folder made after the start is found";
    EXPECT_EQ(w.stats().watches, 5);
}

} // namespace

namespace {

TEST_F(SessionWatcherTest, RemovedRootIsFollowedAgainOnceItIsBack) {
    struct Case {
        const char* name;
        QString removed; // the folder taken away, transcripts and all
    };
    const QList<Case> cases = {
        {"the projects folder", homes.claude + QStringLiteral("/projects")},
        {"the whole Claude Code home", homes.claude},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(projectDir);
        QDir().mkpath(homes.claude + QStringLiteral("/sessions"));
        Published pub;
        SessionWatcher w(homes, pub.publish(), {}, noProcesses());
        w.start();
        ASSERT_TRUE(waitStarted(w));

        ASSERT_TRUE(QDir(c.removed).removeRecursively());
        QElapsedTimer t;
        t.start();
        while (w.stats().sweeps < 2 && t.elapsed() < 10000)
            QThread::msleep(10);
        ASSERT_GE(w.stats().sweeps, 2) << "the loss is noticed";

        QDir().mkpath(projectDir);
        const QString id = QStringLiteral("back-") + QString::number(++n);
        append(projectDir + u'/' + id + QStringLiteral(".jsonl"), userLine(workDir, id, "again", "u1"));
        EXPECT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
            return find(l, [&](const LiveSession& s) { return s.id == id; });
        })) << "a transcript written after the folder came back is found";
    }
}

} // namespace

namespace {

// A new user installs the app first and uses an agent after: no agent folder exists when the
// watcher starts, and the first transcript must be seen without a restart.
TEST_F(SessionWatcherTest, AgentFolderMadeAfterTheStartIsFollowed) {
    struct Case {
        const char* name;
        QString folder; // made after the start, with the transcript inside
        QString file;
        QByteArray content;
        QString id;
    };
    const SessionHomes fresh = emptyHome(QStringLiteral("fresh"));
    const QString uuid = QStringLiteral("21111111-2222-4333-8444-555555555555");
    const QString codexDay = fresh.codex + QStringLiteral("/sessions/") +
                             QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString claudeProject = fresh.claude + QStringLiteral("/projects/") + Processes::projectSlug(workDir);
    const QList<Case> cases = {
        {"Claude Code's projects folder", claudeProject, claudeProject + QStringLiteral("/late.jsonl"),
         userLine(workDir, "late", "hello", "u1"), QStringLiteral("late")},
        {"Codex's sessions folder", codexDay, codexDay + QStringLiteral("/rollout-late-") + uuid + ".jsonl",
         QByteArray(R"({"type":"session_meta","payload":{"cwd":"/w/late"}})") + '\n', uuid},
    };
    Published pub;
    SessionWatcher w(fresh, pub.publish(), {}, noProcesses());
    w.start();
    ASSERT_TRUE(waitStarted(w));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.folder));
        append(c.file, c.content);
        EXPECT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
            return find(l, [&](const LiveSession& s) { return s.id == c.id; });
        })) << "a transcript in an agent folder made after the start is found";
    }
}

// The agent makes its folders while the watcher, told of the first one, puts its watches in:
// a folder the watcher looks for just before it is made, and whose parent it watches just
// after, is heard by no watch. A transcript written there later must still be seen.
TEST_F(SessionWatcherTest, AFolderMadeWhileTheWatchesGoInIsFollowed) {
    struct Case {
        const char* name;
        QString home;      // made first: the watcher hears of it and looks further down
        QString root;      // made the moment the watcher has looked for it and not found it
        QString folder;    // made with it
        QString file;      // written once the watcher is done with what it heard
        QByteArray content;
        QString id;
    };
    const SessionHomes fresh = emptyHome(QStringLiteral("racing"));
    const QString uuid = QStringLiteral("31111111-2222-4333-8444-555555555555");
    const QString codexDay = fresh.codex + QStringLiteral("/sessions/") +
                             QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString projects = fresh.claude + QStringLiteral("/projects");
    const QString claudeProject = projects + u'/' + Processes::projectSlug(workDir);
    const QList<Case> cases = {
        {"Claude Code's projects folder", fresh.claude, projects, claudeProject,
         claudeProject + QStringLiteral("/raced.jsonl"), userLine(workDir, "raced", "hello", "u1"),
         QStringLiteral("raced")},
        {"Codex's sessions folder", fresh.codex, fresh.codex + QStringLiteral("/sessions"), codexDay,
         codexDay + QStringLiteral("/rollout-raced-") + uuid + ".jsonl",
         QByteArray(R"({"type":"session_meta","payload":{"cwd":"/w/raced"}})") + '\n', uuid},
    };
    // The disk as the watcher asks it, but for the case under way: the first time its root is
    // looked for once its home is there, the answer is the one of the moment before the agent
    // made it, and the agent makes it at once.
    std::mutex lock;
    const Case* racing = nullptr;
    std::atomic<bool> made = false;
    SessionWatcher::System system = noProcesses();
    system.isDir = [&](const QString& path) {
        const bool there = QFileInfo(path).isDir();
        std::lock_guard g(lock);
        if (racing && !made && path == racing->root && !there && QFileInfo(racing->home).isDir()) {
            QDir().mkpath(racing->folder);
            made = true;
        }
        return there;
    };
    Published pub;
    SessionWatcher w(fresh, pub.publish(), {}, system);
    w.start();
    ASSERT_TRUE(waitStarted(w));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard g(lock);
            racing = &c;
            made = false;
        }
        ASSERT_TRUE(QDir().mkpath(c.home));
        QElapsedTimer waited;
        waited.start();
        while (!made && waited.elapsed() < 20000)
            QThread::msleep(10);
        ASSERT_TRUE(made) << "the watcher never looked for the root once its home was made";
        // The look and what followed it ran as one piece of the watcher's work, which this
        // waits for: the transcript comes after, as an agent's first row does.
        w.stats();
        append(c.file, c.content);
        EXPECT_TRUE(pub.waitFor([&](const QList<LiveSession>& l) {
            return find(l, [&](const LiveSession& s) { return s.id == c.id; });
        })) << "a transcript in a folder made while the watches went in is found";
    }
}

} // namespace
