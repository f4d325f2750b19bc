#include "VetraCore/Panel/TileRegistry.h"

#include "VetraCore/Panel/TileContext.h"

#include <algorithm>
#include <QSet>

namespace vetra {

TileRegistry::TileRegistry(TileContext& ctx, TileLayout layout, QObject* parent)
    : QObject(parent), ctx_(ctx), layout_(std::move(layout)) {
    ctx_.setTiles(this);
}

TileRegistry::~TileRegistry() {
    ctx_.dropTiles(this);
}

void TileRegistry::setLayout(const TileLayout& layout) {
    if (layout == layout_) return;
    layout_ = layout;
    emit layoutChanged();
}

QStringList TileRegistry::defaultOrder() const {
    QStringList ids;
    for (auto* t : all_) {
        const auto& id = t->spec().id;
        if (id == QLatin1String("bots") && !ctx_.showBots()) continue;
        ids.append(id);
    }
    return ids;
}

namespace {
Tile* firstWithId(const QList<Tile*>& list, const QString& id) {
    for (auto* t : list)
        if (t->spec().id == id) return t;
    return nullptr;
}
} // namespace

QList<Tile*> TileRegistry::arranged() const {
    QList<Tile*> out;
    for (const auto& id : layout_.arranged(defaultOrder()))
        if (auto* t = firstWithId(all_, id)) out.append(t);
    return out;
}

QList<Tile*> TileRegistry::tabs() const {
    QList<Tile*> out;
    for (auto* t : tiles_)
        if (t->spec().chip) out.append(t);
    return out;
}

Tile* TileRegistry::tile(const QString& id) const { return firstWithId(tiles_, id); }

void TileRegistry::registerTile(std::shared_ptr<Tile> tile) {
    if (!tile || firstWithId(all_, tile->spec().id)) return;
    all_.append(tile.get());
    owned_.push_back(std::move(tile));
    std::stable_sort(all_.begin(), all_.end(),
                     [](const Tile* a, const Tile* b) { return a->spec().order < b->spec().order; });
    emit allChanged();
    arrange();
}

void TileRegistry::arrange() {
    QList<Tile*> next;
    for (const auto& id : layout_.visible(defaultOrder()))
        if (auto* t = firstWithId(all_, id)) next.append(t);
    if (next != tiles_) {
        tiles_ = next;
        emit tilesChanged();
    }
    // An active tab that is not a visible tile (hidden, or a tile this build does not have,
    // like the default "today" before the day service joins) falls back to the first tab, so
    // a chip is always selected.
    const QString active = ctx_.activeTab();
    if (tile(active)) return;
    const auto tabList = tabs();
    if (tabList.isEmpty()) return;
    const QString first = tabList.first()->spec().id;
    if (first == active) return;
    ctx_.setActiveTab(first);
    if (auto* t = tile(first)) t->selected(ctx_);
}

void TileRegistry::rearrange() {
    QSet<QString> before;
    for (auto* t : tiles_)
        before.insert(t->spec().id);
    arrange();
    if (!ctx_.panelOpen()) return;
    QSet<QString> after;
    for (auto* t : tiles_)
        after.insert(t->spec().id);
    for (auto* t : all_) {
        const auto& id = t->spec().id;
        if (after.contains(id) && !before.contains(id)) t->panelOpened(ctx_);
        else if (before.contains(id) && !after.contains(id)) t->panelClosed(ctx_);
    }
}

} // namespace vetra
