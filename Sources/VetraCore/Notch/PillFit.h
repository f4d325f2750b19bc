#pragma once

#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/PillPlacement.h"

#include <functional>
#include <optional>
#include <QList>
#include <QSet>

namespace vetra {

// What is live, as the island view measures it.
struct PillLive {
    int agents = 0;
    bool asking = false; // only kept while agents > 0
    bool music = false;
    std::optional<double> timerText; // width of the timer's text
    bool timerRingOnly = false;
    bool shelf = false;
    std::optional<double> clock; // width of the clock's text

    static PillLive make(int agents, bool asking, bool music, std::optional<double> timerText,
                         bool timerRingOnly, bool shelf, std::optional<double> clock);
    bool anything() const { return agents > 0 || music || timerText.has_value() || shelf; }
    bool operator==(const PillLive&) const = default;
};

// What the capped pill shows in its two wings and what spills into the bubble stack.
struct PillFit {
    using Side = PillPlacement::Side;
    enum class Bubble { agents, music, timer };
    enum class Timer { span, bubble, ring };
    struct Coin {
        Bubble kind = Bubble::agents;
        int agent = 0;
        bool operator==(const Coin&) const = default;
    };

    bool vetra = false;
    std::optional<Side> music;
    std::optional<Timer> timer;
    Side ringSide = Side::left;
    std::optional<Side> agents;
    int faces = 0;
    int more = 0;
    bool restInBubble = false;
    int bubbleAgents = 0;
    bool shelf = false;
    bool clock = false;
    QList<Bubble> stack;
    std::optional<Bubble> bubble;
    Side bubbleSide = Side::right;

    static PillFit fit(const PillLive& live, double wing, const PillPlacement& placement, double moreWidth,
                       double ends, std::optional<QList<Bubble>> order, std::optional<Bubble> front,
                       double faceSize, std::optional<Side> slot);
    static QList<Bubble> order(bool asking, std::optional<Bubble> pinned);
    static Side side(Bubble kind, const PillPlacement& placement);

    bool inWing(Bubble kind) const;
    QSet<Bubble> visible() const;
    int agentsShown() const;
    std::optional<QString> bubbleTab() const;

    bool operator==(const PillFit&) const = default;
};

QString rawValue(PillFit::Bubble kind);
std::optional<PillFit::Bubble> parseBubble(const QString& raw);

// The user's choices for the stack: a kind pinned into a wing and the kind in front.
struct PillPins {
    std::optional<PillFit::Bubble> pinned;
    std::optional<PillFit::Bubble> front;
    std::optional<PillPlacement::Side> slot;

    // The slot goes with the pinned kind.
    static PillPins make(std::optional<PillFit::Bubble> pinned, std::optional<PillFit::Bubble> front,
                         std::optional<PillPlacement::Side> slot);
    void keep(const QSet<PillFit::Bubble>& live);
    void swapIn(PillFit::Bubble kind, PillPlacement::Side slot, std::optional<PillFit::Bubble> displacing);
    void raise(PillFit::Bubble kind) { front = kind; }
    void scroll(const QList<PillFit::Bubble>& shown, std::optional<PillFit::Bubble> showing, int by);
    static std::optional<PillFit::Bubble> displaced(const PillFit& old, const PillFit& fresh);
    static QList<PillFit::Bubble> drawn(const PillFit& fit);
    static QList<PillFit::Coin> coins(const PillFit& fit);

    bool operator==(const PillPins&) const = default;
};

// Keeps hover effects quiet while a bubble is dragged and just after it lands on the pill.
struct BubbleDragGate {
    enum class State { open, holding, waitingForLeave };
    State state = State::open;

    bool busy() const { return state == State::holding; }
    void press() { state = State::holding; }
    void settled(bool onPill) { state = onPill ? State::waitingForLeave : State::open; }
    // A hover over the bubble or over nothing reopens a gate waiting for the pointer to leave.
    bool allows(const std::optional<IslandHover>& hover);
    bool operator==(const BubbleDragGate&) const = default;
};

namespace BubbleStack {
inline constexpr double rimStep = 3.5;
inline constexpr double rimScale = 0.06;
inline constexpr int rims = 2;
inline constexpr double scatterGap = 6;
struct Rim {
    double x = 0;
    double r = 0;
    bool operator==(const Rim&) const = default;
};
QList<Rim> rimsFor(int count, double centre, double radius, double dir);
QList<double> scatter(int count, double centre, double diameter, double dir);
} // namespace BubbleStack

namespace BubbleDrop {
struct Target {
    std::optional<PillPlacement::Side> wing; // none: dropped elsewhere, back to the stack
    bool operator==(const Target&) const = default;
};
Target target(double x, double y, const Shape& pill, double radius);
// The pins after a drop; none when the refit cannot place the item and the drop is refused.
std::optional<PillPins> pins(const Target& target, PillFit::Bubble item, const PillPins& current,
                             const PillFit& before, const std::function<PillFit(const PillPins&)>& refit);
} // namespace BubbleDrop

} // namespace vetra
