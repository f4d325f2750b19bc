#include "VetraNative/Notch/PanelMemory.h"

#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Panel/Tiles/StillCanvas.h"
#include "VetraNative/Support/GiveBack.h"

namespace vetra::PanelMemory {

void giveBack() {
    PaintCache::clear();
    StillCanvas::clearCache();
    GelArt::clearCache();
    ShadowImage::clearComposed();
    PosterStage::letGoHidden();
    ScratchImage::letGoKept();
    GiveBack::now();
    // The views' code and constant data a use of the panel ran across, the code of the
    // screens it showed; the next open maps back what it runs.
    GiveBack::filePages();
}

} // namespace vetra::PanelMemory
