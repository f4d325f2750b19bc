#include "VetraNative/Platform/LocationSource.h"

#include "VetraCore/Support/SerialQueue.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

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

GeoClueLocation::GeoClueLocation(int deadlineMs, QObject* parent)
    : QObject(parent), deadlineMs_(deadlineMs), queue_(std::make_unique<SerialQueue>(QStringLiteral("app.pindle.location"))) {}

GeoClueLocation::~GeoClueLocation() = default;

void GeoClueLocation::request(std::function<void(std::optional<GeoFix>)> done) {
    auto* ask = new Ask;
    ask->setParent(this);
    ask->done = std::move(done);
    ask->deadline.setSingleShot(true);
    connect(&ask->deadline, &QTimer::timeout, ask, [ask] { ask->answer(std::nullopt); });
    ask->deadline.start(deadlineMs_);
    const QPointer<QObject> receiver(ask);
    const int deadlineMs = deadlineMs_;
    queue_->async([receiver, deadlineMs] {
        const auto tell = [receiver](std::optional<GeoFix> fix) {
            SerialQueue::onMain(receiver, [receiver, fix] {
                if (auto* a = static_cast<Ask*>(receiver.data())) a->answer(fix);
            });
        };
        QVariantMap params;
        // GeoClue asks for an application id: the desktop file's name.
        params.insert(QStringLiteral("desktopId"), QStringLiteral("app.pindle.Pindle"));
        QGeoPositionInfoSource* source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), params, nullptr);
        if (!source) return tell(std::nullopt);
        // Each request has a source of its own, so a late report of an earlier one never
        // answers this one; it goes after its first report or a little after the deadline.
        auto finished = std::make_shared<bool>(false);
        const auto finish = [source, finished, tell](std::optional<GeoFix> fix) {
            if (*finished) return;
            *finished = true;
            tell(fix);
            source->deleteLater();
        };
        QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [finish](const QGeoPositionInfo& info) {
            if (!info.isValid()) return finish(std::nullopt);
            finish(GeoFix{info.coordinate().latitude(), info.coordinate().longitude()});
        });
        QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                         [finish](QGeoPositionInfoSource::Error) { finish(std::nullopt); });
        QTimer::singleShot(deadlineMs + 1000, source, [finish] { finish(std::nullopt); });
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        source->requestUpdate(deadlineMs);
    });
}

} // namespace vetra
