#pragma once

#include <optional>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>
#include <variant>

namespace vetra {

// The machine's battery as one value. Read from a power-source description: a map with the
// keys "Type" ("InternalBattery"), "Current Capacity", "Max Capacity", "Is Charging",
// "Is Charged", "Power Source State" ("AC Power" or "Battery Power"), "Time to Full Charge"
// and "Time to Empty" (minutes). The platform's power client writes its battery in that form.
struct PowerReading {
    int percent = 0;
    bool onAC = false;
    bool charging = false;
    bool charged = false;
    std::optional<int> minutesToFull;
    std::optional<int> minutesToEmpty;

    // Nothing when the description is not a usable internal battery.
    static std::optional<PowerReading> parse(const QVariantMap& description);

    bool operator==(const PowerReading&) const = default;
};

// What a change of reading means to the user.
struct PowerEvent {
    struct Low {
        int mark = 0; // the low mark crossed, in percent
        bool operator==(const Low&) const = default;
    };
    struct Plugged {
        bool operator==(const Plugged&) const = default;
    };
    struct Unplugged {
        bool operator==(const Unplugged&) const = default;
    };
    std::variant<Low, Plugged, Unplugged> kind;

    static PowerEvent low(int mark) { return {Low{mark}}; }
    static PowerEvent plugged() { return {Plugged{}}; }
    static PowerEvent unplugged() { return {Unplugged{}}; }
    bool operator==(const PowerEvent&) const = default;
};

namespace PowerRules {

inline constexpr int lowMarks[] = {20, 10, 5};

// The events from the previous reading to the new one, in order: at most one unplug or
// plug, and at most one low mark (the lowest one gone through), never on AC power.
QList<PowerEvent> events(const std::optional<PowerReading>& from, const PowerReading& to);
// "45m", "1h 5m".
QString duration(int minutes);
// The one-line state ("Charging, full in 1h 5m").
QString sentence(const PowerReading& reading);
// Title and sub line of the notch peek of an event.
std::pair<QString, QString> peek(const PowerEvent& event, const PowerReading& reading);

} // namespace PowerRules

} // namespace vetra
