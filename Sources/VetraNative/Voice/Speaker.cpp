#include "VetraNative/Voice/Speaker.h"

#include "VetraCore/Support/JSRegex.h"

#include <QCoroSignal>
#include <QLocale>
#include <QTextToSpeech>
#include <QTimer>
#include <QVoice>

namespace vetra {

QtSpeechSynth::QtSpeechSynth(QObject* parent) : SpeechSynth(parent) {}

void QtSpeechSynth::ensure() {
    if (tts_) return;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString& name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!engines.contains(name)) continue;
        auto* tts = new QTextToSpeech(name, this);
        if (tts->state() != QTextToSpeech::Error) {
            tts_ = tts;
            break;
        }
        delete tts;
    }
    if (!tts_) tts_ = new QTextToSpeech(this);
    tts_->setRate(VoicePick::rate - 1);
    tts_->setPitch(VoicePick::pitch - 1);
    connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) sawSpeaking_ = true;
        if (!active_) return;
        if ((state == QTextToSpeech::Ready && sawSpeaking_) || state == QTextToSpeech::Error) {
            active_ = false;
            emit ended();
        }
    });
}

QStringList QtSpeechSynth::engines() { return QTextToSpeech::availableEngines(); }

QString QtSpeechSynth::engine() const { return tts_ ? tts_->engine() : QString(); }

QList<VoicePick::Voice> QtSpeechSynth::voices() {
    ensure();
    QList<VoicePick::Voice> out;
    const QLocale keep = tts_->locale();
    for (const QLocale& locale : tts_->availableLocales()) {
        if (locale.language() != QLocale::English) continue;
        tts_->setLocale(locale);
        for (const QVoice& v : tts_->availableVoices())
            out.append({v.name() + u'|' + locale.name(), v.name(), locale.name(), true});
    }
    tts_->setLocale(keep);
    return out;
}

void QtSpeechSynth::say(const QString& text, const std::optional<VoicePick::Voice>& voice) {
    ensure();
    if (voice) {
        const QLocale locale(voice->lang);
        if (tts_->locale() != locale) tts_->setLocale(locale);
        for (const QVoice& v : tts_->availableVoices())
            if (v.name() == voice->name) {
                tts_->setVoice(v);
                break;
            }
    }
    sawSpeaking_ = false;
    active_ = true;
    tts_->say(text);
}

void QtSpeechSynth::stop() {
    if (!tts_) return;
    const bool was = active_;
    active_ = false;
    tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
    if (was) emit ended();
}

Speaker::Speaker(SpeechSynth* synth, QObject* parent) : QObject(parent), synth_(synth) {
    watchdog_ = new QTimer(this);
    watchdog_->setSingleShot(true);
    connect(watchdog_, &QTimer::timeout, this, [this] {
        if (synth_) synth_->stop();
        settle();
    });
    if (synth_) connect(synth_, &SpeechSynth::ended, this, &Speaker::settle);
}

QCoro::Task<void> Speaker::speak(QString text) {
    stop();
    const QString trimmed = jsTrimmed(text);
    if (trimmed.isEmpty() || !synth_) co_return;
    const std::optional<VoicePick::Voice> voice = VoicePick::pick(synth_->voices(), VoicePick::hint);
    const quint64 mine = ++utterance_;
    speaking_ = true;
    // An engine that never reports an end must not leave the caller waiting for ever.
    watchdog_->start(int(5000 + 120 * trimmed.size()));
    synth_->say(trimmed, voice);
    while (settledUtterance_ < mine) co_await qCoro(this, &Speaker::settled);
}

void Speaker::stop() {
    if (!speaking_) return;
    if (synth_) synth_->stop();
    settle();
}

void Speaker::settle() {
    watchdog_->stop();
    if (settledUtterance_ == utterance_) return;
    settledUtterance_ = utterance_;
    speaking_ = false;
    emit settled();
}

} // namespace vetra
