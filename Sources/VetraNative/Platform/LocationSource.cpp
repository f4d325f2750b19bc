#include "VetraNative/Platform/LocationSource.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace vetra {

// One request: its own source (so a late report of an earlier request never answers this
// one), its deadline, and the answer given once.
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

GeoClueLocation::GeoClueLocation(int deadlineMs, QObject* parent) : QObject(parent), deadlineMs_(deadlineMs) {}
GeoClueLocation::~GeoClueLocation() = default;

void GeoClueLocation::request(std::function<void(std::optional<GeoFix>)> done) {
    auto* ask = new Ask;
    ask->setParent(this);
    ask->done = std::move(done);
    QVariantMap params;
    // GeoClue asks for an application id; the desktop file's name.
    params.insert(QStringLiteral("desktopId"), QStringLiteral("app.pindle.Pindle"));
    QGeoPositionInfoSource* source =
        QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), params, ask);
    if (!source) {
        QTimer::singleShot(0, ask, [ask] { ask->answer(std::nullopt); });
        return;
    }
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(source, &QGeoPositionInfoSource::positionUpdated, ask, [ask](const QGeoPositionInfo& info) {
        if (!info.isValid()) return ask->answer(std::nullopt);
        ask->answer(GeoFix{info.coordinate().latitude(), info.coordinate().longitude()});
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, ask,
            [ask](QGeoPositionInfoSource::Error) { ask->answer(std::nullopt); });
    ask->deadline.setSingleShot(true);
    connect(&ask->deadline, &QTimer::timeout, ask, [ask] { ask->answer(std::nullopt); });
    ask->deadline.start(deadlineMs_);
    source->requestUpdate(deadlineMs_);
}

} // namespace vetra
