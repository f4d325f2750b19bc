#include "VetraNative/Voice/VoiceController.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraNative/Voice/SpeechListener.h"
#include "VetraNative/Voice/Speaker.h"

#include <QPointer>
#include <QTimer>

namespace vetra {

namespace voicecontrollerdetail {
constexpr double peekMs = 60000;
constexpr double toastSeconds = 2.6;
const QString tileId = QStringLiteral("vetra");
} // namespace voicecontrollerdetail

using namespace voicecontrollerdetail;

VoiceController::VoiceController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), word_(VoiceWords::ready) {
    moodReset_ = new QTimer(this);
    moodReset_->setSingleShot(true);
    connect(moodReset_, &QTimer::timeout, this, [this] { set(mood_, std::optional<Mood>()); });
    if (deps_.store) {
        const auto stored = (*deps_.store)[QStringLiteral("voiceOn")];
        voiceOn_ = stored && stored->boolValue() ? *stored->boolValue() : true;
        const auto used = (*deps_.store)[QStringLiteral("voiceUsed")];
        voiceUsed_ = used && used->boolValue().value_or(false);
        // Setup's switch takes effect at once; a store write may come from any thread.
        QPointer<VoiceController> watcher(this);
        voiceOnWatch_ = deps_.store->onWrite([watcher](const JSONObject& patch) {
            const auto it = patch.constFind(QStringLiteral("voiceOn"));
            if (it == patch.cend()) return;
            const bool on = it->boolValue().value_or(true);
            QMetaObject::invokeMethod(
                watcher.data(), [watcher, on] {
                    if (watcher) watcher->set(watcher->voiceOn_, on);
                },
                Qt::QueuedConnection);
        });
    }

    Assistant::Deps a = deps_.assistant;
    a.registry = &registry_;
    QPointer<VoiceController> self(this);
    const auto now = deps_.now ? deps_.now : [] { return 0.0; };
    a.standing = [self, now]() -> QCoro::Task<StandingState> {
        const AssistantHosts hosts = self ? self->deps_.hosts : AssistantHosts{};
        return AssistantTools::standing(hosts, now());
    };
    VetraStore* store = deps_.store;
    a.roast = [store] { return RoastLevels::from(store ? (*store)[QStringLiteral("roastLevel")] : std::nullopt); };
    assistant_ = std::make_unique<Assistant>(std::move(a));
    assistant_->onProgress = [self](const AssistantProgress& p) {
        if (self) self->progress(p);
    };
    if (deps_.listener) {
        deps_.listener->onPartial = [self](const QString& text) {
            if (self) self->partial(text);
        };
        BarHooks* bar = deps_.bar;
        deps_.listener->onLevel = [bar](double level) {
            if (bar) bar->setMicLevel(level);
        };
    }
    registerTools();
}

VoiceController::~VoiceController() {
    if (deps_.listener) {
        deps_.listener->onPartial = nullptr;
        deps_.listener->onLevel = nullptr;
    }
}

template <class T> void VoiceController::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

void VoiceController::peek(const QString& title, const QString& sub, double ms) {
    if (deps_.ctx) deps_.ctx->peek(title, sub, ms);
}

// ---- hold to talk ----

void VoiceController::startHold(bool byKey) {
    if (listening_ || holdStarted_) return;
    holdStarted_ = true;
    if (deps_.speaker && deps_.speaker->speaking()) deps_.speaker->stop();
    // The talk key brings the assistant's card into view from whatever screen the panel shows
    // (the agents, the bots, a session's page): what is said or typed next lands in its box.
    // The bar's microphone, on the screen the user looks at, leaves the screen as it is.
    if (deps_.ctx) deps_.ctx->selectTab(tileId, !byKey, true, true);
    if (deps_.holdStarting) deps_.holdStarting();
    beginListening(byKey);
}

