#include "VetraNative/Voice/VoiceSetup.h"

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/SpeechRecognizer.h"
#include "VetraNative/Voice/VoiceController.h"

#include <QCoroTimer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vetra::VoiceSetup {

namespace {

// The listener is held for the whole test: the run may end while it listens.
// Lets go of the Stop connection with the test, however it ends.
struct StopConnection {
    QMetaObject::Connection connection;
    ~StopConnection() { QObject::disconnect(connection); }
};

QCoro::Task<Setup::ListenTest> listenThrough(std::shared_ptr<VoiceInput> listening, qint64 ms, StopHook onStop) {
    const double at = Clock::now();
    if (!listening) co_return Setup::ListenTest{false, QStringLiteral("Voice is not running."), at};
    if (listening->live()) co_return Setup::ListenTest{false, QStringLiteral("Pindle is listening already."), at};
    const std::optional<QString> denied = co_await listening->authorize();
    if (denied) co_return Setup::ListenTest{false, *denied, at};
    const std::optional<QString> refused = listening->start(QStringLiteral("en-US"));
    if (refused) co_return Setup::ListenTest{false, *refused, at};
    QTimer timer;
    timer.setSingleShot(true);
    // The row's Stop ends the wait on the next turn.
    StopConnection stop;
    if (onStop) stop.connection = onStop([&timer] { timer.start(0); });
    timer.start(int(std::clamp<qint64>(ms, 500, 30000)));
    co_await qCoro(&timer).waitForTimeout();
    const QString said = co_await listening->stop();
    const QString heard = said.trimmed();
    if (heard.isEmpty())
        co_return Setup::ListenTest{false, QStringLiteral("Nothing was heard. Check the microphone and try again."), at};
    co_return Setup::ListenTest{true, QStringLiteral("Heard \u201C") + heard + QStringLiteral("\u201D."), at};
}

} // namespace

std::optional<QString> recogniser(const VoiceController* voice) {
    if (!voice) return std::nullopt;
    const auto installed = PocketSphinxRecognizer::Model::installed();
    if (!installed.present()) return std::nullopt;
    return installed.acoustic;
}

std::optional<QCoro::Task<Setup::ListenTest>> listen(const VoiceController* voice, qint64 ms, StopHook onStop) {
    if (!voice) return std::nullopt;
    return listenThrough(voice->listener(), ms, std::move(onStop));
}

} // namespace vetra::VoiceSetup
