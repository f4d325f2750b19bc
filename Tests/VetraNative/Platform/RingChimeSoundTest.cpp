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

// Where the loudness of the recording rises out of silence, in ms from its start (8 kHz mono).
QList<double> onsets(const QByteArray& pcm) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    const qsizetype win = 400; // 50 ms
    QList<double> out;
    bool loud = false;
    qsizetype quietRun = 0;
    for (qsizetype at = 0; at + win <= n; at += win) {
        double sum = 0;
        for (qsizetype i = at; i < at + win; ++i) sum += double(s[i]) * s[i];
        const double rms = std::sqrt(sum / win);
        if (rms > 300) {
            if (!loud) out << at / 8.0;
            loud = true;
            quietRun = 0;
        } else if (++quietRun >= 4) {
            loud = false;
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
    QByteArray pcm;
    QObject::connect(&rec, &QProcess::readyReadStandardOutput, [&] { pcm += rec.readAllStandardOutput(); });
    // Let the recorder settle so the recording starts in silence.
    QElapsedTimer t;
    t.start();
    test::waitFor([&] { return t.elapsed() > 500; });
    const qsizetype startBytes = pcm.size();

    RingChimePlayer::Deps d;
    d.silent = [] { return false; };
    RingChimePlayer player(d);
    player.start();
    t.restart();
    test::waitFor([&] { return t.elapsed() > 4600; });
    player.stop();
    test::waitFor([&] { return t.elapsed() > 9000; });
    rec.terminate();
    rec.waitForFinished();
    pcm += rec.readAllStandardOutput();

    const QList<double> heard = onsets(pcm.mid(startBytes));
    ASSERT_GE(heard.size(), 3) << "strikes at about 0, 2 and 4 s";
    EXPECT_NEAR(heard[1] - heard[0], 2000, 400);
    EXPECT_NEAR(heard[2] - heard[1], 2000, 400);
    EXPECT_EQ(heard.size(), 3) << "nothing after stop()";
}
