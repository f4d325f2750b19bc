#pragma once

#include "VetraCore/Notch/Goo.h"
#include "VetraCore/Notch/IslandMotion.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandPlace.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QPoint>

namespace vetra {

class BarHooks;

// The clock in the pill's wing and its trip to the open panel's control bar. The pill clock
// is a text layer in the pets layer, faded in while it has its place there. A morph between
// collapsed and expanded carries its text to the bar's time text (or back) in a traveller
// above the panel and under the pill's mask: three keyframe animations (the position, and
// the two texts' opacities cross-fading the pill's look into the bar's), built once per
// morph. The bar hears through `BarHooks` that the traveller stands in for its text
// (`clockHeld`) and when its weekday may slide in (`dayIn`); the steps after the landing run
// on carrier animations of the traveller and check the morph's token.
class IslandClock : public QObject {
public:
    IslandClock(const IslandMorphState& morph, const LayerPtr& pets, const LayerPtr& clip, const QSizeF& size);

    // The clock has been handed over to the control bar.
    std::function<void()> onLand;
    // True while the bar shows only as part of a picture of the panel, taken with its time
    // text held clear and its weekday out: the traveller then stands in at the bar till the
    // morph settles and the live panel is back, and the weekday slides in beside it on time
    // (`travelDay`), as the bar's own would.
    std::function<bool()> barIsPicture;
    // Where the travelling clock reads and writes the bar's clock state (none unless set: the
    // clock then aims at where the bar will put its text, and tells no bar).
    void setBarHooks(BarHooks* hooks) { barHooks_ = hooks; }
    BarHooks* barHooks() const { return barHooks_; }

    const std::optional<QString>& text() const { return text_; }
    // False when the text is the same; a minute that turns during the trip shows on the
    // traveller at once.
    bool setText(const std::optional<QString>& text);
    // Lays the pill clock out in the wing (the wide pill's faces zone, or beside the capped
    // pill's end); `shown` while it has its place there.
    void layout(const IslandPlace& place, bool shown);

    // ---- the trip
    // Plans the trip along a morph from `from` to `to`; nothing travels when the pill clock
    // is not laid out (`laidOut`), for the rest it leaves, or under reduced motion.
    void travel(const MorphPlan& plan, IslandMode from, IslandMode to, ClockMorph::Rest rest, bool laidOut,
                const IslandGeometry& geometry, const NotchMetrics& metrics);
    // The morph landed in `mode`.
    void land(IslandMode mode);
    // The live panel, and with it the bar, is back where its picture stood: the bar takes the
    // clock over and the stand-in goes in this very frame, rather than drawing beneath the
    // bar's own text till a linger ends.
    void barShownLive();
    bool travelling() const { return travelling_; }
    // The left edge, at the vertical middle, of the clock text in the pill and in the bar.
    QPointF pillAnchor() const;
    QPointF barAnchor(const IslandGeometry& geometry, const NotchMetrics& metrics) const;

    const std::shared_ptr<TextLayer>& layer() const { return layer_; }
    const LayerPtr& traveller() const { return traveller_; }
    const std::shared_ptr<TextLayer>& travelPill() const { return travelPill_; }
    const std::shared_ptr<TextLayer>& travelBar() const { return travelBar_; }
    const std::shared_ptr<TextLayer>& travelDay() const { return travelDay_; }
    // The layer the trip runs in (the fades go under it).
    const LayerPtr& travelRoot() const { return travelRoot_; }

private:
    void paintTraveller(const QString& text);
    // The weekday slides in at the bar's place for it, the panel's left edge and top (in the
    // island's layer space) given.
    void dayAtBar(double panelLeft, double top);
    void handOverToBar();
    void endTravel();
    void barClockHeld(bool held);
    void barDayIn(bool in);

    const IslandMorphState& morph_;
    std::optional<QString> text_;
    std::shared_ptr<TextLayer> layer_;
    LayerPtr travelRoot_, traveller_;
    std::shared_ptr<TextLayer> travelPill_, travelBar_, travelDay_;
    bool travelling_ = false;
    BarHooks* barHooks_ = nullptr;
};

} // namespace vetra
