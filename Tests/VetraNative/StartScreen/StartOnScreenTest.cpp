// The start as main() runs it, on a private X server with a window manager and another
// program's terminal holding the keys first: the pill's first frame waits for nothing it does
// not draw. What waits is counted at the pill's first paint, and the pill is read back from
// the screen.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/AppServices.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/DesktopWatch.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/FontConfigStart.h"
#include "VetraNative/Platform/WindowServer.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraCore/Support/Env.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/MappedFile.h"
#include "Support/RootScreen.h"
#include "Support/SeenBefore.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "Support/TestStore.h"
#include "AppStartOnScreen.h"

#include <QDeadlineTimer>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;

namespace {

// What stood at the first paint of the window it watches.
class AtFirstPaint : public QObject {
public:
    explicit AtFirstPaint(std::function<void()> look) : look_(std::move(look)) {}
    bool seen = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            look_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> look_;
};

// The area of the first paint of the window it watches and the window's shape then (a frame
// after it may shape the window anew), and the area of all its paints.
class FirstPaintArea : public QObject {
public:
    std::optional<QRegion> region;
    QRegion shape;
    QRegion all;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRegion painted = static_cast<QPaintEvent*>(event)->region();
            if (!region) {
                region = painted;
                shape = static_cast<QWidget*>(watched)->mask();
            }
            all += painted;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Whether a thread of this process carries the name (the kernel keeps 15 characters of it).
bool threadNamed(const QByteArray& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15)) return true;
    }
    return false;
}

class StartOnScreen : public test::AppStartOnScreen {
};

// Constant data of this program, every byte set, standing for the code and constant data a
// start runs through once. The system maps the pages of a 64 KiB block around each one read,
// so it fills one such block alone: the rest of the program's constant data, read as it runs,
// never brings it back.
constexpr std::size_t kStartPages = 16;
constexpr std::array<unsigned char, kStartPages * 4096> makeStartData() {
    std::array<unsigned char, kStartPages * 4096> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(i * 29 % 251 + 1);
    return t;
}
alignas(65536) const std::array<unsigned char, kStartPages * 4096> kStartData = makeStartData();

// Whether the music tile's poster holds the placeholder it bakes as the hidden panel lays it out.
bool posterBaked() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* stage = qobject_cast<PosterStage*>(w); stage && !stage->scene().art->contents().isNull()) return true;
    return false;
}

unsigned readThrough(const std::array<unsigned char, kStartPages * 4096>& data) {
    unsigned total = 0;
    for (unsigned char c : data) total += static_cast<const volatile unsigned char&>(c);
    return total;
}

