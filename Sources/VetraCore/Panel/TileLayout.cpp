#include "VetraCore/Panel/TileLayout.h"

namespace vetra {

const QSet<QString>& TileLayout::pinned() {
    static const QSet<QString> ids{QStringLiteral("settings")};
    return ids;
}

QStringList TileLayout::arranged(const QStringList& defaultOrder) const {
    const QSet<QString> known(defaultOrder.cbegin(), defaultOrder.cend());
    QStringList out;
    QSet<QString> placed;
    for (const auto& id : order) {
        if (!known.contains(id) || placed.contains(id)) continue;
        out.append(id);
        placed.insert(id);
    }
    for (qsizetype n = 0; n < defaultOrder.size(); ++n) {
        const auto& id = defaultOrder[n];
        if (placed.contains(id)) continue;
        qsizetype at = 0;
        for (qsizetype k = n - 1; k >= 0; --k) {
            if (placed.contains(defaultOrder[k])) {
                at = out.indexOf(defaultOrder[k]) + 1;
                break;
            }
        }
        out.insert(at, id);
        placed.insert(id);
    }
    return out;
}

QStringList TileLayout::visible(const QStringList& defaultOrder) const {
    QStringList out;
    for (const auto& id : arranged(defaultOrder))
        if (!isHidden(id)) out.append(id);
    return out;
}

bool TileLayout::isHidden(const QString& id) const { return hidden.contains(id) && !pinned().contains(id); }

TileLayout TileLayout::setting(const QString& id, bool hide) const {
    TileLayout out{order, hidden};
    out.hidden.removeAll(id);
    if (hide && !pinned().contains(id)) out.hidden.append(id);
    return out;
}

TileLayout TileLayout::moving(const QString& id, qsizetype index, const QStringList& defaultOrder) const {
    auto list = arranged(defaultOrder);
    if (!list.contains(id)) return *this;
    list.removeOne(id);
    list.insert(std::max<qsizetype>(0, std::min(index, list.size())), id);
    return TileLayout{list, hidden};
}

JSONValue JSONCodec<TileLayout>::encode(const TileLayout& layout) {
    return JSONObjectBuilder().set("order", layout.order).set("hidden", layout.hidden).build();
}

std::optional<TileLayout> JSONCodec<TileLayout>::decode(const JSONValue& v) {
    JSONFields in(v);
    TileLayout layout;
    in.required("order", layout.order);
    in.required("hidden", layout.hidden);
    return in.finish(layout);
}

} // namespace vetra
