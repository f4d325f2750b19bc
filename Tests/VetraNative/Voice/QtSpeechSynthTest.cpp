// Qt's text to speech comes through the speech module: the engines it lists are the speech
// plugins installed here, and without the module a reply ends unsaid at once, with a log
// line that names what was missing.
#include "VetraNative/Voice/Speaker.h"

#include "VetraCore/Support/Env.h"

#include "Support/EventLoop.h"
#include "Support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace vetra;

TEST(QtSpeechSynth, TheEnginesListedAreTheSpeechPluginsInstalled) {
    // Qt's own plugin folder, read here without Qt TextToSpeech: one file a plugin, named after
    // the engine it serves.
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/texttospeech"));
    static const QRegularExpression plugin(QStringLiteral("^libqtexttospeech_(.+)\\.so$"));
    QStringList installed;
    for (const QString& file : folder.entryList(QDir::Files)) {
        const auto m = plugin.match(file);
        if (m.hasMatch()) installed << m.captured(1);
    }
    if (installed.isEmpty()) GTEST_SKIP() << "no Qt speech plugin is installed";
    QStringList listed = QtSpeechSynth::engines();
    installed.sort();
    listed.sort();
    EXPECT_EQ(listed.join(u','), installed.join(u','));
}

TEST(QtSpeechSynth, WithoutItsModuleEveryReplyEndsUnsaidAndTheLogSaysWhy) {
    test::ScopedEnv log("VETRA_LOG", QByteArray("1"));
    Env::resetForTesting();
    testing::internal::CaptureStderr();
    QtSpeechSynth synth(QStringLiteral("speech-unbuilt"));
    Speaker speaker(&synth);
    QElapsedTimer clock;
    clock.start();
    auto first = speaker.speak(QStringLiteral("The first reply."));
    EXPECT_TRUE(speaker.speaking());
    // Told by the queue as soon as the module is not found, well before the opening's limit.
    // One pass of posted events at a time: the pass that hands over the queue's report ends
    // with the speaker's own "settled" still posted, so the second reply is asked before
    // the first one's waiter has been woken.
    bool settled = false;
    while (clock.elapsed() < QtSpeechSynth::openLimitMs - 1000) {
        QCoreApplication::sendPostedEvents();
        if ((settled = !speaker.speaking())) break;
        QThread::msleep(1);
    }
    const qint64 firstMs = clock.elapsed();
    auto second = speaker.speak(QStringLiteral("The second reply."));
    const bool secondAtOnce = !speaker.speaking();
    test::turnTheLoop();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    Env::resetForTesting();

    ASSERT_TRUE(settled) << "the reply was still being said after " << firstMs << " ms";
    EXPECT_TRUE(first.isReady() && second.isReady()) << "a reply's wait did not end";
    EXPECT_TRUE(secondAtOnce) << "a synth without an engine ends each later reply at once";
    EXPECT_EQ(synth.engine(), QString());
    EXPECT_TRUE(synth.voices().isEmpty());
    const QString line = QStringLiteral("[vetra] speech: the speech module did not open ("
                                        "pindle-speech-unbuilt.so is in none of ");
    EXPECT_EQ(err.count(line), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("); replies are shown, not spoken\n"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("did not open within"))) << err.toStdString();
}
