#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileLayout.h"

#include <memory>
#include <QList>
#include <QObject>
#include <vector>

namespace vetra {

// Every tile of the panel, and from them the visible tiles in the user's order and the
// tabs of the tab strip. Each run of the app has one of its own, owned with the services its
// tiles are bound to: tiles register once in that run and go with it; in between only the
// layout changes. Main thread only.
class TileRegistry : public QObject, public TileContext::Tiles {
    Q_OBJECT
public:
    // Answers the context's visible tiles and their rearranging while it lives.
    TileRegistry(TileContext& ctx, TileLayout layout, QObject* parent = nullptr);
    ~TileRegistry() override;
    // The panel's context the tiles are arranged in.
    TileContext& context() const { return ctx_; }

    // Every registered tile, by spec order (equal orders keep registration order).
    const QList<Tile*>& all() const { return all_; }
    // The visible tiles, arranged.
    const QList<Tile*>& tiles() const { return tiles_; }
    QList<Tile*> visibleTiles() const override { return tiles_; }
    const TileLayout& layout() const { return layout_; }
    // Assigning an equal layout tells nobody; a new one waits for rearrange().
    void setLayout(const TileLayout& layout);

    QStringList defaultOrder() const;
    // Every known tile in the user's order, hidden ones included.
    QList<Tile*> arranged() const;
    QList<Tile*> tabs() const;
    // The visible tile with that id.
    Tile* tile(const QString& id) const;

    // Adds a tile; a second tile with an id already registered is dropped.
    void registerTile(std::shared_ptr<Tile> tile);
    // Re-derives the visible tiles after a change of layout or of the bots offer; while the
    // panel is open, tiles that appeared or went are told.
    void rearrange() override;

signals:
    void allChanged();
    void tilesChanged();
    void layoutChanged();

private:
    void arrange();

    TileContext& ctx_;
    TileLayout layout_;
    std::vector<std::shared_ptr<Tile>> owned_;
    QList<Tile*> all_;
    QList<Tile*> tiles_;
};

} // namespace vetra