// At the pill's first paint the desktop's permissions are not yet being read, the pill does
// not yet watch for dragged files or for a full-screen app, the panel's bar has not yet read
// the talk key, nothing has asked the sound server for a microphone, the desktop's media
// players have not been asked what plays and the window manager's desktops have not been
// read (the pill shows on all of them); all of them come on the turns after it, with the
// pill on the screen.
TEST_F(StartOnScreen, ThePermissionsReadTheDragWatchTheTalkKeyAndTheMicrophoneWaitForThePillsFirstFrame) {
    const QRect top = topCentre();
    const QImage desktop = test::rootFramebuffer(top);
    NotchPanel* pill = startApp();
    ASSERT_NE(pill, nullptr);
    ASSERT_NE(app->notch(), nullptr);
    ASSERT_NE(app->services(), nullptr);
    Permissions& permissions = app->services()->setup()->permissions();

    BarHooks* bar = app->services()->bar();
    ASSERT_NE(bar, nullptr);
    VoiceController* voice = app->services()->voice();
    ASSERT_NE(voice, nullptr);

    std::optional<int> readsAtFirstPaint;
    std::optional<bool> watchingAtFirstPaint;
    std::optional<bool> talkKeyAtFirstPaint;
    std::optional<int> microphoneAtFirstPaint;
    std::optional<bool> fullScreenAtFirstPaint;
    std::optional<bool> playersAtFirstPaint;
    std::optional<bool> desktopsAtFirstPaint;
    NowPlayingService* nowPlaying = app->services()->nowPlaying();
    ASSERT_NE(nowPlaying, nullptr);
    AtFirstPaint look([&] {
        readsAtFirstPaint = permissions.refreshesAsked();
        watchingAtFirstPaint = app->notch()->dragWatch() != nullptr;
        talkKeyAtFirstPaint = bar->talkKey().has_value();
        microphoneAtFirstPaint = voice->microphoneChecks();
        fullScreenAtFirstPaint = app->fullScreenWatch() != nullptr;
        playersAtFirstPaint = nowPlaying->started();
        desktopsAtFirstPaint = app->desktopWatch() && app->desktopWatch()->started();
    });
    pill->installEventFilter(&look);
    ASSERT_TRUE(waitFor([&] { return look.seen; }, 30000));
    pill->removeEventFilter(&look);
    EXPECT_EQ(readsAtFirstPaint, std::optional(0));
    EXPECT_EQ(watchingAtFirstPaint, std::optional(false));
    EXPECT_EQ(talkKeyAtFirstPaint, std::optional(false));
    EXPECT_EQ(microphoneAtFirstPaint, std::optional(0));
    EXPECT_EQ(fullScreenAtFirstPaint, std::optional(false));
    EXPECT_EQ(playersAtFirstPaint, std::optional(false));
    EXPECT_EQ(desktopsAtFirstPaint, std::optional(false)) << "a pill on every desktop read them first";

    // They come once the frame is out.
    EXPECT_TRUE(waitFor([&] { return permissions.refreshesAsked() >= 1; }, 30000));
    EXPECT_TRUE(waitFor([&] { return app->notch()->dragWatch() != nullptr; }, 30000));
    EXPECT_TRUE(waitFor([&] { return bar->talkKey().has_value(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return voice->microphoneChecks() == 1; }, 30000));
    EXPECT_TRUE(waitFor([&] { return app->fullScreenWatch() != nullptr; }, 30000));
    EXPECT_TRUE(waitFor([&] { return nowPlaying->started(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return app->desktopWatch() && app->desktopWatch()->started(); }, 30000));
    // The pill is what the screen shows at its top centre.
    EXPECT_TRUE(waitFor([&] { return test::changedPixels(desktop, test::rootFramebuffer(top)) > 300; }, 30000));
}

// Chosen for another desktop only, the pill never shows on this one, not even for its first
// frame: its start reads the desktops before the pill paints. On the chosen desktop it shows.
TEST_F(StartOnScreen, APillKeptOffThisDesktopNeverPaintsAtTheStart) {
    DesktopWatch probe;
    probe.start();
    ASSERT_TRUE(waitFor([&] { return probe.count() >= 2; })) << probe.count();
    const quint32 from = probe.current().value_or(0);
    const quint32 to = from == 0 ? 1 : 0;
    const Desktops::Display here =
        Desktops::parse(WindowServer::spaces(probe.count(), probe.names(), probe.current())).first();
    AppSettings(VetraStore::shared())
        .setDesktops(DesktopChoice{DesktopChoice::Mode::only, {}}.setting(int(to), true, here).setting(int(from), false, here));
    const auto goTo = [&](quint32 desktop) {
        xcb_ewmh_request_change_current_desktop(x->ewmh(), x->screenNumber(), desktop, XCB_CURRENT_TIME);
        x->flush();
        return waitFor([&] { return probe.current() == desktop; });
    };
    struct Back {
        std::function<void()> go;
        ~Back() { go(); }
    } back{[&] { goTo(from); }};

    const QRect top = topCentre();
    const QImage desktop = test::rootFramebuffer(top);
    NotchPanel* pill = startApp();
    ASSERT_NE(pill, nullptr);
    FirstPaintArea paints;
    pill->installEventFilter(&paints);
    // Read while the start goes on, until the start's work has run without a frame.
    int changed = 0;
    ASSERT_TRUE(waitFor([&] {
        changed = std::max(changed, test::changedPixels(desktop, test::rootFramebuffer(top)));
        return FirstFrame::shown();
    }, 30000));
    EXPECT_FALSE(paints.region.has_value()) << "the pill painted on a desktop it keeps off";
    EXPECT_EQ(changed, 0) << "the screen showed the pill on a desktop it keeps off";
    EXPECT_TRUE(app->notch()->offDesktop());

    ASSERT_TRUE(goTo(to));
    EXPECT_TRUE(waitFor([&] { return !app->notch()->offDesktop() && paints.region.has_value(); }, 30000))
        << "the pill did not come back on its desktop";
    EXPECT_TRUE(waitFor([&] { return test::changedPixels(desktop, test::rootFramebuffer(top)) > 300; }, 30000))
        << "the screen does not show the pill on its desktop";
    pill->removeEventFilter(&paints);
}

// The pill's first frame is painted, and sent to the server, only where the window's shape
// lets it through, not over the whole frame the panel opens into; and the screen shows what
// a paint of the whole window shows.
TEST_F(StartOnScreen, ThePillsFirstFrameIsPaintedOnlyWhereItsShapeShows) {
    const QRect top = topCentre();
    const QImage desktop = test::rootFramebuffer(top);
    NotchPanel* pill = startApp();
    ASSERT_NE(pill, nullptr);
    ASSERT_FALSE(pill->translucent()) << "the test's desktop has no compositor";
    FirstPaintArea first;
    pill->installEventFilter(&first);
    ASSERT_TRUE(waitFor([&] { return first.region.has_value(); }, 30000));
    const QRegion shape = first.shape;
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_TRUE(first.region->subtracted(shape).isEmpty())
        << "first paint " << first.region->boundingRect().width() << "x" << first.region->boundingRect().height()
        << " over a shape of " << shape.boundingRect().width() << "x" << shape.boundingRect().height();
    EXPECT_LT(first.region->boundingRect().width() * first.region->boundingRect().height(),
              pill->width() * pill->height() / 4);
    // Soon after, the window's store holds its ground wherever no paint reached, so a shape
    // grown later lets through nothing unpainted. The store's own words are read: memory
    // nothing wrote reads as black too once its unused byte is taken for opaque.
    const auto bareIsGround = [&] {
        QBackingStore* store = pill->backingStore();
        auto* image = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
        if (!image || image->size() != pill->size() || image->depth() != 32) return false;
        for (const QRect& r : QRegion(pill->rect()).subtracted(first.all))
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* words = reinterpret_cast<const quint32*>(image->constScanLine(y));
                for (int x = r.left(); x <= r.right(); ++x)
                    if (words[x] != 0xff000000u) return false;
            }
        return true;
    };
    EXPECT_TRUE(waitFor(bareIsGround, 30000)) << "the store holds pixels nothing painted";
    pill->removeEventFilter(&first);

    // The pill is on the screen, as a paint of the whole window draws it.
    ASSERT_TRUE(waitFor([&] { return test::changedPixels(desktop, test::rootFramebuffer(top)) > 300; }, 30000));
    ASSERT_TRUE(waitFor([&] { return FirstFrame::shown(); }, 30000));
    const QRect frame = pill->geometry();
    const QImage shown = test::settledFramebuffer(frame);
    pill->repaint();
    EXPECT_EQ(test::changedPixels(shown, test::settledFramebuffer(frame)), 0);
}

// The services come up while fontconfig loads on its worker: the wait for the load comes
// after them, before the first widget draws text. A load held until a queue the services make
// has started proves it.
TEST_F(StartOnScreen, TheServicesComeUpWhileTheFontsLoad) {
    std::atomic<bool> servicesSeen{false};
    FontConfigStart::beginWith([&servicesSeen] {
        // The day service's queue is made with the run's services.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !threadNamed("app.pindle.day")) QThread::msleep(5);
        servicesSeen = threadNamed("app.pindle.day");
    });
    startApp();
    EXPECT_TRUE(servicesSeen);
    EXPECT_FALSE(FontConfigStart::pending());
    ASSERT_NE(app->notchPanel(), nullptr);
    EXPECT_TRUE(waitFor([&] { return FirstFrame::shown(); }, 30000));
}

// The panel is built hidden after the pill's first frame, and the music tile's poster bakes its
// placeholder as it is laid out there. Left folded, the app lets what it baked go, as a folded
// panel does; an open bakes it again (the poster's own cases show that).
TEST_F(StartOnScreen, APanelBuiltHiddenAtTheStartLetsItsBakedPicturesGo) {
    startApp();
    ASSERT_TRUE(waitFor([&] { return FirstFrame::shown(); }, 30000));
    ASSERT_TRUE(waitFor(posterBaked, 30000)) << "the hidden panel's poster bakes as it is laid out";
    EXPECT_TRUE(waitFor([&] { return !posterBaked(); }, 30000));
    EXPECT_FALSE(app->ctx().panelOpen());
}

// What the start ran through goes once the pill's first frame is out, before the rest of the start
// and the hidden panel's views: the views, baked as they are laid out, find this program's
// constant data already gone (the give-back 5 s later lets the bakes go too).
TEST_F(StartOnScreen, TheStartsCodeGoesBeforeTheHiddenPanelIsBuilt) {
    const unsigned want = readThrough(kStartData);
    ASSERT_EQ(test::presentPages(kStartData.data(), kStartPages), int(kStartPages));
    startApp();
    ASSERT_TRUE(waitFor([&] { return FirstFrame::shown(); }, 30000));
    ASSERT_TRUE(waitFor(posterBaked, 30000)) << "the hidden panel's poster bakes as it is laid out";
    EXPECT_EQ(test::presentPages(kStartData.data(), kStartPages), 0);
    EXPECT_EQ(readThrough(kStartData), want);
}

// The start runs across far more code than the pill at rest: the same give-back lets the pages
// the process read from files go. A file the test reads as a program's code stands for them.
TEST_F(StartOnScreen, TheStartsGiveBackLetsThePagesReadFromFilesGo) {
    test::MappedFile code;
    ASSERT_NE(code.at, MAP_FAILED);
    code.readAll();
    ASSERT_GE(test::residentKiB(code.at), long(test::MappedFile::kSize / 1024));

    startApp();
    ASSERT_TRUE(waitFor([&] { return FirstFrame::shown(); }, 30000));
    EXPECT_TRUE(waitFor([&] { return test::residentKiB(code.at) == 0; }, 30000));
    EXPECT_FALSE(app->ctx().panelOpen());
    EXPECT_TRUE(code.sameAsFile());
}

} // namespace
