#include "CallFakes.h"

#include "Support/EventLoop.h"
#include "Support/QtMessages.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Calls/CallWatch.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QDir>
#include <QThread>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

using namespace vetra;
using namespace vetra::test;

namespace {

// A desktop with Zoom, Chrome (a browser child process holding the audio) and a shell.
class CallWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        processes->table = {
            {100, 1, "zoom", "zoom"}, {200, 1, "chrome", "chrome"},     {201, 200, "chrome", "chrome"},
            {300, 1, "bash", "bash"}, {301, 300, "arecord", "arecord"},
        };
        windows->all = {{1, 100, "Zoom Meeting"}, {2, 200, "Inbox - Chrome"}, {3, 300, "Terminal"}};
        audio->device = "mic";
        CallWatch::Deps d{audio, windows, processes, [this] { return show; }, [this] { return now; }};
        watch = std::make_unique<CallWatch>(std::move(d));
        QObject::connect(watch.get(), &CallWatch::changed, [this] { ++changes; });
    }

    void micOn(QList<AudioInputs::Capture> captures) {
        audio->running["mic"] = true;
        audio->setCaptures(std::move(captures));
    }
    // Steps the clock to the pending re-evaluation and runs it.
    void stepToRecheck() {
        ASSERT_TRUE(watch->pendingRecheckMs().has_value());
        now += *watch->pendingRecheckMs();
        watch->recheckNow();
    }

    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    CallShow show;
    double now = 1'000'000;
    int changes = 0;
    std::unique_ptr<CallWatch> watch;
};

const AudioInputs::Capture kZoomMic{100, "zoom", "Zoom", "", true};
const AudioInputs::Capture kChromeMic{201, "chrome", "Chrome", "", true};

} // namespace

TEST_F(CallWatchTest, ZoomOnTheMicrophoneSettlesThenEnds) {
    watch->start();
    EXPECT_TRUE(watch->started());
    EXPECT_EQ(audio->starts, 1);
    micOn({kZoomMic});
    EXPECT_FALSE(watch->state().has_value());
    EXPECT_EQ(watch->pendingRecheckMs(), 3050);
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    EXPECT_EQ(watch->state()->app.bundleId, "zoom");
    EXPECT_EQ(watch->state()->since, 1'000'000);
    EXPECT_TRUE(watch->state()->mic);
    EXPECT_EQ(changes, 1);

    audio->setCaptures({});
    EXPECT_TRUE(watch->state().has_value()); // held
    EXPECT_EQ(watch->pendingRecheckMs(), 5050);
    stepToRecheck();
    EXPECT_FALSE(watch->state().has_value());
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
}

