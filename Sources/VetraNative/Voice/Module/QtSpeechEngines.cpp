// Qt's text to speech behind the speech module's interface (Voice/SpeechModule.h).
#include "VetraNative/Support/OnUseModule.h"
#include "VetraNative/Voice/SpeechModule.h"

#include <QTextToSpeech>
#include <QVoice>

#include <memory>

namespace vetra {

namespace {

class QtSpeechEngine final : public SpeechEngine {
public:
    QtSpeechEngine(std::unique_ptr<QTextToSpeech> tts, const SpeechSetup& setup)
        : tts_(std::move(tts)), ended_(setup.ended) {
        tts_->setRate(setup.rate);
        tts_->setPitch(setup.pitch);
        // Connected with the engine as context: its reports stop with it.
        QTextToSpeech* engine = tts_.get();
        QObject::connect(engine, &QTextToSpeech::stateChanged, engine, [this](QTextToSpeech::State state) {
            // A Ready may come before the engine starts on the text (the end of the one it cut
            // off); the text's own end is the Ready after its Speaking.
            if (state == QTextToSpeech::Speaking) sawSpeaking_ = true;
            if (!pending_) return;
            if ((state == QTextToSpeech::Ready && sawSpeaking_) || state == QTextToSpeech::Error) {
                pending_ = false;
                if (ended_) ended_();
            }
        });
        name_ = tts_->engine();
        voices_ = voicesIn(setup.language);
    }
    // An engine that reports as it goes down reports to nothing.
    ~QtSpeechEngine() override {
        QObject::disconnect(tts_.get(), nullptr, nullptr, nullptr);
        tts_.reset();
    }

    QString name() const override { return name_; }
    QList<VoicePick::Voice> voices() const override { return voices_; }

    void say(const QString& text, const std::optional<VoicePick::Voice>& voice) override {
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
        pending_ = true;
        tts_->say(text);
    }

    void stop() override {
        pending_ = false;
        tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
    }

private:
    // Each locale's voices are read by switching to it, so only the language's are visited:
    // speech-dispatcher lists thousands over all its languages.
    QList<VoicePick::Voice> voicesIn(QLocale::Language language) {
        QList<VoicePick::Voice> out;
        const QLocale keep = tts_->locale();
        for (const QLocale& locale : tts_->availableLocales()) {
            if (locale.language() != language) continue;
            tts_->setLocale(locale);
            for (const QVoice& v : tts_->availableVoices())
                out.append({v.name() + u'|' + locale.name(), v.name(), locale.name(), true});
        }
        tts_->setLocale(keep);
        return out;
    }

    std::unique_ptr<QTextToSpeech> tts_;
    std::function<void()> ended_;
    QString name_;
    QList<VoicePick::Voice> voices_;
    bool pending_ = false; // a text handed over and not yet told ended
    bool sawSpeaking_ = false;
};

class QtSpeechEngines final : public SpeechEngines {
public:
    QStringList names() override { return QTextToSpeech::availableEngines(); }

    SpeechEngine* open(const SpeechSetup& setup) override {
        const QStringList listed = QTextToSpeech::availableEngines();
        for (const QString& name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
            if (!listed.contains(name)) continue;
            if (auto tts = opened(std::make_unique<QTextToSpeech>(name), setup))
                return new QtSpeechEngine(std::move(tts), setup);
        }
        if (auto tts = opened(std::make_unique<QTextToSpeech>(), setup))
            return new QtSpeechEngine(std::move(tts), setup);
        return nullptr;
    }

private:
    static std::unique_ptr<QTextToSpeech> opened(std::unique_ptr<QTextToSpeech> tts,
                                                 const SpeechSetup& setup) {
        if (tts->state() != QTextToSpeech::Error) return tts;
        if (setup.log) {
            const QString name = tts->engine().isEmpty() ? QStringLiteral("Qt's default") : tts->engine();
            setup.log(QStringLiteral("speech: the engine %1 did not open: %2").arg(name, tts->errorString()));
        }
        return nullptr;
    }
};

} // namespace

} // namespace vetra

VETRA_MODULE_ENTRY vetra::SpeechEngines* vetra_speech_engines() {
    static vetra::QtSpeechEngines engines;
    return &engines;
}
