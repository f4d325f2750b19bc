#pragma once

#include "VetraCore/Panel/TileGlyph.h"

#include <QString>
#include <QtGlobal>

class QWidget;

namespace vetra {

class TileContext;

// The fixed description of a tile.
struct TileSpec {
    QString id;    // registry key, layout key, activeTab value
    QString label; // text of the tab chip
    QString title; // card heading; empty means no head row
    double width = 0;
    QString tone;      // colour token that tints the tile
    qint64 order = 0;  // lower comes first
    bool chip = false; // the tile is a tab

    bool operator==(const TileSpec&) const = default;
};

// The contract between the panel and each tile. A tile is created once at launch and
// kept by the registry for the life of the process. Views come back as new widgets
// that the tile frame takes ownership of; nullptr means "none".
class Tile {
public:
    virtual ~Tile() = default;

    virtual const TileSpec& spec() const = 0;
    virtual QString meta() const { return {}; }
    virtual bool live() const { return false; }
    virtual QWidget* body(TileContext& ctx) = 0;
    virtual QWidget* foot(TileContext&) { return nullptr; }
    virtual QWidget* actions(TileContext&) { return nullptr; }
    virtual TileGlyph glyph() const { return TileGlyph::standard(spec().id); }
    virtual QWidget* backdrop(TileContext&) { return nullptr; }
    virtual bool night() const { return false; }
    virtual void panelOpened(TileContext&) {}
    virtual void panelClosed(TileContext&) {}
    virtual void selected(TileContext&) {}
    // True when the tile consumed the Escape key.
    virtual bool escape(TileContext&) { return false; }
};

} // namespace vetra
