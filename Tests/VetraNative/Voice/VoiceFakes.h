#pragma once

// Stand-ins for the voice controller's listener, speech engine and messages transport.
#include "VetraCore/Assistant/Assistant.h"
#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/Speaker.h"
#include "VetraNative/Voice/VoiceController.h"

#include "Support/TempDir.h"

#include <QCoroTask>
#include <QTimer>
#include <QCoroTimer>

namespace vetra::test {

class ControllerInput : public QObject, public VoiceInput {
    Q_OBJECT
public:
    std::optional<QString> refuse;
    std::optional<QString> startFails;
    QString finalText;
    bool live_ = false;
    int authorizations = 0;
    int cancels = 0;
    QString transcript_;
    std::optional<VoiceGrammar::Words> words;
    bool holdStop = false;      // stop() waits until release()
    bool holdAuthorize = false; // authorize() waits until release()
    bool hasMicrophone = true;  // what microphone() answers
    int microphoneChecks = 0;

    QCoro::Task<std::optional<QString>> authorize() override {
        ++authorizations;
        if (holdAuthorize) co_await nextSignal(this, &ControllerInput::released);
        co_return std::optional<QString>(refuse);
    }
    QCoro::Task<bool> microphone() override {
        ++microphoneChecks;
        co_return bool(hasMicrophone);
    }
    std::optional<QString> start(const QString&) override {
        if (startFails) return startFails;
        live_ = true;
        transcript_.clear();
        return std::nullopt;
    }
    QCoro::Task<QString> stop() override {
        if (holdStop) co_await nextSignal(this, &ControllerInput::released);
        live_ = false;
        co_return QString(finalText);
    }
    void cancel() override {
        ++cancels;
        live_ = false;
        emit released();
    }
    bool live() const override { return live_; }
    QString transcript() const override { return transcript_; }
    void setWords(const VoiceGrammar::Words& w) override { words = w; }
    void release() { emit released(); }
    void say(const QString& text) {
        transcript_ = text;
        if (onPartial) onPartial(text);
    }
signals:
    void released();
};

class ControllerSynth : public SpeechSynth {
public:
    QStringList said;
    int stops = 0;
    QList<VoicePick::Voice> voices() override { return {{"rishi", "Rishi", "en-IN", true}, {"k", "Kate", "en-GB", true}}; }
    std::optional<VoicePick::Voice> lastVoice;
    void say(const QString& text, const std::optional<VoicePick::Voice>& voice) override {
        said.append(text);
        lastVoice = voice;
    }
    void stop() override {
        ++stops;
        emit ended();
    }
    void finish() { emit ended(); }
};

class ControllerTransport : public QObject, public AssistantTransport {
    Q_OBJECT
public:
    bool hold = false; // each answer waits for a release()
    int releases = 0;
    void release() {
        ++releases;
        emit released();
    }
    QList<QByteArray> answers;
    int posts = 0;
    int answered = 0; // posts whose answer went back
    QCoro::Task<Answer> post(QString, QMap<QString, QString>, QByteArray) override {
        ++posts;
        // An answer comes later, as one from the network does.
        QTimer later;
        later.setSingleShot(true);
        later.start(1);
        co_await later;
        if (hold) {
            while (releases == 0) co_await nextSignal(this, &ControllerTransport::released);
            --releases;
        }
        ++answered;
        co_return Answer{200, answers.isEmpty() ? QByteArray() : answers.takeFirst()};
    }
signals:
    void released();
};

// What a voice controller under test is made of: a store, a tile context and bar of its own,
// the fake listener, engine and transport, and a key in the vault.
struct VoiceParts {
    TempDir dir;
    VetraStore store{dir.path()};
    TileContext ctx{false};
    BarHooks bar;
    std::shared_ptr<ControllerInput> input = std::make_shared<ControllerInput>();
    ControllerSynth synth;
    Speaker speaker{&synth};
    std::shared_ptr<ControllerTransport> transport = std::make_shared<ControllerTransport>();

    VoiceController::Deps deps(double now) {
        VoiceController::Deps d;
        d.ctx = &ctx;
        d.bar = &bar;
        d.store = &store;
        d.listener = input;
        d.speaker = &speaker;
        d.assistant.transport = transport;
        d.assistant.credential = [](const QString& name) -> std::optional<QString> {
            if (name == "ANTHROPIC_API_KEY") return QString("sk-x");
            return std::nullopt;
        };
        d.assistant.calendar = [] { return LocalCal(QByteArray("UTC")); };
        d.now = [now] { return now; };
        return d;
    }
    // A model's answer in words.
    static QByteArray words(const char* text) {
        return *JSONValue::object({{"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})})},
                                   {"stop_reason", "end_turn"}})
                    .write();
    }
};

} // namespace vetra::test
