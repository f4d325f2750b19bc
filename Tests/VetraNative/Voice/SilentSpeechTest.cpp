// A speech daemon that takes the connection and never answers: the reply is shown in the
// assistant's tile and not spoken, the main thread keeps turning all the while, the log says
// why, and the program still ends at once.
#include "VetraNative/Voice/Speaker.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Voice/Views/VetraTile.h"

#include "VetraCore/Support/ChildProcess.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VoiceFakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vetra;
using test::waitFor;

namespace {

// The daemon's socket where speech-dispatcher's client looks for it in the runtime folder,
// taking every connection and saying nothing.
struct SilentDaemon {
    QLocalServer server;
    QList<QLocalSocket*> taken;

    explicit SilentDaemon(const QString& runtime) {
        QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher"));
        server.listen(runtime + QStringLiteral("/speech-dispatcher/speechd.sock"));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) taken.append(s);
        });
    }
};

// The main thread's pulse: the longest it went without a tick of a 20 ms timer.
struct MainPulse {
    QTimer timer;
    QElapsedTimer since;
    qint64 longestGap = 0;
    int ticks = 0;
    MainPulse() {
        since.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, since.restart());
            ++ticks;
        });
        timer.start();
    }
};

QString replyShown(const QWidget& frame) {
    for (const QWidget* w : frame.findChildren<QWidget*>())
        if (w->objectName() == QLatin1String("vetra-swap:reply")) return w->accessibleName();
    return {};
}

} // namespace

TEST(SilentSpeechDaemon, TheReplyIsShownNotSpokenAndTheMainThreadKeepsTurning) {
    if (qEnvironmentVariable("VETRA_TEST_SILENT_SPEECHD") != QLatin1String("1")) {
        // The speech queue lives as long as its process and this daemon holds it: run this in a
        // child of its own, over a runtime folder of its own, which must also end at once
        // afterwards.
        test::TempDir runtime;
        QMap<QString, QString> env;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys()) env.insert(key, system.value(key));
        env.insert(QStringLiteral("VETRA_TEST_SILENT_SPEECHD"), QStringLiteral("1"));
        env.insert(QStringLiteral("VETRA_LOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("SPEECHD_ADDRESS"));
        const auto r = ChildProcess::run(QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--gtest_filter=SilentSpeechDaemon.*")}, env, std::nullopt, 60);
        const QString all = r.out + r.err;
        if (all.contains(QLatin1String("[  SKIPPED ]"))) GTEST_SKIP() << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("[  PASSED  ] 1 test"))) << all.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("[vetra] speech: the speech engine did not open within 5 s")))
            << r.err.toStdString();
        return;
    }
    if (!QtSpeechSynth::engines().contains(QStringLiteral("speechd")))
        GTEST_SKIP() << "Qt's speech-dispatcher plugin is not installed";
    SilentDaemon daemon(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    ASSERT_TRUE(daemon.server.isListening());

    test::VoiceParts parts;
    parts.store.write({{"voiceOn", true}});
    QtSpeechSynth synth;
    Speaker speaker(&synth);
    VoiceController::Deps d = parts.deps(1.7e12);
    d.speaker = &speaker;
    VoiceController voice(std::move(d));
    VetraTile tile(voice, parts.bar, {});
    TileFrame frame(tile, parts.ctx, 330, nullptr);
    frame.resize(232, 330);
    frame.show();

    MainPulse pulse;
    parts.transport->answers.append(test::VoiceParts::words("It is quiet today."));
    voice.setHeard(QStringLiteral("how is the day"));
    voice.send();
    ASSERT_TRUE(waitFor([&] { return replyShown(frame) == QLatin1String("It is quiet today."); }, 10000));
    ASSERT_TRUE(waitFor([&] { return speaker.speaking(); }, 2000)) << "the reply was handed to the speaker";
    ASSERT_TRUE(waitFor([&] { return !daemon.taken.isEmpty(); }, 5000)) << "the engine reached the daemon";
    // The engine waits on the daemon for good; the speech gives up at its limit, silent.
    ASSERT_TRUE(waitFor([&] { return !speaker.speaking(); }, QtSpeechSynth::openLimitMs + 8000));
    EXPECT_LT(pulse.longestGap, 1000) << "the main thread stopped for that long";
    EXPECT_GT(pulse.ticks, QtSpeechSynth::openLimitMs / 20 / 4);
    EXPECT_EQ(voice.reply(), QStringLiteral("It is quiet today."));

    // The next reply, while the daemon still holds the engine, is shown at once and not spoken.
    parts.transport->answers.append(test::VoiceParts::words("Still quiet."));
    voice.setHeard(QStringLiteral("and now"));
    voice.send();
    ASSERT_TRUE(waitFor([&] { return replyShown(frame) == QLatin1String("Still quiet."); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !speaker.speaking(); }, 2000));
    EXPECT_LT(pulse.longestGap, 1000);
}
