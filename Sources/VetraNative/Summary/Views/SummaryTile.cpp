#include "VetraNative/Summary/Views/SummaryTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Summary/SummaryEntries.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Summary/SummaryService.h"
#include "VetraNative/Summary/Views/SummaryViews.h"

namespace vetra {

SummaryTile::SummaryTile(SummaryService& service)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("summary")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> SummaryTile::make(SummaryService& service, TileContext& ctx) {
    auto tile = std::make_shared<SummaryTile>(service);
    // Off-screen pictures of the board freeze one demo input made now.
    if (Env::offscreen() && Env::flag(QStringLiteral("VETRA_SUMMARY_DEMO"))) {
        service.stage(Summary::demo(service.now(), LocalCal::current()));
        ctx.setActiveTab(QStringLiteral("summary"));
    }
    return tile;
}

QString SummaryTile::meta() const { return service_.meta(); }

QWidget* SummaryTile::body(TileContext& ctx) { return new SummaryBody(service_, ctx); }

void SummaryTile::panelOpened(TileContext&) { service_.panelOpened(); }

void SummaryTile::panelClosed(TileContext&) { service_.panelClosed(); }

} // namespace vetra
