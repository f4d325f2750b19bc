#pragma once

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Layers/FrameClock.h"

#include <memory>
#include <QLabel>

namespace vetra::testing {

// Media time that the test steps by hand.
struct ManualTime {
    double now = 1000;
    ManualTime() { FrameClock::shared().setTimeSource([this] { return now; }); }
    ~ManualTime() { FrameClock::shared().setTimeSource({}); }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
};

class FakeTile : public Tile {
public:
    explicit FakeTile(TileSpec spec) : spec_(std::move(spec)) {}
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext&) override { return new QLabel(QStringLiteral("body")); }
    QString meta() const override { return meta_; }
    bool live() const override { return live_; }
    bool night() const override { return night_; }
    void selected(TileContext&) override { ++selections; }
    int selections = 0;
    QString meta_;
    bool live_ = false;
    bool night_ = false;

private:
    TileSpec spec_;
};

// A registry of plain tiles of the given widths ("a", "b", ... ; the id "vetra" has no chip).
struct Tiles {
    TileContext ctx;
    TileRegistry registry{ctx, TileLayout{}};
    QList<std::shared_ptr<FakeTile>> tiles;

    explicit Tiles(const QList<std::pair<QString, double>>& specs) {
        qint64 order = 0;
        for (const auto& [id, width] : specs) {
            TileSpec s{id, id.toUpper(), QStringLiteral("Title ") + id, width, QStringLiteral("tone-sky"), ++order,
                       id != QLatin1String("vetra")};
            auto t = std::make_shared<FakeTile>(s);
            tiles.append(t);
            registry.registerTile(t);
        }
        ctx.setPanelOpen(true);
        ctx.setActiveTab(specs.isEmpty() ? QString() : specs.first().first);
    }
    FakeTile* tile(const QString& id) const {
        for (const auto& t : tiles)
            if (t->spec().id == id) return t.get();
        return nullptr;
    }
};

} // namespace vetra::testing
