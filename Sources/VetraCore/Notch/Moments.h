#pragma once

#include "VetraCore/Notch/Loop.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace vetra {

// A short gesture of the mascot. Times are seconds on one monotonic clock of the caller.
enum class Moment { blink, glance, wave, cheer, alert, doze, wake, squash };

inline constexpr std::array allMoments{Moment::blink, Moment::glance, Moment::wave, Moment::cheer,
                                       Moment::alert, Moment::doze,   Moment::wake, Moment::squash};

QString rawValue(Moment moment);
std::optional<Moment> parseMoment(const QString& raw);

// The fixed facts of each moment.
struct MomentFacts {
    int priority;       // only equal or higher priority interrupts a playing moment
    double cooldown;    // least time between two starts of the same moment
    double duration;
    bool holds;         // kept for later while the mascot is hidden
    bool ambient;       // idle filler, dropped in low-power mode
    bool eyes;          // animates the cut-out eyes
    std::optional<double> swapAt; // when the player swaps the sprite
};
const MomentFacts& facts(Moment moment);

// What happened.
enum class MomentEvent { agentChanged, agentDone, agentAsks, timerDone, dropped, hello, returned };
Moment momentFor(MomentEvent event);

// What of a coding agent's state the moments react to.
struct AgentBeat {
    LiveActivity activity = LiveActivity::idle;
    std::optional<WaitReason> waitingFor;
    // The agent's turn is over: finished, or waiting for the user's next message.
    bool done() const;
    bool operator==(const AgentBeat&) const = default;
};

// The mascot's pose: body offsets in design units, tilt in degrees, scales added to 1,
// and the eye and paw channels.
struct MomentPose {
    double dx = 0, dy = 0, tilt = 0, sx = 0, sy = 0, shut = 0, look = 0, paw = 0, pawAngle = 0, eyes = 0;

    static MomentPose rest() { return {}; }
    std::array<double, 10> channels() const { return {dx, dy, tilt, sx, sy, shut, look, paw, pawAngle, eyes}; }
    // What an observer can see: eye channels only count while the eyes show.
    std::array<double, 9> seen() const {
        return {dx, dy, tilt, sx, sy, shut * eyes, look * eyes, paw, paw * pawAngle};
    }
    static MomentPose mix(const MomentPose& a, const MomentPose& b, double t);
    bool operator==(const MomentPose&) const = default;
};

namespace MomentCurves {
// The pose `t` seconds into a moment facing `dir` (+1 or −1); rest outside the moment.
MomentPose pose(Moment moment, double t, double dir);
// n = ⌈duration × rate⌉ and the n + 1 poses at duration × j ÷ n. `rate` must be positive.
QList<MomentPose> samples(Moment moment, double rate, double dir);
// Progress of the cheer's star burst, or nothing outside 0.32 … 1.05 s.
std::optional<double> sparkle(double t);
} // namespace MomentCurves

// SplitMix64.
struct MomentRandom {
    std::uint64_t state = 0;
    explicit MomentRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    // Uniform in 0 ... upperBound − 1 by Lemire's multiply-and-reject.
    std::uint64_t next(std::uint64_t upperBound);
    // Uniform in the closed range lo ... hi.
    double closed(double lo, double hi);
    // Uniform in 0 ..< 1.
    double unit();
};

// When the mascot blinks next.
struct BlinkClock {
    static constexpr double rangeLow = 3;
    static constexpr double rangeHigh = 7;
    static constexpr double doubles = 0.15;
    static constexpr double doubleGap = 0.26;

    MomentRandom rng;
    explicit BlinkClock(std::uint64_t seed) : rng(seed) {}

    struct Next {
        double delay;
        bool twice;
    };
    Next next();
};

// The slow breath while the user is focused: additive scale offsets.
namespace FocusBreath {
inline constexpr double period = 5.2;
const QList<Loop>& tracks();
} // namespace FocusBreath

// Decides whether a moment may play now: cool-downs, priorities, one moment held while
// the mascot is hidden, dozing, and agent activity read into events.
class MomentDirector {
public:
    static constexpr double dozeAfter = 600;
    static constexpr double holdFor = 10;
    static constexpr double sleptAfter = 120;
    static constexpr double helloAfter = 1800;

    struct Busy {
        double until;
        int priority;
    };
    struct Held {
        Moment moment;
        double at;
    };

    explicit MomentDirector(double now) : lastActivity_(now) {}

    std::optional<Moment> on(MomentEvent event, double at, bool live, bool lowPower);
    std::optional<Moment> start(Moment moment, double at, bool live, bool lowPower);
    std::optional<Moment> shown(double at, bool lowPower);
    std::optional<double> dozeIn(double at, bool idle) const;
    void wakeQuietly() { dozing_ = false; }
    void moodChanged(double at) { lastActivity_ = at; }
    // Reports a screens-off period that has ended; true (and dozing) when long enough.
    bool screensOff(double seconds);
    bool panelOpened(double at);
    std::optional<MomentEvent> agentsNow(const QHash<QString, AgentBeat>& beats);
    void setDozing(bool dozing) { dozing_ = dozing; }

    const std::optional<Held>& held() const { return held_; }
    const std::optional<Busy>& busy() const { return busy_; }
    bool dozing() const { return dozing_; }
    double lastActivity() const { return lastActivity_; }

private:
    std::map<Moment, double> last_;
    std::optional<Busy> busy_;
    std::optional<Held> held_;
    bool dozing_ = false;
    double lastActivity_ = 0;
    std::optional<double> lastOpen_;
    QHash<QString, AgentBeat> agents_;
    bool seeded_ = false;
};

} // namespace vetra
