#include "VetraNative/Platform/LocationSource.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/OnUseModule.h"

#include <QPointer>
#include <QTimer>

namespace vetra {

// One request on the asking thread: its deadline and the answer given once.
struct GeoClueLocation::Ask : QObject {
    std::function<void(std::optional<GeoFix>)> done;
    QTimer deadline;

    void answer(std::optional<GeoFix> fix) {
        if (!done) return;
        auto call = std::move(done);
        done = nullptr;
        deadline.stop();
        deleteLater();
        call(fix);
    }
};

GeoClueLocation::GeoClueLocation(int deadlineMs, QObject* parent, const char* module)
    : QObject(parent), deadlineMs_(deadlineMs), module_(module),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.location"))) {}

// The finder and its open sources belong to the queue's thread, so they go there; the blocks
// queued before (which reach the finder) have run by then.
GeoClueLocation::~GeoClueLocation() {
    queue_->sync([this] { finder_.reset(); });
}

// The module opens here, off the main thread: Qt Positioning and what it pulls in load with the
// first request, and a missing module is tried and told once.
PositionFinder* GeoClueLocation::finder() {
    if (opened_) return finder_.get();
    opened_ = true;
    QString problem;
    if (auto* make = OnUseModule::entry<MakePositionFinder>(module_, positionFinderEntry, &problem))
        finder_.reset(make([](const QString& line) { VLOG(line); }));
    else
        VLOG(QStringLiteral("location: none, the location module did not open: ") + problem);
    return finder_.get();
}

void GeoClueLocation::request(std::function<void(std::optional<GeoFix>)> done) {
    auto* ask = new Ask;
    ask->setParent(this);
    ask->done = std::move(done);
    ask->deadline.setSingleShot(true);
    connect(&ask->deadline, &QTimer::timeout, ask, [ask] { ask->answer(std::nullopt); });
    ask->deadline.start(deadlineMs_);
    const QPointer<QObject> receiver(ask);
    const int deadlineMs = deadlineMs_;
    queue_->async([this, receiver, deadlineMs] {
        const auto tell = [receiver](std::optional<GeoFix> fix) {
            SerialQueue::onMain(receiver, [receiver, fix] {
                if (auto* a = static_cast<Ask*>(receiver.data())) a->answer(fix);
            });
        };
        PositionFinder* positions = finder();
        if (!positions) return tell(std::nullopt);
        positions->find(deadlineMs, tell);
    });
}

} // namespace vetra
