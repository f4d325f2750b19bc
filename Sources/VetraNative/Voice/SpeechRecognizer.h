#pragma once

#include "VetraCore/Voice/VoiceGrammar.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vetra {

// Turns 16 kHz mono speech into text, one utterance at a time. Every call but `make` comes on
// the listener's own worker thread, so an engine may block there as long as it needs.
class SpeechRecognizer {
public:
    static constexpr int rate = 16000;

    virtual ~SpeechRecognizer() = default;
    // Nothing when it can listen, else the sentence why not (its model is missing). May load
    // the model, which takes a while and holds its memory until the recogniser goes.
    virtual std::optional<QString> unavailable() = 0;
    // The same answer from what is on disk alone, loading no model: the first utterance loads
    // it while its audio waits.
    virtual std::optional<QString> missing() { return unavailable(); }
    // The phrases to listen for; an engine that takes anything may ignore them.
    virtual void setWords(const VoiceGrammar::Words& words) = 0;
    virtual void begin() = 0;
    virtual void feed(const std::int16_t* samples, int count) = 0;
    // The best guess so far of the utterance under way.
    virtual QString partial() = 0;
    // Ends the utterance; its text, "" when nothing was made out.
    virtual QString finish() = 0;
};

// pocketsphinx with its US English model in command mode: a JSGF grammar built from the
// offered phrases, and the open language model for an utterance the grammar cannot take.
class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    struct Model {
        QString acoustic;   // the folder of the acoustic model
        QString dictionary; // the pronouncing dictionary
        QString language;   // the open language model
        static Model installed();
        // Its files are there.
        bool present() const;
    };

    // The recogniser's library, opened when the listener first gets ready, not at start.
    static constexpr const char* installedLibrary = "libpocketsphinx.so.3";

    // `library` names another library to open; tests name one that is not there.
    explicit PocketSphinxRecognizer(Model model = Model::installed(), QByteArray library = installedLibrary);
    ~PocketSphinxRecognizer() override;

    std::optional<QString> unavailable() override;
    std::optional<QString> missing() override;
    void setWords(const VoiceGrammar::Words& words) override;
    void begin() override;
    void feed(const std::int16_t* samples, int count) override;
    QString partial() override;
    QString finish() override;

    // The grammar in force, for tests and the log.
    QString grammar() const { return grammar_; }
    // Its model is in memory.
    bool loaded() const;

private:
    bool ready();
    QString fallback();

    struct Decoder;
    std::unique_ptr<Decoder> d_;
    Model model_;
    QByteArray library_;
    std::optional<VoiceGrammar::Words> wanted_;
    QString grammar_;
};

} // namespace vetra
