#pragma once

#include "VetraCore/Panel/Tile.h"

#include <QObject>

namespace vetra {

// The smallest whole tile: a counter shown in the head, a list of numbered rows and an
// "Add one" button in the foot. Nothing registers it and the panel never shows it; it is
// the tile a new one starts from, with the parts every tile has wired the way the panel
// expects them (the meta the frame reads at each paint, a body that follows the tile's own
// state, a kit button in the foot, the panel toast). Main thread only.
class ExampleTile : public QObject, public Tile {
    Q_OBJECT
public:
    explicit ExampleTile(TileSpec spec, QObject* parent = nullptr);

    const TileSpec& spec() const override { return spec_; }
    // Empty while nothing was added (the head then shows no meta), else "N added".
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    // The "Add one" button; a click calls add.
    QWidget* foot(TileContext& ctx) override;

    int count() const { return count_; }
    // Tells countChanged only for a different value.
    void setCount(int count);
    // One more, then the panel toast "Added N".
    void add(TileContext& ctx);

    // The rows the body lists: six until the count passes six, then one per click.
    static int rowCount(int count);

signals:
    void countChanged(int count);

private:
    TileSpec spec_;
    int count_ = 0;
};

} // namespace vetra
