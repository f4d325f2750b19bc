// The call watcher over its real inputs (a private sound server, the processes under /proc
// and the test's X server) feeding the pill's live line, with a meeting in its lead: a call
// holds the line only while one is on, and the meeting has the line back once it ends.
#include "Support/EventLoop.h"
#include "Support/PulseServer.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Calls/CallWatch.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Platform/PulseAudio.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace vetra;
using vetra::test::waitFor;

namespace {

constexpr double kMinute = 60000;

class CallLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        Env::resetForTesting();
        server = std::make_unique<test::PulseServer>();
        ASSERT_TRUE(server->up());
        // A microphone of its own as the default input, beside the null output's monitor.
        ASSERT_EQ(server->pactl({"load-module", "module-null-source", "source_name=mic"}), 0);
        ASSERT_EQ(server->pactl({"set-default-source", "mic"}), 0);

        // A call app is a sound client whose program is named like one.
        zoom = dir.file(QStringLiteral("zoom"));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoom));
        QFile(zoom).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const double start = QDateTime::currentMSecsSinceEpoch();
        review.id = QStringLiteral("review");
        review.title = QStringLiteral("Design review");
        review.start = JSDate::iso(start + 9.5 * kMinute);
        review.end = JSDate::iso(start + 40 * kMinute);

        sound = PulseAudio::open();
        CallWatch::Deps d;
        d.audio = AudioInputs::pulse(sound);
        d.windows = CallWindows::x11();
        d.processes = CallProcesses::proc();
        d.settings = [this] { return show; };
        d.now = [this] { return clock(); };
        watch = std::make_unique<CallWatch>(std::move(d));

        line.setIsland({[](const std::optional<LiveLine>&) {}, [] { return false; },
                        [this](const std::optional<LiveLine>& l) { shown = l; }});
        // As the app wires them: every change of the call recomputes the line.
        QObject::connect(watch.get(), &CallWatch::changed, [this] { line.refresh(); });

        allowCalls();
        watch->start();
        ASSERT_TRUE(watch->started());
        line.start();
        ASSERT_TRUE(waitFor([&] { return meetingShown(); })) << "the meeting is on the line first";
    }

    void TearDown() override {
        for (auto& p : programs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        watch.reset();
        sound.reset();
        server.reset();
        Env::resetForTesting();
    }

    // The watcher runs in an off-screen test only when asked to.
    void allowCalls() {
        calls = std::make_unique<test::ScopedEnv>("PINDLE_CALLS", QByteArray("1"));
        Env::resetForTesting();
    }

    double clock() const { return QDateTime::currentMSecsSinceEpoch() + skew; }

    // Starts a program recording from a device into nothing.
    QProcess* recordWith(const QString& program, const QString& device) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program, {QStringLiteral("--record"), QStringLiteral("--raw"), QStringLiteral("--device=") + device});
        EXPECT_TRUE(p->waitForStarted(5000));
        programs.push_back(std::move(p));
        return programs.back().get();
    }

    // The line's facts: an idle time engine, the review ahead and the real call watcher.
    IslandLiveService::Sources sources() {
        IslandLiveService::Sources s;
        s.time = [] { return std::optional<TimeState>(TimeState{}); };
        s.events = [this] { return QList<DayEvent>{review}; };
        s.now = [this] { return clock(); };
        s.callShow = [this] { return show; };
        s.call = [this] { return watch->state(); };
        return s;
    }

    bool meetingShown() const {
        return shown && shown->kind == IslandLive::Kind::meeting && shown->title == review.title;
    }
    bool callShown() const { return shown && shown->kind == IslandLive::Kind::call; }

    // Lets the event loop run for a while.
    static void idle(int ms) { waitFor([] { return false; }, ms); }

    test::TempDir dir;
    QString zoom;
    std::unique_ptr<test::PulseServer> server;
    std::unique_ptr<test::ScopedEnv> calls;
    std::shared_ptr<PulseAudio> sound;
    std::unique_ptr<CallWatch> watch;
    IslandLiveService line{sources()};
    CallShow show{true, true, CallPill::clock};
    DayEvent review;
    std::optional<LiveLine> shown;
    double skew = 0;
    std::vector<std::unique_ptr<QProcess>> programs;
};

} // namespace

TEST_F(CallLineTest, ARealCallHoldsTheLineAndTheMeetingComesBackWhenItEnds) {
    QProcess* app = recordWith(zoom, QStringLiteral("mic"));
    ASSERT_TRUE(waitFor([&] { return callShown(); })) << "the call takes the line from the meeting";
    EXPECT_TRUE(shown->clockBeside);
    EXPECT_TRUE(shown->text.isEmpty()) << "the ring beside the clock";
    ASSERT_TRUE(watch->state());
    EXPECT_EQ(watch->state()->app.bundleId, QStringLiteral("zoom"));

    app->terminate();
    app->waitForFinished(3000);
    ASSERT_TRUE(waitFor([&] { return meetingShown(); }, 12000)) << "the meeting has the line back";
    EXPECT_FALSE(watch->state());
}

TEST_F(CallLineTest, AWallClockSetBackDuringTheHoldDoesNotKeepAnEndedCall) {
    QProcess* app = recordWith(zoom, QStringLiteral("mic"));
    ASSERT_TRUE(waitFor([&] { return callShown(); }));
    app->terminate();
    app->waitForFinished(3000);
    ASSERT_TRUE(waitFor([&] { return watch->pendingRecheckMs().has_value(); }));
    // The clock is put back an hour (a correction after a wake); the meeting is 9½ minutes
    // away on the corrected clock.
    skew = -60 * kMinute;
    review.start = JSDate::iso(clock() + 9.5 * kMinute);
    ASSERT_TRUE(waitFor([&] { return !watch->state(); }, 20000)) << "the call ends within its hold";
    EXPECT_TRUE(meetingShown());
    EXPECT_FALSE(watch->state());
    EXPECT_FALSE(watch->pendingRecheckMs()) << "nothing left armed for the hour taken back";
}

TEST_F(CallLineTest, ACallAppRecordingWhatIsPlayedIsNoCall) {
    // A recorder holds the microphone while the call app records the output's monitor (the
    // sound of a screen recording): nobody is in a call.
    recordWith(QStringLiteral("pacat"), QStringLiteral("mic"));
    recordWith(zoom, QStringLiteral("test.monitor"));
    ASSERT_TRUE(waitFor([&] { return sound->facts().sourceOutputs.size() == 2; }));
    idle(static_cast<int>(CallTracker::settleMs) + 1000);
    EXPECT_FALSE(watch->state());
    EXPECT_TRUE(meetingShown());
}

TEST_F(CallLineTest, ASoundServerThatDiesEndsTheCall) {
    recordWith(zoom, QStringLiteral("mic"));
    ASSERT_TRUE(waitFor([&] { return callShown(); }));
    server->kill();
    ASSERT_TRUE(waitFor([&] { return meetingShown(); }, 12000));
}
