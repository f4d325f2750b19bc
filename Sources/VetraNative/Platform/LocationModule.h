#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vetra {

// One position of the computer, degrees north and east.
struct GeoFix {
    double lat = 0;
    double lon = 0;
    bool operator==(const GeoFix&) const = default;
};

// Qt Positioning serves the weather's location alone, so it lives in pindle-location.so (built
// from Module/) and loads with the first request instead of with the program. The module hands
// out one finder, made, used and deleted on the location thread only: its sources wait for
// their reports on that thread's loop.
class PositionFinder {
public:
    virtual ~PositionFinder() = default;
    // One position from GeoClue at city accuracy, told once through `done` on this thread, with
    // a fix or with nothing (no plugin, an error, or no report a little past `deadlineMs`).
    virtual void find(int deadlineMs, std::function<void(std::optional<GeoFix>)> done) = 0;
};

// `log` takes the module's lines ("location: ...") into the app's log, from the location thread.
using MakePositionFinder = PositionFinder*(std::function<void(const QString&)> log);
inline constexpr const char* locationModule = "location";
inline constexpr const char* positionFinderEntry = "vetra_make_position_finder";

} // namespace vetra
