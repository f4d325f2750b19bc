#pragma once

#include "VetraCore/Panel/Mood.h"
#include "VetraNative/Layers/Layer.h"

#include <memory>
#include <optional>
#include <QImage>
#include <QList>
#include <QUrl>

namespace vetra {

class DanceRig;
class MascotLayer;

// What the island needs of the wing mascot: its layer (framed by the island in its cell)
// and its mood. The mascot component implements it and is handed to
// IslandView::setMascot; without one the wing shows no mascot.
class IslandMascot {
public:
    virtual ~IslandMascot() = default;
    virtual LayerPtr layer() const = 0;
    virtual void show(Mood mood, bool animated) = 0;
    // The sprite layer behind `layer()` when the atlas has sets to draw it with: the island
    // then carries it in a dance rig and brings it to life with a moments player.
    virtual std::shared_ptr<MascotLayer> sprite() const { return nullptr; }
};

// What the island needs of the music bars: their layer (25 by 16, framed by the island)
// and whether they run. Handed to IslandView::setMusicBars.
class IslandMusicBars {
public:
    virtual ~IslandMusicBars() = default;
    virtual LayerPtr layer() const = 0;
    virtual void setRunning(bool running) = 0;
    // The mascot's dance rig, stepped on the beats the bars hear; empty without one.
    virtual void setDancer(std::weak_ptr<DanceRig> dancer) { Q_UNUSED(dancer); }
};

// One file held on the shelf, as its card shows it; a file without a URL cannot be dragged out.
struct ShelfPeekFile {
    QString id;
    QString name;
    std::optional<QUrl> url;
    bool operator==(const ShelfPeekFile&) const = default;
};

// What the island needs of the shelf's card: its layer (placed in the chip), showing it in
// one of its looks inside a rectangle of the island, hiding it, the width the file row
// wants and the held-count badge. The shelf implements it and hands it to
// IslandView::setShelfCard; without one a shelf peek only sizes the chip.
class IslandShelfCard {
public:
    // A drop target (with the pointer over it or not), or the held files.
    struct Look {
        enum class Kind { target, files };
        Kind kind = Kind::files;
        bool over = false;
        static Look target(bool over) { return {Kind::target, over}; }
        static Look files() { return {Kind::files, false}; }
        bool operator==(const Look&) const = default;
    };
    // What a click on the card hits.
    struct Hit {
        enum class Kind { file, collapse, open };
        Kind kind = Kind::open;
        int index = 0; // for file
        bool operator==(const Hit&) const = default;
    };

    virtual ~IslandShelfCard() = default;
    virtual LayerPtr layer() const = 0;
    virtual void show(const Look& look, const QList<ShelfPeekFile>& files, std::optional<int> selected, bool summoned,
                      const QRectF& rect) = 0;
    // Hides the card and forgets its files.
    virtual void hide() = 0;
    virtual std::optional<Hit> hit(QPointF point) const = 0;
    virtual double filesWidth(const QList<ShelfPeekFile>& files, bool summoned, double max) const = 0;
    // The width the drop target needs for its words beside its key hints; 0 for no need.
    virtual double targetWidth(const Look& look, int held, bool summoned) const {
        Q_UNUSED(look);
        Q_UNUSED(held);
        Q_UNUSED(summoned);
        return 0;
    }
    virtual QImage badge(int count) const = 0;
    // Where a file sits in the card (island coordinates) and its picture, for dragging it
    // out; none when the card does not show it.
    virtual std::optional<QRectF> frame(int index) const {
        Q_UNUSED(index);
        return std::nullopt;
    }
    virtual QImage image(int index) const {
        Q_UNUSED(index);
        return {};
    }
};

} // namespace vetra
