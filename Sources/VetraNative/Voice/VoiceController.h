#pragma once

#include "VetraCore/Assistant/Assistant.h"
#include "VetraCore/Assistant/AssistantTools.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Voice/VoiceGrammar.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;

namespace vetra {

class BarHooks;
class Speaker;
class TileContext;
class VetraStore;
class VoiceInput;

// The spine of the spoken assistant: a hold (the talk key or the bar's microphone) becomes
// listening, the transcript becomes one run of the assistant, its tool calls become steps,
// peeks and moods on the notch, and the reply is shown and read aloud. Typed requests from
// the assistant tile run the same way. Main thread; observers hear `changed()` only when a
// value they read really changed.
class VoiceController : public QObject {
    Q_OBJECT
public:
    struct Step {
        QUuid id;
        QString word;
        QString detail;
        bool done = false;
        bool operator==(const Step&) const = default;
    };

    struct Deps {
        TileContext* ctx = nullptr;
        BarHooks* bar = nullptr;
        VetraStore* store = nullptr;
        std::shared_ptr<VoiceInput> listener;
        Speaker* speaker = nullptr;
        // The assistant's transport, credentials, user name and calendar; the controller adds
        // its registry, standing state and roast level.
        Assistant::Deps assistant;
        std::function<double()> now;                      // ms since 1970
        std::function<std::optional<QString>()> talkKey;  // the talk shortcut as the person reads it
        // The cards, the day's words and the apps the next recognition may hear.
        std::function<VoiceGrammar::Words()> words;
        // Told as each hold starts, before the listener is ready: what only listening needs is
        // gathered then rather than at start (the apps' names the grammar offers).
        std::function<void()> holdStarting;
        QString home;
        std::function<void(const QString& line)> log;
        // What the catalog's tools are registered for: the run's hosts, the machine and the
        // roast level; then each feature's own tools (the home's), after the catalog's.
        AssistantHosts hosts;
        std::shared_ptr<MachineHost> machine;
        std::shared_ptr<RoastStore> roast;
        QList<ToolRegistration> tools;
    };

    explicit VoiceController(Deps deps, QObject* parent = nullptr);
    ~VoiceController() override;

    // ---- observed ----
    const QString& heard() const { return heard_; }
    const QList<Step>& steps() const { return steps_; }
    const QString& reply() const { return reply_; }
    const QString& word() const { return word_; }
    bool boxShown() const { return boxShown_; }
    // The typed box is offered beside the glance once the voice has been used (on any run)
    // or when there is no microphone to talk to; a first start with one shows the glance alone.
    bool typingOffered() const { return voiceUsed_ || noMicrophone_; }
    // A microphone to listen with, as the sound server last said; true until it answered.
    bool hears() const { return !noMicrophone_; }
    // How many times whether there is a microphone was asked.
    int microphoneChecks() const { return microphoneChecks_; }
    // A sentence for under the box (why the hold could not listen), or empty.
    const QString& notice() const { return notice_; }
    // The question the box waits to have answered (a check-in's), or empty.
    const QString& question() const { return question_; }
    bool listening() const { return listening_; }
    bool busy() const { return busy_; }
    std::optional<Mood> mood() const { return mood_; }
    bool voiceOn() const { return voiceOn_; }

    // ---- the person ----
    // A hold begins; `byKey` when the talk key started it (the hint then names the key).
    void startHold(bool byKey = false);
    void stopHold();
    // The talk key: a press starts a hold and, pressed again while listening, ends it.
    void pressTalkKey();
    // Abandons any listening at once (the computer goes to sleep).
    void cancelListening();
    // The tile's typed request.
    void setHeard(const QString& text);
    void send();
    // The tile's Clear: the exchange goes, the box stays.
    void clear();
    // The app asks the user something the assistant keeps the answer of (a check-in's
    // question): the box shows it and wants the keys, and the next request is sent to the
    // model as the answer to it.
    void askUser(const QString& question);
    QCoro::Task<void> run(QString text);
    // Asks the listener, away from the main thread, whether there is a microphone; its answer
    // decides whether the typed box is offered before the voice is used.
    QCoro::Task<void> checkMicrophone();

    // ---- tools ----
    // The catalog's tools for the hosts it was built with, then the features' own.
    const ToolRegistry& registry() const { return registry_; }
    const AssistantHosts& hosts() const { return deps_.hosts; }
    // The listener the holds listen through; the setup window's listening test uses it too.
    const std::shared_ptr<VoiceInput>& listener() const { return deps_.listener; }
    Assistant& assistant() { return *assistant_; }
    // The phrases the spoken side knows, one example per offered tool.
    QStringList examples() const;

signals:
    void changed();
    // A hold could not listen for want of a microphone: the box is shown and wants the keys.
    void typeWanted();

private:
    QCoro::Task<void> beginListening(bool byKey);
    QCoro::Task<void> endHold();
    void typeInstead();
    void markVoiceUsed();
    void partial(const QString& text);
    void progress(const AssistantProgress& p);
    void setMood(std::optional<Mood> mood, std::optional<double> seconds);
    void speak(const QString& text);
    void registerTools();
    void peek(const QString& title, const QString& sub, double ms);
    template <class T> void set(T& field, const T& value);

    Deps deps_;
    ToolRegistry registry_;
    std::unique_ptr<Assistant> assistant_;
    QTimer* moodReset_ = nullptr;
    Subscription voiceOnWatch_;
    bool authorized_ = false;
    bool holdStarted_ = false;

    QString heard_;
    QList<Step> steps_;
    QString reply_;
    QString word_;
    bool boxShown_ = false;
    bool voiceUsed_ = false;
    bool noMicrophone_ = false;
    int microphoneChecks_ = 0;
    QString notice_;
    QString question_;
    bool listening_ = false;
    bool busy_ = false;
    std::optional<Mood> mood_;
    bool voiceOn_ = true;
};

} // namespace vetra