QCoro::Task<void> VoiceController::beginListening(bool byKey) {
    QPointer<VoiceController> self(this);
    if (!deps_.listener) {
        holdStarted_ = false;
        typeInstead();
        co_return;
    }
    if (!authorized_) {
        const std::optional<QString> why = co_await deps_.listener->authorize();
        if (!self) co_return;
        if (why) {
            holdStarted_ = false;
            const bool noMicrophone = why->startsWith(QLatin1String("microphone"));
            if (deps_.ctx)
                deps_.ctx->toast(noMicrophone ? VoiceWords::micMissing(deps_.ctx->soundServer()) : *why, toastSeconds);
            if (noMicrophone) typeInstead();
            co_return;
        }
        authorized_ = true;
    }
    if (!holdStarted_) co_return;
    if (deps_.words) {
        VoiceGrammar::Words words = deps_.words();
        words.tools = registry_.names();
        deps_.listener->setWords(words);
    }
    if (const auto why = deps_.listener->start(VoicePick::hint)) {
        holdStarted_ = false;
        if (deps_.ctx) deps_.ctx->toast(*why, toastSeconds);
        co_return;
    }
    set(listening_, true);
    set(boxShown_, true);
    markVoiceUsed();
    set(notice_, QString());
    set(heard_, QString());
    set(word_, VoiceWords::listening);
    setMood(Mood::thinking, std::nullopt);
    if (deps_.bar) deps_.bar->setMicLive(true);
    peek(VoiceWords::listening, VoiceWords::holdHint(byKey && deps_.talkKey ? deps_.talkKey() : std::nullopt), peekMs);
}

void VoiceController::partial(const QString& text) {
    if (!listening_) return;
    set(heard_, text);
    peek(text.size() <= 60 ? text : QStringLiteral("…") + text.right(59), VoiceWords::listening, peekMs);
}

void VoiceController::pressTalkKey() {
    if (listening_) stopHold();
    else startHold(true);
}

void VoiceController::stopHold() {
    const bool was = holdStarted_;
    holdStarted_ = false;
    if (!was || !listening_) return;
    endHold();
}

QCoro::Task<void> VoiceController::endHold() {
    QPointer<VoiceController> self(this);
    QString text;
    if (deps_.listener->live()) {
        text = co_await deps_.listener->stop();
        if (!self) co_return;
    } else {
        text = deps_.listener->transcript();
    }
    text = jsTrimmed(text);
    set(listening_, false);
    if (deps_.bar) {
        deps_.bar->setMicLive(false);
        deps_.bar->setMicLevel(0);
    }
    set(word_, VoiceWords::ready);
    setMood(std::nullopt, std::nullopt);
    // An empty transcript runs nothing.
    if (!text.isEmpty()) {
        set(heard_, text);
        co_await run(text);
        co_return;
    }
    if (deps_.ctx) {
        deps_.ctx->toast(VoiceWords::notCaught, toastSeconds);
        if (!deps_.ctx->panelOpen()) peek(VoiceWords::notCaught, QString(), 1200);
    }
}

void VoiceController::cancelListening() {
    holdStarted_ = false;
    if (deps_.listener) deps_.listener->cancel();
    set(listening_, false);
    if (deps_.bar) deps_.bar->setMicLive(false);
}

// ---- requests ----

void VoiceController::setHeard(const QString& text) { set(heard_, text); }

void VoiceController::send() {
    const QString text = jsTrimmed(heard_);
    if (text.isEmpty()) return;
    run(text);
}

void VoiceController::markVoiceUsed() {
    if (voiceUsed_) return;
    set(voiceUsed_, true);
    if (deps_.store) deps_.store->write({{QStringLiteral("voiceUsed"), JSONValue(true)}});
}

QCoro::Task<void> VoiceController::checkMicrophone() {
    ++microphoneChecks_;
    if (!deps_.listener) {
        set(noMicrophone_, true);
        co_return;
    }
    QPointer<VoiceController> self(this);
    const std::shared_ptr<VoiceInput> listener = deps_.listener;
    const bool there = co_await listener->microphone();
    if (!self) co_return;
    set(noMicrophone_, !there);
}

void VoiceController::typeInstead() {
    // The talk key asks for a new request: the box starts empty, not with the last one's words.
    if (!busy_) set(heard_, QString());
    set(boxShown_, true);
    set(noMicrophone_, true);
    set(notice_, VoiceWords::typeInstead);
    emit typeWanted();
}

