#pragma once

#include "VetraCore/Panel/PeekAsk.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <functional>
#include <optional>
#include <QList>
#include <QPainterPath>

namespace vetra {

// The coloured halo around the pill while a notice peeks: a soft bloom (the coloured
// shadow of a black copy of the outline) behind the island, and a thin rim along the
// outline above it. The island owns one, puts `below()` under and `above()` over its other
// layers, keeps the outline current and shows or hides it with peeks. Main thread only.
namespace NoticeGlow {

// A tone's colour: the token's dark-theme colour; a grey of the tone's level in the mono
// style or with a monochrome skin.
QColor color(const Tone& tone);
// The colour token of a live-line kind's clock tone, by the kind's raw value ("ringing",
// "timer", ...): "pink", "blue", "ink-violet", "ink-green", "ink-amber" or "ink-teal".
QString clockToken(const QString& liveKind);

// The pill's outline: a straight top edge (the screen edge, the top in y-up geometry)
// with square corners, both lower corners quarter arcs of the radius (limited to half
// the width and height; a negative radius is 0). One structure for every radius.
QPainterPath outline(const QRectF& rect, double radius);
// The bloom's shadow: the outline and a band 14 points wide around it.
QPainterPath shadowPath(const QPainterPath& outline);

// The glow's layers and their animations.
class Glow {
public:
    Glow();

    const LayerPtr& below() const { return below_; }
    const LayerPtr& above() const { return above_; }
    const std::shared_ptr<ShapeLayer>& bloom() const { return bloom_; }
    const std::shared_ptr<ShapeLayer>& rim() const { return rim_; }
    const std::optional<Tone>& tone() const { return tone_; }

    // Whether the system asks for less motion (the glow follows the system's switch alone).
    std::function<bool()> systemReducesMotion = [] { return false; };

    void layout(const QRectF& frame);
    void show(const Tone& tone);
    void hide();
    void restyle();
    // The outline of a shape at rest: bloom and rim paths and the bloom's shadow path.
    void setOutline(const QPainterPath& outline);
    // The outline through a morph: one path per key time.
    void follow(const QList<QPainterPath>& paths, const QList<double>& keyTimes, double duration);

private:
    void paint();

    LayerPtr below_, above_, rimMask_;
    std::shared_ptr<ShapeLayer> bloom_, rim_;
    std::optional<Tone> tone_;
};

} // namespace NoticeGlow

} // namespace vetra
