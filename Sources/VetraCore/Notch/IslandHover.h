#pragma once

#include "VetraCore/Notch/NotchLayout.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// One icon in a wing: an agent's face (by session id), the live line, or the music bars.
struct WingIcon {
    enum class Kind { agent, live, music };
    Kind kind = Kind::live;
    QString agentId; // only for agent

    static WingIcon agent(const QString& id) { return {Kind::agent, id}; }
    static WingIcon live() { return {Kind::live, {}}; }
    static WingIcon music() { return {Kind::music, {}}; }
    bool operator==(const WingIcon&) const = default;
};

struct WingIconSpan;

// The part of the island under the pointer; no part is an absent optional.
struct IslandHover {
    enum class Kind { icon, music, panel, shelf, bubble };
    Kind kind = Kind::panel;
    WingIcon icon; // only for icon

    static IslandHover over(const WingIcon& i) { return {Kind::icon, i}; }
    static IslandHover of(Kind k) { return {k, {}}; }
    bool operator==(const IslandHover&) const = default;

    // What a point (x along the island, y down from its top edge) is over: nothing outside
    // the rest shape (left and top edges inside, right and bottom outside), else `target`.
    // The bubble is never answered here: the island tests it first.
    static std::optional<IslandHover> at(double x, double y, const Shape& rest, const Shape& pill,
                                         const std::optional<Span>& musicZone, bool musicPeek,
                                         const std::optional<Span>& shelfZone, bool shelfPeek,
                                         const QList<WingIconSpan>& icons, const std::optional<WingIcon>& iconPeek);
    // The same without the bounds test. Only the pill's height is read: y at or above it is
    // the pill row.
    static IslandHover target(double x, double y, const Shape& pill, const std::optional<Span>& musicZone,
                              bool musicPeek, const std::optional<Span>& shelfZone, bool shelfPeek,
                              const QList<WingIconSpan>& icons, const std::optional<WingIcon>& iconPeek);
};

} // namespace vetra
