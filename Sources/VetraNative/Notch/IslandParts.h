#pragma once

#include "VetraCore/Panel/Mood.h"
#include "VetraNative/Layers/Layer.h"

namespace vetra {

// What the island needs of the wing mascot: its layer (framed by the island in its cell)
// and its mood. The mascot component implements it and is handed to
// IslandView::setMascot; without one the wing shows no mascot.
class IslandMascot {
public:
    virtual ~IslandMascot() = default;
    virtual LayerPtr layer() const = 0;
    virtual void show(Mood mood, bool animated) = 0;
};

// What the island needs of the music bars: their layer (25 by 16, framed by the island)
// and whether they run. Handed to IslandView::setMusicBars.
class IslandMusicBars {
public:
    virtual ~IslandMusicBars() = default;
    virtual LayerPtr layer() const = 0;
    virtual void setRunning(bool running) = 0;
};

} // namespace vetra
