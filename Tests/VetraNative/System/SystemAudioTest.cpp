// The system-audio levels and the Bluetooth output watch against a private PulseAudio.
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/System/SystemAudio.h"

#include "Support/EventLoop.h"
#include "Support/EndsWithProgram.h"
#include "Support/PulseServer.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <numbers>

using namespace vetra;
using test::waitFor;

namespace {

// Plays a 1 kHz sine on the sink through pacat until stopped.
std::unique_ptr<QProcess> playSine(const QString& sink, const QString& folder) {
    QFile raw(folder + QStringLiteral("/sine.raw"));
    if (!raw.open(QIODevice::WriteOnly)) return nullptr;
    QByteArray bytes;
    const int frames = 48000 * 20;
    bytes.resize(qsizetype(frames) * 2 * qsizetype(sizeof(float)));
    auto* out = reinterpret_cast<float*>(bytes.data());
    for (int j = 0; j < frames; ++j) out[2 * j] = out[2 * j + 1] = 0.4f * float(std::sin(2 * std::numbers::pi * 1000 * j / 48000.0));
    raw.write(bytes);
    raw.close();
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test::endsWithProgram(*p);
    p->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                                       QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                       QStringLiteral("--channels=2"), raw.fileName()});
    return p;
}

bool havePulse() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

} // namespace

TEST(SystemAudio, ASinePlayedOnTheOutputGivesOneHotBand) {
    if (!havePulse()) GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    auto client = PulseAudio::open();
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->facts().defaultSink == QLatin1String("test"); }));
    QStringList logs;
    std::optional<bool> opened;
    SystemAudioLevels levels({client, [&](const QString& l) { logs << l; }, [&](bool o) { opened = o; }});
    QList<AudioLevels::Levels> heard;
    int marker = 0;
    levels.holders().insert(&marker, [&](const AudioLevels::Levels& l) { heard << l; });
    ASSERT_TRUE(levels.start());
    EXPECT_TRUE(levels.start()) << "a second start changes nothing";
    ASSERT_TRUE(waitFor([&] { return opened == true; })) << "the monitor opening is the permission";
    EXPECT_EQ(logs.value(0), QStringLiteral("viz: tap on test at 48000 Hz, 4000 frames a buffer"));

    test::TempDir dir;
    auto player = playSine(QStringLiteral("test"), dir.path());
    ASSERT_TRUE(player && player->waitForStarted());
    ASSERT_TRUE(waitFor([&] { return heard.size() >= 6 && heard.last().has_value(); }));
    const std::vector<double> last = *heard.last();
    ASSERT_EQ(last.size(), 5u);
    EXPECT_GT(last[2], 0.8) << "1 kHz is in the 400-1200 Hz band";
    for (int b : {0, 1, 3, 4}) EXPECT_LT(last[std::size_t(b)], 0.3) << "band " << b;
    player->kill();
    player->waitForFinished();

    levels.stop();
    EXPECT_FALSE(levels.running());
    const auto count = heard.size();
    test::turnTheLoop();
    EXPECT_EQ(heard.size(), count) << "nothing after stop";
}

TEST(SystemAudio, ANewBluetoothOutputIsToldOnceAndOutputsThereAtStartNever) {
    if (!havePulse()) GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=old_bt"),
                            QStringLiteral("sink_properties='device.bus=bluetooth device.description=Old'")}),
              0);
    auto client = PulseAudio::open();
    client->start();
    ASSERT_TRUE(waitFor([&] { return client->facts().sinks.size() == 2; }));
    double clock = 10;
    HeadphoneWatcher watcher({client, [&] { return clock; }, {}});
    QStringList told;
    QObject::connect(&watcher, &HeadphoneWatcher::connected, [&](const QString& name) { told << name; });
    watcher.start();
    watcher.start();

    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=buds"),
                            QStringLiteral("sink_properties='device.bus=bluetooth device.description=Buds'")}),
              0);
    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=hdmi"),
                            QStringLiteral("sink_properties=device.description=HDMI")}),
              0);
    ASSERT_TRUE(waitFor([&] { return client->facts().sinks.size() == 4; }));
    test::turnTheLoop();
    EXPECT_EQ(told, QStringList{QStringLiteral("Buds")});
}

// The app starts its watcher as its one client first connects, before the server has listed
// anything: headphones connected all along are not told when the list comes in, one that
// connects later is.
TEST(SystemAudio, OutputsListedAsTheClientFirstConnectsAreNeverTold) {
    if (!havePulse()) GTEST_SKIP() << "no pulseaudio";
    test::PulseServer server;
    ASSERT_TRUE(server.up());
    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=old_bt"),
                            QStringLiteral("sink_properties='device.bus=bluetooth device.description=Old'")}),
              0);
    auto client = PulseAudio::open();
    double clock = 10;
    HeadphoneWatcher watcher({client, [&] { return clock; }, {}});
    QStringList told;
    QObject::connect(&watcher, &HeadphoneWatcher::connected, [&](const QString& name) { told << name; });
    watcher.start(); // starts the client too: nothing is known yet
    ASSERT_TRUE(client->facts().sinks.isEmpty());
    ASSERT_TRUE(waitFor([&] { return client->facts().sinksListed && client->facts().sinks.size() == 2; }));
    test::turnTheLoop();
    EXPECT_TRUE(told.isEmpty()) << told.join(", ").toStdString();

    ASSERT_EQ(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=buds"),
                            QStringLiteral("sink_properties='device.bus=bluetooth device.description=Buds'")}),
              0);
    ASSERT_TRUE(waitFor([&] { return told.size() == 1; }));
    EXPECT_EQ(told, QStringList{QStringLiteral("Buds")});
}
