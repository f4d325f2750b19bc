#include "VetraNative/Platform/LocationModule.h"
#include "VetraNative/Support/OnUseModule.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <type_traits>

namespace vetra {

namespace {

QString reason(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError: return QStringLiteral("not allowed");
    case QGeoPositionInfoSource::ClosedError: return QStringLiteral("the service closed");
    case QGeoPositionInfoSource::UpdateTimeoutError: return QStringLiteral("no report in time");
    default: return QStringLiteral("the service failed");
    }
}

class GeoCluePositions final : public PositionFinder {
public:
    explicit GeoCluePositions(std::function<void(const QString&)> log) : log_(std::move(log)) {}

    void find(int deadlineMs, std::function<void(std::optional<GeoFix>)> done) override {
        QVariantMap params;
        // GeoClue asks for an application id: the desktop file's name.
        params.insert(QStringLiteral("desktopId"), QStringLiteral("app.pindle.Pindle"));
        QGeoPositionInfoSource* source =
            QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), params, &sources_);
        if (!source) {
            // Said once: without the plugin every request ends the same way.
            if (!toldNoPlugin_) log_(QStringLiteral("location: Qt Positioning has no geoclue2 plugin"));
            toldNoPlugin_ = true;
            return done(std::nullopt);
        }
        // Each request has a source of its own, so a late report of an earlier one never
        // answers this one; it goes after its first report or a little after the deadline.
        auto finished = std::make_shared<bool>(false);
        const auto finish = [source, finished, done = std::move(done)](std::optional<GeoFix> fix) {
            if (*finished) return;
            *finished = true;
            done(fix);
            source->deleteLater();
        };
        QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source,
                         [finish](const QGeoPositionInfo& info) {
                             if (!info.isValid()) return finish(std::nullopt);
                             finish(GeoFix{info.coordinate().latitude(), info.coordinate().longitude()});
                         });
        QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                         [finish, finished, log = log_](QGeoPositionInfoSource::Error error) {
                             if (!*finished) log(QStringLiteral("location: no position: ") + reason(error));
                             finish(std::nullopt);
                         });
        QTimer::singleShot(deadlineMs + 1000, source, [finish] { finish(std::nullopt); });
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        source->requestUpdate(deadlineMs);
    }

private:
    std::function<void(const QString&)> log_;
    // The sources of the requests still open, which go with the finder.
    QObject sources_;
    bool toldNoPlugin_ = false;
};

} // namespace

VETRA_MODULE_ENTRY PositionFinder* vetra_make_position_finder(std::function<void(const QString&)> log) {
    return new GeoCluePositions(std::move(log));
}
// The app takes the entry as this type.
static_assert(std::is_same_v<decltype(vetra_make_position_finder), MakePositionFinder>);

} // namespace vetra
