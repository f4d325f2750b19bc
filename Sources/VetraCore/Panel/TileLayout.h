#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace vetra {

// The user's arrangement of the panel's tiles: the order they chose and the tiles they
// hid. Knows tile ids only. `defaultOrder` is always the registry's default order of the
// registered tiles; ids that name no known tile are ignored, and tiles the saved order
// does not mention land right after their nearest earlier default neighbour.
struct TileLayout {
    QStringList order;
    QStringList hidden;

    static inline const QString storeKey = QStringLiteral("tileLayout");
    // Ids that can never be hidden.
    static const QSet<QString>& pinned();

    // Every known id once, hidden ones included.
    QStringList arranged(const QStringList& defaultOrder) const;
    // arranged() without the hidden tiles.
    QStringList visible(const QStringList& defaultOrder) const;
    bool isHidden(const QString& id) const;
    TileLayout setting(const QString& id, bool hide) const;
    // A copy whose order is the whole arranged list with `id` moved to `index` (clamped).
    TileLayout moving(const QString& id, qsizetype index, const QStringList& defaultOrder) const;

    bool operator==(const TileLayout&) const = default;
};

// Stored as {"order": [...], "hidden": [...]}; both members are required.
template <> struct JSONCodec<TileLayout> {
    static JSONValue encode(const TileLayout& layout);
    static std::optional<TileLayout> decode(const JSONValue& v);
};

} // namespace vetra
