#pragma once

#include "VetraNative/Platform/LocationModule.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>

namespace vetra {

// Where the computer is: one request at a time, answered exactly once through `done`, with a
// fix or with nothing (the service is missing, denied, failed or stayed silent past its
// deadline). Answers come on the thread that asked.
class LocationSource {
public:
    virtual ~LocationSource() = default;
    virtual void request(std::function<void(std::optional<GeoFix>)> done) = 0;
};

// GeoClue (through Qt Positioning's "geoclue2" plugin, in the module `module`) at city
// accuracy. The plugin waits on some of its bus calls, so it runs on a thread of its own
// ("app.pindle.location"), which also opens the module with the first request; each request
// has a deadline of `deadlineMs` on the asking thread, so a location service that never
// answers cannot hold the caller. GeoClue reports its first fix twice; only the first report
// of a request counts. A module that does not open is a missing service: one log line, and
// every request answers nothing.
class GeoClueLocation : public QObject, public LocationSource {
    Q_OBJECT
public:
    explicit GeoClueLocation(int deadlineMs = 10'000, QObject* parent = nullptr,
                             const char* module = locationModule);
    ~GeoClueLocation() override;
    void request(std::function<void(std::optional<GeoFix>)> done) override;

private:
    struct Ask;
    PositionFinder* finder();
    int deadlineMs_;
    const char* module_;
    std::unique_ptr<class SerialQueue> queue_;
    // On the queue's thread only.
    bool opened_ = false;
    std::unique_ptr<PositionFinder> finder_;
};

} // namespace vetra
