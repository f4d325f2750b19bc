// The ring chime through libcanberra on a private PulseAudio null sink: the strikes are heard
// on the sink's monitor about two seconds apart, and stop() cuts the rest.
#include "VetraNative/Platform/EventSound.h"
#include "VetraNative/Time/RingChimePlayer.h"

#include "Support/EventLoop.h"
#include "Support/PulseServer.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QProcess>

#include <cmath>

using namespace vetra;

namespace {

// Loudness of one chunk of 16-bit samples.
double chunkRms(const QByteArray& pcm) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    if (n == 0) return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / n);
}

// When the loudness rises out of silence, by the time the chunks arrived (the sink may be
// suspended while idle, so the recording's own timeline has gaps).
QList<double> onsets(const QList<std::pair<qint64, double>>& heard) {
    QList<double> out;
    bool loud = false;
    qint64 quietSince = -1;
    for (const auto& [at, rms] : heard) {
        if (rms > 300) {
            if (!loud) out << double(at);
            loud = true;
            quietSince = -1;
        } else if (loud) {
            if (quietSince < 0) quietSince = at;
            if (at - quietSince >= 200) loud = false;
        }
    }
    return out;
}

} // namespace

TEST(RingChimeSound, StrikesAreHeardTwoSecondsApartUntilStopped) {
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    QProcess rec;
    rec.start(QStringLiteral("parec"), {QStringLiteral("--device=test.monitor"), QStringLiteral("--format=s16le"),
                                        QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                        QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(rec.waitForStarted());
    QElapsedTimer t;
    t.start();
    QList<std::pair<qint64, double>> chunks;
    bool listening = false;
    QObject::connect(&rec, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray pcm = rec.readAllStandardOutput();
        if (listening) chunks << std::pair{t.elapsed(), chunkRms(pcm)};
    });
    // Let the recorder settle so the recording starts in silence.
    test::waitFor([&] { return t.elapsed() > 500; });
    listening = true;

    RingChimePlayer::Deps d;
    d.silent = [] { return false; };
    RingChimePlayer player(d);
    player.start();
    const qint64 started = t.elapsed();
    test::waitFor([&] { return t.elapsed() > started + 4600; });
    player.stop();
    test::waitFor([&] { return t.elapsed() > started + 9000; });
    listening = false;
    rec.terminate();
    rec.waitForFinished();

    const QList<double> heard = onsets(chunks);
    QStringList seen;
    for (double at : heard) seen << QString::number(at);
    // The stream of the first strike may still be starting while the sink wakes; what
    // matters is the beat and the cut.
    ASSERT_GE(heard.size(), 2) << "strikes heard at " << seen.join(',').toStdString();
    // Each strike is a stream of its own, which a busy sound server may start a little late;
    // the beat itself is checked to the millisecond by the player's own tests. Here: one
    // strike a beat, never two close together, none missed.
    for (qsizetype i = 1; i < heard.size(); ++i) {
        EXPECT_GE(heard[i] - heard[i - 1], 1500) << seen.join(',').toStdString();
        EXPECT_LE(heard[i] - heard[i - 1], 3000) << seen.join(',').toStdString();
    }
    EXPECT_LT(heard.last(), started + 4600 + 700) << "nothing after stop(): " << seen.join(',').toStdString();
}

// libcanberra is opened when a chime first starts: without it the chime is silent with a log
// line, and the app does not fail to start or crash. The installed library, on the same
// server, plays.
TEST(RingChimeSound, WithoutLibcanberraTheChimeIsSilent) {
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    EXPECT_EQ(EventSound::makeCanberra("libcanberra.so.0-not-installed"), nullptr);
    const auto installed = EventSound::makeCanberra();
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(installed->play(QStringLiteral("complete"), -20));
    installed->stop();

    RingChimePlayer::Deps d;
    d.silent = [] { return false; };
    d.sound = [] { return EventSound::makeCanberra("libcanberra.so.0-not-installed"); };
    RingChimePlayer player(d);
    player.start();
    ASSERT_TRUE(test::waitFor([&] { return player.pendingStrikes() < ChimePlan::strikes().size(); }));
    EXPECT_EQ(player.struck(), 0); // a strike came due and found nothing to play
    player.stop();
    EXPECT_EQ(player.pendingStrikes(), 0);
}
