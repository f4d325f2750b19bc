#pragma once

#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Notch/PillFit.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandPeekLine.h"

#include <memory>
#include <optional>

namespace vetra {

class Atlas;
class MascotLayer;

// The bubble's label: a small card hanging below a bubble item that says what the item is,
// with its button and, for an agent, a hide button. It lives in the bubble's root above the
// fanned items, built on first need, and fades in and out.
class IslandLabel {
public:
    explicit IslandLabel(const LayerPtr& host) : host_(host) {}

    // Where the label shows: its rectangle (view space) and the item it describes.
    struct On {
        QRectF rect;
        PillFit::Bubble kind = PillFit::Bubble::agents;
        std::optional<QString> agent;
    };
    // What the label needs of the island around it.
    struct Around {
        double width = 0;       // the view's width
        bool faces = true;      // the mascot look
        Atlas* atlas = nullptr; // the sets the lead pet draws from
        std::optional<IslandLive::Kind> live;
    };
    // Shows the label for `line` below `anchor` (view space); the line's icon names the item.
    void show(const QRectF& anchor, PillFit::Bubble kind, const IslandPeekLine& line, const Around& around);
    void hide();
    const std::optional<On>& on() const { return on_; }

    // The hide button under a point (view space), with a little slack; and the card itself.
    bool hideHit(const QPointF& point) const;
    bool contains(const QPointF& point) const { return on_ && on_->rect.contains(point); }
    void pressHide();
    void pressBack();

    const LayerPtr& back() const { return back_; }
    const LayerPtr& hideButton() const { return hide_; }
    const LayerPtr& button() const { return button_; }
    const std::shared_ptr<TextLayer>& title() const { return title_; }
    const std::shared_ptr<TextLayer>& sub() const { return sub_; }
    const std::shared_ptr<MascotLayer>& pet() const { return pet_; }

private:
    void build();

    LayerPtr host_;
    std::optional<On> on_;
    LayerPtr back_, mark_, hide_, button_;
    std::shared_ptr<TextLayer> title_, sub_, hideText_, buttonText_;
    std::shared_ptr<MascotLayer> pet_;
};

} // namespace vetra
