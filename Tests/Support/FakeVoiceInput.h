#pragma once

#include "VetraNative/Voice/SpeechListener.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

#include <optional>

namespace vetra::test {

// The assistant's listener without a microphone: it hears `said`, counts the recognitions it
// starts, and answers its microphone check with `refuse` after `checkMs` (at once for none).
class FakeVoiceInput : public VoiceInput {
public:
    int checkMs = 0;
    std::optional<QString> refuse;
    QString said;
    int starts = 0;
    bool live_ = false;

    QCoro::Task<std::optional<QString>> authorize() override {
        if (checkMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(checkMs);
            co_await qCoro(&timer).waitForTimeout();
        }
        co_return refuse;
    }
    // No microphone is what a microphone refusal says.
    QCoro::Task<bool> microphone() override { co_return !(refuse && refuse->startsWith(QLatin1String("microphone"))); }
    std::optional<QString> start(const QString&) override {
        ++starts;
        live_ = true;
        return std::nullopt;
    }
    QCoro::Task<QString> stop() override {
        live_ = false;
        co_return QString(said);
    }
    void cancel() override { live_ = false; }
    bool live() const override { return live_; }
    QString transcript() const override { return said; }
    void setWords(const VoiceGrammar::Words&) override {}
};

} // namespace vetra::test