TEST_F(CallWatchTest, MicrophoneGapWithinTheHoldChangesNothing) {
    watch->start();
    micOn({kZoomMic});
    stepToRecheck();
    ASSERT_EQ(changes, 1);
    audio->setRunning("mic", false);
    now += 2000;
    audio->setRunning("mic", true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(watch->state()->mic);
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
}

TEST_F(CallWatchTest, CameraKeepsZoomWhenTheMicrophoneStops) {
    watch->start();
    processes->setCamera({100});
    micOn({kZoomMic});
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    EXPECT_TRUE(watch->state()->camera);
    const double since = watch->state()->since;
    audio->setRunning("mic", false);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(watch->state()->mic);
    EXPECT_EQ(watch->state()->since, since);
}

TEST_F(CallWatchTest, CameraAloneFindsARunningCallApp) {
    watch->start();
    processes->setCamera({200}); // the browser holds the camera, Zoom runs
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    EXPECT_EQ(watch->state()->app.bundleId, "zoom");
    EXPECT_FALSE(watch->state()->mic);
}

TEST_F(CallWatchTest, BrowserTitleRetriedOnceAfterTwoSeconds) {
    watch->start();
    micOn({kChromeMic});
    EXPECT_FALSE(watch->state().has_value());
    EXPECT_EQ(watch->pendingRecheckMs(), 2000); // the one title retry
    windows->all[1].title = "Meet - abc-defg-hij";
    stepToRecheck();
    EXPECT_EQ(watch->pendingRecheckMs(), 3050); // now settling on the Meet call
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    EXPECT_EQ(watch->state()->app.bundleId, "google-chrome");
    ASSERT_TRUE(watch->state()->app.site.has_value());
    EXPECT_EQ(watch->state()->app.site->name, "Meet");
    // The confirmed browser's windows are not read again.
    const int reads = windows->reads;
    audio->setCaptures({kChromeMic, kChromeMic});
    EXPECT_EQ(windows->reads, reads);
    EXPECT_EQ(watch->state()->app.site->name, "Meet");
}

TEST_F(CallWatchTest, NoSecondTitleRetryForTheSameBrowsers) {
    watch->start();
    micOn({kChromeMic});
    stepToRecheck(); // spent
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
    audio->setCaptures({kChromeMic, {201, "chrome", "Chrome", "", true}});
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
    // Bringing the browser's call window to the front re-evaluates while no call is confirmed.
    windows->all.append({9, 200, "Meet - xyz"});
    windows->focus(9);
    EXPECT_EQ(watch->pendingRecheckMs(), 3050);
}

TEST_F(CallWatchTest, BrowsersOffIgnoresBrowserCalls) {
    show.browsers = false;
    watch->start();
    windows->all[1].title = "Meet - abc";
    micOn({kChromeMic});
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
    EXPECT_EQ(windows->reads, 0);
}

TEST_F(CallWatchTest, CapturesBehindTheDefaultDeviceOnly) {
    watch->start();
    audio->setCaptures({kZoomMic}); // the default device is not running
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
    micOn({{301, "arecord", "ALSA plug-in", "", true},
           {4242, "VetraNative", "Pindle", "", true},
           {100, "zoom", "Zoom", "", false},
           {100, "zoom", "Zoom", "", true, true}});
    // A recorder, ourselves, a corked stream and one of what is played.
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
}

TEST_F(CallWatchTest, OneDeviceListenerFollowsTheDefaultInput) {
    watch->start();
    EXPECT_EQ(watch->inputDevice(), "mic");
    EXPECT_EQ(audio->deviceListenerCount(), 1);
    audio->setDefault("headset");
    audio->setDefault("usb");
    audio->setDefault("headset");
    EXPECT_EQ(audio->deviceListenerCount(), 1);
    EXPECT_EQ(watch->inputDevice(), "headset");
    // Only the current default's changes are heard.
    audio->running["headset"] = true;
    audio->streams = {kZoomMic};
    audio->setRunning("mic", true);
    EXPECT_FALSE(watch->pendingRecheckMs().has_value());
    audio->setRunning("headset", true);
    EXPECT_EQ(watch->pendingRecheckMs(), 3050);
    audio->setDefault("");
    EXPECT_EQ(audio->deviceListenerCount(), 0);
}

TEST_F(CallWatchTest, QuittingAppReEvaluatesAtOnce) {
    watch->start();
    processes->setCamera({100});
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    processes->cameraPids.clear();
    now += 1000;
    processes->exit(100);
    EXPECT_EQ(watch->pendingRecheckMs(), 5050); // the hold starts at the quit
    stepToRecheck();
    EXPECT_FALSE(watch->state().has_value());
}

TEST_F(CallWatchTest, StartsOnceAndNotHeadless) {
    watch->start();
    watch->start();
    EXPECT_EQ(audio->starts, 1);
    EXPECT_EQ(audio->captureListeners.items.size(), 1u);
    {
        ScopedEnv headless("VETRA_HEADLESS", QByteArray("1"));
        Env::resetForTesting();
        CallWatch other({audio, windows, processes, {}, {}});
        other.start();
        EXPECT_FALSE(other.started());
    }
    {
        ScopedEnv off("VETRA_OFFSCREEN", QByteArray("1"));
        ScopedEnv calls("PINDLE_CALLS", std::nullopt);
        Env::resetForTesting();
        CallWatch other({audio, windows, processes, {}, {}});
        other.start();
        EXPECT_FALSE(other.started());
        ScopedEnv on("PINDLE_CALLS", QByteArray("true"));
        Env::resetForTesting();
        other.start();
        EXPECT_TRUE(other.started());
    }
    Env::resetForTesting();
}

TEST(CallWatchApps, ResponsibleProcessWalk) {
    QHash<qint64, CallProcesses::Process> t{
        {10, {10, 1, "slack", "slack"}}, {11, {11, 10, "exe", "slack-helper"}},  {12, {12, 11, "sh", "sh"}},
        {20, {20, 1, "bash", "bash"}},   {21, {21, 4242, "arecord", "arecord"}},
    };
    EXPECT_EQ(CallWatch::knownApp(12, t, 4242), "slack");
    EXPECT_EQ(CallWatch::knownApp(20, t, 4242), std::nullopt);
    EXPECT_EQ(CallWatch::knownApp(21, t, 4242), std::nullopt);
    EXPECT_EQ(CallWatch::knownApp(99, t, 4242), std::nullopt);
}

TEST_F(CallWatchTest, LogsWhenACallBeginsAndEndsOnly) {
    ScopedEnv log("VETRA_LOG", QByteArray("1"));
    Env::resetForTesting();
    testing::internal::CaptureStderr();
    watch->start();
    micOn({kZoomMic});
    stepToRecheck();
    micOn({{10, "slack", "Slack", "", true}}); // another app takes over: no line
    stepToRecheck();
    audio->setCaptures({});
    stepToRecheck();
    const std::string err = testing::internal::GetCapturedStderr();
    Env::resetForTesting();
    EXPECT_EQ(err, "[vetra] calls: on Zoom\n[vetra] calls: ended\n");
}

TEST_F(CallWatchTest, FrontmostFromWmClassWithoutAPid) {
    processes->table.append({400, 1, "teams-for-linux", "teams-for-lin"});
    windows->all.append({7, 0, "Meeting", "teams-for-linux"});
    windows->activeId = 7;
    watch->start();
    micOn({kZoomMic, {400, "teams-for-linux", "Teams", "", true}});
    stepToRecheck();
    ASSERT_TRUE(watch->state().has_value());
    EXPECT_EQ(watch->state()->app.bundleId, "teams-for-linux"); // the app in front wins the tie
}

namespace {

// Notes the thread of every look at the process table.
class ThreadNotingProcesses : public FakeProcesses {
public:
    QList<Process> processes() const override {
        const std::lock_guard<std::mutex> hold(lock);
        readers.append(QThread::currentThread());
        return FakeProcesses::processes();
    }
    QList<QThread*> seen() const {
        const std::lock_guard<std::mutex> hold(lock);
        return readers;
    }
    mutable std::mutex lock;
    mutable QList<QThread*> readers;
};

} // namespace

// With a reader, the start leaves the first look at every process to it and evaluates what it
// read back on the main thread.
TEST_F(CallWatchTest, TheFirstLookAtTheProcessesRunsOnTheReader) {
    auto noting = std::make_shared<ThreadNotingProcesses>();
    noting->table = processes->table;
    noting->cameraPids = {100};
    SerialQueue reader(QStringLiteral("calls-reader-test"));
    CallWatch::Deps d{audio, windows, noting, [this] { return show; }, [this] { return now; }, &reader};
    CallWatch off(std::move(d));
    off.start();
    EXPECT_TRUE(off.started());
    EXPECT_FALSE(off.pendingRecheckMs().has_value());
    ASSERT_TRUE(waitFor([&] { return off.pendingRecheckMs().has_value(); }));
    EXPECT_EQ(off.pendingRecheckMs(), 3050); // Zoom holds the camera: settling
    ASSERT_EQ(noting->seen().size(), 1);
    EXPECT_NE(noting->seen().first(), QThread::currentThread());
    now += *off.pendingRecheckMs();
    off.recheckNow();
    ASSERT_TRUE(off.state().has_value());
    EXPECT_EQ(off.state()->app.bundleId, "zoom");
    EXPECT_TRUE(off.state()->camera);
}

// An event evaluated on the main thread before the reader's table comes back is newer: the
// late table is dropped, not evaluated over it.
TEST_F(CallWatchTest, ALateFirstLookGivesWayToANewerEvaluation) {
    SerialQueue reader(QStringLiteral("calls-reader-test"));
    std::mutex gate;
    gate.lock();
    reader.async([&gate] { const std::lock_guard<std::mutex> wait(gate); });
    int evaluations = 0;
    CallWatch::Deps d{audio, windows, processes,
                      [this, &evaluations] {
                          ++evaluations;
                          return show;
                      },
                      [this] { return now; }, &reader};
    CallWatch off(std::move(d));
    off.start();
    processes->setCamera({100}); // evaluated at once, on this thread
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(off.pendingRecheckMs(), 3050);
    gate.unlock();
    reader.sync([] {});
    turnTheLoop();
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(off.pendingRecheckMs(), 3050);
}

namespace {

// The inotify instances the process holds open.
int inotifyInstances() {
    int n = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && QByteArray(target) == "anon_inode:inotify") ++n;
    }
    return n;
}

} // namespace

