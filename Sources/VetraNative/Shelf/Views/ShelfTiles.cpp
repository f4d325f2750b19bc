#include "VetraNative/Shelf/Views/ShelfTiles.h"

#include "VetraNative/Shelf/Views/ClipboardTile.h"
#include "VetraNative/Shelf/Views/ShelfTile.h"
#include "VetraNative/Shelf/Views/SitesTile.h"

#include "VetraNative/Shelf/ShelfHub.h"

namespace vetra {

namespace {

class ShelfFamilyTile : public Tile {
public:
    ShelfFamilyTile(QString id, ShelfHub& hub) : hub_(hub), spec_(*TileCatalog::builtInSpec(id)) {}
    const TileSpec& spec() const override { return spec_; }
    ShelfHub& hub() const { return hub_; }

protected:
    ShelfHub& hub_;
    TileSpec spec_;
};

class ClipboardTile : public ShelfFamilyTile {
public:
    explicit ClipboardTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("clipboard"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.clips().entries().size();
        return hub_.clipboard().enabled() && n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext& ctx) override { return new ClipboardBody(hub_, ctx); }
    QWidget* foot(TileContext&) override { return new ClipboardFoot(hub_); }
};

class ShelfTile : public ShelfFamilyTile {
public:
    explicit ShelfTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("shelf"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.shelf().items().size();
        return n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext& ctx) override { return new ShelfBody(hub_, ctx); }
    QWidget* foot(TileContext&) override { return new ShelfFoot(hub_.shelf()); }
    // Opening the panel clears out the files that are gone.
    void panelOpened(TileContext&) override { hub_.shelf().prune(); }
};

class SitesTile : public ShelfFamilyTile {
public:
    explicit SitesTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("sites"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.sites().sites().size();
        return n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext& ctx) override { return new SitesBody(hub_, ctx); }
};

} // namespace

TileList ShelfTilesNative::makeWith(ShelfHub& hub) {
    return {std::make_shared<ShelfTile>(hub), std::make_shared<ClipboardTile>(hub), std::make_shared<SitesTile>(hub)};
}

ShelfHub* ShelfTilesNative::hubOf(const Tile& tile) {
    const auto* family = dynamic_cast<const ShelfFamilyTile*>(&tile);
    return family ? &family->hub() : nullptr;
}

} // namespace vetra
