#pragma once

#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandPeekLine.h"

#include <memory>
#include <QFont>
#include <QImage>
#include <QRectF>

namespace vetra {

class Atlas;
class MascotLayer;

// What leads a peek line in the chip and in the bubble's label, and the small rounded
// buttons both carry. Shared by the chip and the label, which each keep their own layers.
namespace IslandLead {

// A white symbol from the bundled icon table, drawn in a square of side `box` at 2x; null
// for a name the table lacks.
QImage symbolImage(const QString& name, double box);
// The picture that leads a line: its image, symbol or app icon (grey in grey looks); without
// the mascot look (`faces` false) the tone's own symbol. Null when the line's pet leads.
QImage image(const IslandPeekLine& line, bool faces);
// The small mascot that leads a line with no picture: made in `host` on first need (with
// atlas sets at hand), then kept in the line colour's set and placed on `frame`. Hidden
// while a picture leads (`led`) and without the mascot look.
void placePet(std::shared_ptr<MascotLayer>& pet, const LayerPtr& host, const IslandPeekLine& line, const QRectF& frame,
              bool led, bool faces, Atlas* atlas);
// The font of the ask card's answer buttons, and a button's width for a word.
QFont answerFont();
double answerWidth(const QString& word);
// A small rounded button for a word (with a chevron when it opens something): its width,
// and its look on `layer` with `text` as its label.
double buttonWidth(const QString& word, bool chevron);
void dressButton(const LayerPtr& layer, const std::shared_ptr<TextLayer>& text, const QString& word, bool chevron);

} // namespace IslandLead

} // namespace vetra