// A watch that goes while its first look at the processes still runs on the reader: the real
// processes it read, whose camera watch listens on the main thread's loop, are let go on that
// thread once the look is over. Their watch ends with them, and nothing on the loop is left
// listening to a descriptor closed under it.
TEST_F(CallWatchTest, AWatchGoneDuringItsFirstLookLetsTheCameraWatchGoOnTheMainThread) {
    // The instances are counted per user: a machine running many programs at once may have
    // none left to give. Asked of the system before the watch is made, so a watch that no
    // longer watches the cameras fails below rather than skipping.
    if (const int probe = ::inotify_init1(IN_CLOEXEC); probe < 0) {
        if (errno == EMFILE) GTEST_SKIP() << "no inotify instance to be had";
    } else {
        ::close(probe);
    }
    test::QtMessages messages;
    const int before = inotifyInstances();
    SerialQueue reader(QStringLiteral("calls-reader-test"));
    std::mutex gate;
    gate.lock();
    reader.async([&gate] { const std::lock_guard<std::mutex> wait(gate); });
    int watching = 0;
    {
        CallWatch::Deps d{audio, windows, CallProcesses::proc(), [this] { return show; }, [this] { return now; }, &reader};
        CallWatch gone(std::move(d));
        gone.start();
        watching = inotifyInstances() - before;
    }
    gate.unlock();
    reader.sync([] {});
    ASSERT_EQ(watching, 1) << "the watch did not watch the cameras";
    ASSERT_TRUE(messages.with(QStringLiteral("QSocketNotifier")).isEmpty())
        << "the camera watch went on the reader: " << messages.all().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitFor([&] { return inotifyInstances() == before; })) << "the camera watch was never let go";
    turnTheLoop();
    EXPECT_TRUE(messages.with(QStringLiteral("QSocketNotifier")).isEmpty())
        << messages.all().join(QLatin1Char('\n')).toStdString();
}
