#include "Support/EndsWithProgram.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Platform/MediaPlayers.h"

#include <QFileInfo>
#include <cmath>
#include <QProcess>

#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {
const char* kMpvScript = "/usr/lib/mpv-mpris/mpris.so";

// Two minutes of a 440 Hz tone as an 8 kHz, 8-bit mono WAV file: a track with a length.
QByteArray toneWav(int seconds) {
    const int rate = 8000;
    const quint32 samples = quint32(rate * seconds);
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    const auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    wav.append("RIFF");
    u32(36 + samples);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    wav.append("data");
    u32(samples);
    for (quint32 i = 0; i < samples; ++i) wav.append(char(128 + int(60 * std::sin(2 * M_PI * 440 * i / rate))));
    return wav;
}
} // namespace

// One real player: mpv with its MPRIS script, playing a generated tone with no sound out.
TEST(MpvPlayer, TitlePlayPauseAndSeekReachTheRealPlayer) {
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty() || !QFileInfo::exists(QString::fromLatin1(kMpvScript))) GTEST_SKIP() << "mpv and mpv-mpris are not installed";
    vetra::test::TempDir dir;
    const QString tone = dir.write(QStringLiteral("tone.wav"), toneWav(120));
    QProcess player;
    // The player ends with the case however it ends: a failed assertion leaves through the
    // guard, and a test program that dies takes the player with it.
    test::endsWithProgram(player);
    struct EndsWithTheCase {
        QProcess& p;
        ~EndsWithTheCase() {
            if (p.state() == QProcess::NotRunning) return;
            p.terminate();
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished(-1);
            }
        }
    } ends{player};
    player.setProgram(mpv);
    player.setArguments({QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                         QStringLiteral("--no-terminal"), QStringLiteral("--script=") + QString::fromLatin1(kMpvScript),
                         QStringLiteral("--force-media-title=Test Tone"), tone});
    player.start();
    ASSERT_TRUE(player.waitForStarted());
    MprisPlayers players(QDBusConnection::sessionBus(), &MusicPeek::uptimeNow);
    NowPlayingService::Deps deps;
    deps.players = &players;
    deps.now = &MusicPeek::uptimeNow;
    NowPlayingService service(std::move(deps));
    service.start();
    const auto current = [&] { return service.current(); };
    ASSERT_TRUE(waitFor([&] { return current() && current()->title == QLatin1String("Test Tone") && current()->playing() &&
                                current()->clock.dur > 100; }, 30000));
    EXPECT_EQ(current()->sourceName(), QStringLiteral("mpv"));
    EXPECT_TRUE(current()->canSeek());
    service.toggleLive();
    ASSERT_TRUE(waitFor([&] { return current() && !current()->playing(); }, 15000));
    service.seek(60);
    ASSERT_TRUE(waitFor([&] { return current() && std::abs(current()->clock.pos - 60) < 1.5; }, 15000));
    service.toggleLive();
    ASSERT_TRUE(waitFor([&] { return current() && current()->playing(); }, 15000));
    const double at = current()->clock.position(MusicPeek::uptimeNow());
    EXPECT_GE(at, 59.0);
    EXPECT_LT(at, 75.0);
    player.terminate();
    player.waitForFinished(5000);
    ASSERT_TRUE(waitFor([&] { return !current(); }, 15000));
}
