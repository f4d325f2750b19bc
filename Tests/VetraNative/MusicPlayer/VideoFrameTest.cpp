#include "VetraNative/Music/Views/VideoFrame.h"

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "EngineWait.h"
#include "Support/EventLoop.h"
#include "Support/FakeVideoSite.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Music/PlayerProcess.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace vetra;
using vetra::test::kEngineMs;
using vetra::test::waitFor;

namespace {

// The X parent of a window; 0 when the window is gone.
quint32 parentOf(quint32 window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return 0;
    xcb_connection_t* c = x11->connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return 0;
    const quint32 parent = tree->parent;
    free(tree);
    return parent;
}

// The app's player over the real program, playing one song, and a window to show cards in.
struct VideoRig {
    vetra::test::FakeVideoSite site;
    vetra::test::TempDir dir;
    VetraStore store{dir.path()};
    vetra::test::FakeHTTP http;
    std::unique_ptr<MusicService> music;
    QWidget window;

    VideoRig() {
        MusicService::Deps d;
        d.store = &store;
        d.http = &http;
        d.page = std::make_unique<PlayerProcess>(PlayerProcess::Options{
            QStringLiteral(VETRA_BUILT_PINDLE_PLAYER), {QStringLiteral("--origin"), site.origin()}});
        d.now = [] { return 0.0; };
        d.panelOpen = [] { return false; };
        music = std::make_unique<MusicService>(std::move(d));
        window.resize(400, 300);
        window.show();
    }
    bool plays() {
        music->playLink(QStringLiteral("aaaaaaaaaaa"), QStringLiteral("Song"), 0);
        return waitFor([&] { return music->clock().playing; }, kEngineMs);
    }
    // The card's own window, the one the video is lent into.
    static quint32 host(VideoFrame& frame) {
        for (QWidget* child : frame.findChildren<QWidget*>())
            if (child->internalWinId()) return quint32(child->internalWinId());
        return 0;
    }
};

} // namespace

TEST(VideoFrame, TheVideoIsLentIntoTheCardAndGoesBackWhilePlayingOn) {
    VideoRig rig;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(rig.plays());
    auto* frame = new VideoFrame(*rig.music, &rig.window);
    frame->setGeometry(0, 0, 320, 200);
    frame->setVideo(QStringLiteral("aaaaaaaaaaa"));
    frame->show();
    frame->setLive(true);
    ASSERT_TRUE(waitFor([&] { return frame->shown() != 0; }, kEngineMs));
    const quint32 lent = frame->shown();
    ASSERT_NE(VideoRig::host(*frame), 0u);
    EXPECT_EQ(parentOf(lent), VideoRig::host(*frame));

    // The panel closes: the window goes back, the song plays on in the same page.
    frame->setLive(false);
    EXPECT_EQ(frame->shown(), 0u);
    EXPECT_EQ(VideoRig::host(*frame), 0u);
    EXPECT_EQ(rig.music->videoHolder(), nullptr);
    EXPECT_TRUE(waitFor([&] { return parentOf(lent) == 0; }, kEngineMs)); // the program let its window go
    rig.music->pause();
    ASSERT_TRUE(waitFor([&] { return !rig.site.seen("/did/pause").isEmpty(); }, kEngineMs));
    EXPECT_EQ(rig.site.seen("/did/made").size(), 1);
    EXPECT_TRUE(rig.music->playing() == false);

    // Open again: a new window is lent at once.
    frame->setLive(true);
    ASSERT_TRUE(waitFor([&] { return frame->shown() != 0; }, kEngineMs));
    EXPECT_EQ(parentOf(frame->shown()), VideoRig::host(*frame));
    delete frame;
}

TEST(VideoFrame, AnOldCardGoingAfterANewOneLeavesTheNewOnesVideo) {
    VideoRig rig;
    ASSERT_TRUE(rig.plays());
    auto* old = new VideoFrame(*rig.music, &rig.window);
    old->setGeometry(0, 0, 320, 200);
    old->show();
    old->setLive(true);
    ASSERT_TRUE(waitFor([&] { return old->shown() != 0; }, kEngineMs));
    auto* fresh = new VideoFrame(*rig.music, &rig.window);
    fresh->setGeometry(0, 100, 320, 200);
    fresh->show();
    fresh->setLive(true);
    ASSERT_TRUE(waitFor([&] { return fresh->shown() != 0; }, kEngineMs));
    EXPECT_EQ(old->shown(), 0u);
    const quint32 lent = fresh->shown();
    delete old;
    vetra::test::turnTheLoop();
    EXPECT_EQ(fresh->shown(), lent);
    EXPECT_EQ(parentOf(lent), VideoRig::host(*fresh));
    EXPECT_EQ(rig.music->videoHolder(), fresh);
    delete fresh;
}
