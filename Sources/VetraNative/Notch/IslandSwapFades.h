#pragma once

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Notch/BlurSnapshots.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace vetra {

// Blurred fades of single glyphs when the bubble swaps items with the pill: a glyph's opacity
// is shared out among itself and two blurred pictures of it, so that what leaves dissolves
// into blur and what arrives sharpens. The pictures are taken when a drag starts (the blurs
// come back later from the blur queue) and laid, named "swap-picture", in the host a fade
// names.
class IslandSwapFades : public QObject {
public:
    // Takes a glyph's picture and has it blurred.
    void shoot(const LayerPtr& layer);
    void forget() { shots_.clear(); }
    // Fades `layer` along `curve` (opacities) over `duration` seconds, its blurred pictures
    // in `host`.
    void fade(const LayerPtr& layer, const QList<double>& curve, double duration, const LayerPtr& host);
    // Ends every swap fade: the pictures leave `hosts` and `glyphs` lose their fades.
    void end(const QList<LayerPtr>& hosts, const QList<LayerPtr>& glyphs);
    // The name of the pictures' layers.
    static const QString& pictureName();

    // The pictures by layer (filled after a drag starts; the blurred pair arrives later).
    const QHash<const Layer*, BlurSnapshots::Shots>& shots() const { return shots_; }

private:
    QHash<const Layer*, BlurSnapshots::Shots> shots_;
};

} // namespace vetra
