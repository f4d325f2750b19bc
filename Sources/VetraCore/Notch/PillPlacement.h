#pragma once

#include <optional>
#include <QJsonObject>
#include <QString>

namespace vetra {

// How the island rests: the pill stays out, or shrinks to a bare strip while nothing is live.
enum class NotchStyle { alwaysOn, minimal };

QString rawValue(NotchStyle style);
std::optional<NotchStyle> parseNotchStyle(const QString& raw);
// The style to lay out at rest: a minimal island still rests as a pill while something is live.
NotchStyle restStyle(NotchStyle style, bool live);

// The three pill widths. Compact and standard cap each wing; wide grows the wing to fit.
enum class PillWidth { compact, standard, wide };

QString rawValue(PillWidth width);
std::optional<PillWidth> parsePillWidth(const QString& raw);
// Fixed room of each wing of the capped pill; none for the wide pill.
std::optional<double> wing(PillWidth width);

// Where the user put the agent faces and the music bars.
struct PillPlacement {
    enum class Side { left, right };

    Side faces = Side::right;
    Side bars = Side::right;
    bool barsOuter = true; // bars at the outer end of their wing, else next to the housing

    static PillPlacement standard() { return {}; }
    // The mascot's wing: always opposite the faces.
    Side vetra() const { return faces == Side::left ? Side::right : Side::left; }

    // Coded form {"faces", "bars", "barsOuter"}; decoding needs all three keys.
    QJsonObject toJson() const;
    static std::optional<PillPlacement> fromJson(const QJsonObject& object);
    // The settings' forgiving read: each field on its own, a missing or odd field standard.
    static PillPlacement fromStored(const QJsonObject& object);

    bool operator==(const PillPlacement&) const = default;
};

QString rawValue(PillPlacement::Side side);
std::optional<PillPlacement::Side> parseSide(const QString& raw);
inline PillPlacement::Side opposite(PillPlacement::Side side) {
    return side == PillPlacement::Side::left ? PillPlacement::Side::right : PillPlacement::Side::left;
}

} // namespace vetra
