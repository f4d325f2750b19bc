#include "VetraNative/Support/SaveWatch.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/FirstFrame.h"

#include <QPointer>
#include <QTimer>

namespace vetra {

SaveWatch::SaveWatch(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    timer_ = new QTimer(this);
    timer_->setInterval(deps_.retryMs);
    connect(timer_, &QTimer::timeout, this, [this] { retry(); });
}

SaveWatch::~SaveWatch() = default;

SaveWatch::Deps SaveWatch::forPanel(TileContext& ctx) {
    Deps d;
    d.tell = [ctx = QPointer<TileContext>(&ctx)](const QString& title, const QString& sentence) {
        if (!ctx) return;
        if (ctx->panelOpen()) ctx->toast(sentence, 8);
        else ctx->peek(title, sentence, 8000);
    };
    return d;
}

QString SaveWatch::failedSentence(const QString& what, int error) {
    return QStringLiteral("Pindle could not save %1: %2. It will try again.").arg(what, qt_error_string(error));
}

QString SaveWatch::keptAsideSentence(const QString& path) {
    return QStringLiteral("Your settings file could not be read, so Pindle started with fresh settings. "
                          "The old file is kept as %1.")
        .arg(path);
}

void SaveWatch::failed(const QString& what, int error, std::function<bool()> again) {
    const bool known = again_.contains(what);
    again_.insert(what, std::move(again));
    if (!timer_->isActive()) timer_->start();
    if (known) return;
    VLOG(QStringLiteral("save: could not save %1: %2; trying again every %3 s")
             .arg(what, qt_error_string(error))
             .arg(deps_.retryMs / 1000));
    if (deps_.tell) deps_.tell(QStringLiteral("Not saved"), failedSentence(what, error));
}

void SaveWatch::saved(const QString& what) {
    if (!again_.remove(what)) return;
    VLOG(QStringLiteral("save: %1 saved again").arg(what));
    if (again_.isEmpty()) timer_->stop();
}

void SaveWatch::retry() {
    // A copy: a save that goes in takes itself out of the map.
    const auto pending = again_;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (it.value() && it.value()()) saved(it.key());
}

void SaveWatch::watch(VetraStore& store) {
    VetraStore* watched = &store;
    QPointer<SaveWatch> self(this);
    const auto problem = [self, watched](int error) {
        if (!self) return;
        if (error == 0) self->saved(settingsWords());
        else self->failed(settingsWords(), error, [watched] { return watched->saveAgain(); });
    };
    // A save on another thread is told here on the main one.
    const QPointer<QObject> receiver(this);
    storeProblems_ = store.onSaveProblem([receiver, problem](int error) {
        SerialQueue::onMain(receiver, [problem, error] { problem(error); });
    });
    if (const int error = store.saveProblem()) problem(error);
    // A damaged file is kept aside by the start's first save, before anything can show a line:
    // it is said once the pill is there.
    if (const auto kept = store.keptAside()) {
        VLOG(QStringLiteral("save: the damaged settings file is kept as ") + *kept);
        const QString sentence = keptAsideSentence(*kept);
        FirstFrame::after(this, [self, sentence] {
            if (self && self->deps_.tell) self->deps_.tell(QStringLiteral("Settings started afresh"), sentence);
        });
    }
}

} // namespace vetra
