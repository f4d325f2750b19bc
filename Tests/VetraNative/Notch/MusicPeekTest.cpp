// The now-playing card: times, hit testing, the scrub line and the clock.
#include "VetraNative/Music/MusicPeek.h"

#include "VetraNative/Layers/FrameClock.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

namespace vetra {
namespace {

class MusicPeekTest : public ::testing::Test {
protected:
    double uptime = 50000;
    MusicPeek peek{[this] { return uptime; }};
    const QRectF body{100, 10, 300, 76};

    MusicCard card(double pos, double dur, bool playing = true) {
        MusicCard c;
        c.title = QStringLiteral("A song");
        c.artist = QStringLiteral("Someone");
        c.playing = playing;
        c.clock = PlayClock{pos, uptime, dur, playing};
        c.canSeek = true;
        c.canToggle = true;
        c.canNext = true;
        return c;
    }
};

TEST_F(MusicPeekTest, TimesShowElapsedAndRemaining) {
    struct Row {
        double pos, dur;
        const char* elapsed;
        const char* remaining;
    };
    for (const Row& r : {Row{5, 187, "0:05", "-3:02"}, Row{187, 187, "3:07", "-0:00"}, Row{0, 0, "", ""}}) {
        peek.show(card(r.pos, r.dur), body);
        EXPECT_EQ(peek.shownTimes().first, QString::fromLatin1(r.elapsed));
        EXPECT_EQ(peek.shownTimes().second, QString::fromLatin1(r.remaining));
    }
    EXPECT_GT(MusicPeek::timeWidth(65 * 60), MusicPeek::timeWidth(45)); // -00:00 against -0:00
    EXPECT_EQ(MusicPeek::timeWidth(45), MusicPeek::timeWidth(245));
}

TEST_F(MusicPeekTest, HitTesting) {
    using K = MusicPeek::Hit::Kind;
    EXPECT_FALSE(peek.hit(QPointF(150, 40))); // hidden
    MusicCard c = card(30, 180);
    peek.show(c, body);
    EXPECT_EQ(peek.hit(QPointF(90, 40))->kind, K::open);  // 10 points left of the body
    EXPECT_FALSE(peek.hit(QPointF(80, 40)));              // 20 points left
    const QRectF play = peek.play()->frame().translated(body.topLeft());
    const QRectF next = peek.next()->frame().translated(body.topLeft());
    EXPECT_EQ(peek.hit(play.center())->kind, K::toggle);
    EXPECT_EQ(peek.hit(next.center())->kind, K::next);
    const QRectF track = peek.track()->frame().translated(body.topLeft());
    EXPECT_EQ(*peek.hit(QPointF(track.left(), track.center().y())), (MusicPeek::Hit{K::seek, 0}));
    EXPECT_EQ(*peek.hit(QPointF(track.right(), track.center().y())), (MusicPeek::Hit{K::seek, 1}));
    EXPECT_EQ(peek.hit(QPointF(track.center().x(), track.top() + 5 + 3))->kind, K::seek); // 5 points above
    c.canToggle = false;
    c.canSeek = false;
    peek.show(c, body);
    EXPECT_EQ(peek.hit(play.center())->kind, K::none);
    EXPECT_EQ(peek.hit(track.center())->kind, K::open);
}

TEST_F(MusicPeekTest, ScrubAndClockRunOnlyWhilePlaying) {
    peek.show(card(60, 180), body);
    const auto run = peek.fill()->animation(QStringLiteral("run"));
    ASSERT_TRUE(run);
    EXPECT_NEAR(run->duration, 120, 1e-9);
    EXPECT_NEAR(peek.fill()->bounds().width(), peek.track()->bounds().width() / 3, 1e-9);
    EXPECT_TRUE(peek.clockRunning());
    uptime += 2400;
    peek.paintTimes();
    EXPECT_EQ(peek.shownTimes().first, QStringLiteral("1:02"));
    peek.hide();
    EXPECT_FALSE(peek.clockRunning());
    EXPECT_FALSE(peek.fill()->animation(QStringLiteral("run")));
    peek.show(card(60, 180, false), body);
    EXPECT_FALSE(peek.clockRunning());
    EXPECT_FALSE(peek.fill()->animation(QStringLiteral("run")));
}

TEST_F(MusicPeekTest, TheTimesKeepTickingAfterTheFirstWholeSecond) {
    // 59.98 s in: the first tick lands 30 ms later, on the next whole second.
    peek.show(card(59.98, 180), body);
    ASSERT_TRUE(peek.clockRunning());
    uptime += 40;
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(peek.shownTimes().first, QStringLiteral("1:00"));
    EXPECT_TRUE(peek.clockRunning()) << "the clock goes on once a second";
}

TEST_F(MusicPeekTest, OneLineOfTextIsShortenedToItsWidth) {
    QFont f;
    f.setPixelSize(13);
    const auto wide = MusicPeek::line(QStringLiteral("A rather long title that will not fit"), f, Qt::white, 0, 60);
    ASSERT_FALSE(wide.image.isNull());
    EXPECT_LE(wide.image.width(), (60 + 2) * 2);
    const auto empty = MusicPeek::line(QStringLiteral(" "), f, Qt::white, 0, 60);
    EXPECT_GT(empty.height, 0); // an empty artist still reserves one line
    EXPECT_TRUE(MusicPeek::line(QStringLiteral("x"), f, Qt::white, 0, -3).image.isNull());
}

} // namespace
} // namespace vetra
