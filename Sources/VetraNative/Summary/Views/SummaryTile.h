#pragma once

#include "VetraCore/Panel/Tile.h"

#include <memory>

namespace vetra {

class SummaryService;

// The panel's "summary" tile: the board of the run's summary service in a card. Main thread
// only.
class SummaryTile : public Tile {
public:
    // `service` outlives the tile.
    explicit SummaryTile(SummaryService& service);
    static std::shared_ptr<Tile> make(SummaryService& service, TileContext& ctx);

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    TileGlyph glyph() const override { return TileGlyph::ofSymbol(QStringLiteral("rectangle.stack.fill")); }
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;

    SummaryService& service() const { return service_; }

private:
    TileSpec spec_;
    SummaryService& service_;
};

} // namespace vetra
