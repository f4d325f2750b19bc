#include "VetraCore/Notch/IslandHover.h"

#include "VetraCore/Notch/WingIcons.h"

namespace vetra {

std::optional<IslandHover> IslandHover::at(double x, double y, const Shape& rest, const Shape& pill,
                                           const std::optional<Span>& musicZone, bool musicPeek,
                                           const std::optional<Span>& shelfZone, bool shelfPeek,
                                           const QList<WingIconSpan>& icons,
                                           const std::optional<WingIcon>& iconPeek) {
    if (!(x >= rest.left && x < rest.right && y >= 0 && y < rest.height)) return std::nullopt;
    return target(x, y, pill, musicZone, musicPeek, shelfZone, shelfPeek, icons, iconPeek);
}

IslandHover IslandHover::target(double x, double y, const Shape& pill, const std::optional<Span>& musicZone,
                                bool musicPeek, const std::optional<Span>& shelfZone, bool shelfPeek,
                                const QList<WingIconSpan>& icons, const std::optional<WingIcon>& iconPeek) {
    const bool pillRow = y <= pill.height;
    if (shelfPeek && !pillRow) return of(Kind::shelf);
    if (iconPeek && !pillRow) return over(*iconPeek);
    if (musicZone && (musicZone->contains(x) || (musicPeek && !pillRow))) return of(Kind::music);
    if (shelfZone && shelfZone->contains(x) && pillRow) return of(Kind::shelf);
    if (pillRow) {
        for (const auto& span : icons) {
            if (span.span.contains(x)) return over(span.icon);
        }
    }
    if (!iconPeek) return of(Kind::panel);
    // Anywhere else on the island the open icon peek stays.
    return over(*iconPeek);
}

} // namespace vetra
