#pragma once

#include "VetraCore/Play/PlayGame.h"
#include "VetraNative/Panel/Tiles/StillCanvas.h"

namespace vetra {

// The still picture of a game above its title on the ready veil, drawn once per scheme,
// look, size and scale from the shapes and colours of the game's board.
class PlayHero : public StillCanvas {
    Q_OBJECT
public:
    explicit PlayHero(PlayGame game, QWidget* parent = nullptr);
    PlayGame game() const { return game_; }
    // Draws the picture of a game into a box of `size` points.
    static void draw(QPainter& painter, PlayGame game, QSizeF size, ThemeName scheme);

private:
    PlayGame game_;
};

} // namespace vetra
