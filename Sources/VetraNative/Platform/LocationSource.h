#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QObject>

namespace vetra {

// One position of the computer, degrees north and east.
struct GeoFix {
    double lat = 0;
    double lon = 0;
    bool operator==(const GeoFix&) const = default;
};

// Where the computer is: one request at a time, answered exactly once through `done`, with a
// fix or with nothing (the service is missing, denied, failed or stayed silent past its
// deadline). Answers come on the thread that asked.
class LocationSource {
public:
    virtual ~LocationSource() = default;
    virtual void request(std::function<void(std::optional<GeoFix>)> done) = 0;
};

// GeoClue (through Qt Positioning's "geoclue2" plugin) at city accuracy. The plugin waits on
// some of its bus calls, so it runs on a thread of its own ("app.pindle.location"); each
// request has a deadline of `deadlineMs` on the asking thread, so a location service that
// never answers cannot hold the caller. GeoClue reports its first fix twice; only the first
// report of a request counts.
class GeoClueLocation : public QObject, public LocationSource {
    Q_OBJECT
public:
    explicit GeoClueLocation(int deadlineMs = 10'000, QObject* parent = nullptr);
    ~GeoClueLocation() override;
    void request(std::function<void(std::optional<GeoFix>)> done) override;

private:
    struct Ask;
    int deadlineMs_;
    std::unique_ptr<class SerialQueue> queue_;
};

} // namespace vetra