void VoiceController::askUser(const QString& question) {
    if (busy_) return;
    set(notice_, QString());
    set(heard_, QString());
    set(steps_, QList<Step>());
    set(reply_, QString());
    set(word_, VoiceWords::ready);
    set(question_, jsTrimmed(question));
    set(boxShown_, true);
    emit typeWanted();
}

void VoiceController::clear() {
    set(question_, QString());
    set(notice_, QString());
    set(heard_, QString());
    set(steps_, QList<Step>());
    set(reply_, QString());
    set(word_, VoiceWords::ready);
}

QCoro::Task<void> VoiceController::run(QString text) {
    if (busy_) co_return;
    QPointer<VoiceController> self(this);
    set(busy_, true);
    if (deps_.ctx) deps_.ctx->selectTab(tileId, true, true, true);
    set(boxShown_, true);
    set(notice_, QString());
    set(heard_, text);
    set(steps_, QList<Step>());
    set(reply_, QString());
    // An answer to the app's question goes to the model with the question it answers.
    const QString request = question_.isEmpty()
                                ? text
                                : QStringLiteral("My answer to the check-in question \"") + question_ +
                                      QStringLiteral("\": ") + text;
    set(question_, QString());
    setMood(Mood::thinking, std::nullopt);
    set(word_, VoiceWords::thinking);
    peek(text, VoiceWords::working, peekMs);
    const AssistantReply reply = co_await assistant_->run(request);
    if (!self) co_return;
    QList<Step> done = steps_;
    for (Step& step : done) step.done = true;
    set(steps_, done);
    set(reply_, reply.speech);
    set(word_, VoiceWords::ready);
    setMood(reply.ok ? Mood::celebrate : Mood::thinking, 1.6);
    peek(reply.speech, VoiceWords::doneSub(reply), 4000);
    if (reply.error) {
        if (deps_.log) deps_.log(QStringLiteral("voice: ") + *reply.error);
        else VLOG(QStringLiteral("voice: ") + *reply.error);
    }
    set(busy_, false);
    speak(reply.speech);
}

void VoiceController::progress(const AssistantProgress& p) {
    const auto [word, detail] = VoiceWords::step(p.tool, p.args, p.label);
    QList<Step> next = steps_;
    next.append(Step{QUuid::createUuid(), word, detail, false});
    set(steps_, next);
    setMood(Mood::working, std::nullopt);
    peek(word, detail.isEmpty() ? VoiceWords::oneMoment : detail.left(40), peekMs);
}

void VoiceController::setMood(std::optional<Mood> mood, std::optional<double> seconds) {
    moodReset_->stop();
    set(mood_, mood);
    if (mood && deps_.ctx) deps_.ctx->flash(*mood, seconds ? *seconds * 1000 : 1800);
    if (seconds) moodReset_->start(int(*seconds * 1000));
}

void VoiceController::speak(const QString& text) {
    if (!voiceOn_ || !deps_.speaker) return;
    QString spaced = text;
    while (!spaced.isEmpty() && (spaced.front() == u' ' || spaced.front() == u'\t')) spaced.remove(0, 1);
    while (!spaced.isEmpty() && (spaced.back() == u' ' || spaced.back() == u'\t')) spaced.chop(1);
    if (spaced.isEmpty()) return;
    setMood(Mood::happy, std::nullopt);
    QPointer<VoiceController> self(this);
    Speaker* speaker = deps_.speaker;
    [](QPointer<VoiceController> self, Speaker* speaker, QString text) -> QCoro::Task<void> {
        co_await speaker->speak(text);
        if (self) self->setMood(std::nullopt, std::nullopt);
    }(self, speaker, text);
}

// ---- tools ----

void VoiceController::registerTools() {
    AssistantTools::Install in;
    in.hosts = deps_.hosts;
    in.machine = deps_.machine;
    in.roast = deps_.roast;
    in.home = deps_.home;
    in.now = deps_.now;
    AssistantTools::registerAll(registry_, in);
    registry_.registerTools(deps_.tools);
}

QStringList VoiceController::examples() const { return VoiceGrammar::examples(registry_.names()); }

} // namespace vetra
