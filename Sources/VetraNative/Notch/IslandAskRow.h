#pragma once

#include "VetraNative/Layers/TextLayer.h"

#include <array>
#include <functional>
#include <optional>
#include <QObject>
#include <QTimer>

namespace vetra {

// The ask card's answer row in the chip: deny, an optional third button and approve, left to
// right. Approving a line that asks for a hold needs the button held for 0.9 s (an owned
// single-shot precise timer, started by the press and stopped by an early release). Under the
// aqua skin the buttons are gel capsules, approve pulsing until answered.
class IslandAskRow : public QObject {
public:
    explicit IslandAskRow(const LayerPtr& chip);

    // The hold on approve ran its full time: the ask is approved.
    std::function<void()> onHeld;

    // Lays the row out: shown for an ask, `hold` when approving needs the hold, from `left`
    // at `top` points below the view's top edge `viewTop`.
    void layout(bool ask, bool hold, double left, double top, double yesW, double noW, const QString& yes,
                const QString& no, const std::optional<QString>& more, double viewTop);
    // Hides the row with the chip's other parts (the third button stays for `keepMore`).
    void hide(bool keepMore);
    // Withdraws the answer row.
    void end();
    // Over approve (true), deny (false) or neither, for a point of the view's layer space.
    std::optional<bool> answer(const QPointF& point) const;
    void beginHold();
    void cancelHold();
    // A press on the pill calms approve's pulse.
    void calm();

    bool asking() const { return asking_; }
    // The line needs the hold to approve.
    bool needsHold() const { return holding_; }
    bool isHolding() const { return holdTimer_.isActive(); }

    // The deny, third and approve buttons (null before the first ask) and approve's label.
    std::array<LayerPtr, 3> buttons() const { return {noLayer_, moreLayer_, yesLayer_}; }
    const std::shared_ptr<TextLayer>& approveLabel() const { return yesText_; }

private:
    void build();
    void finishHold();

    LayerPtr chip_;
    std::shared_ptr<TextLayer> yesText_, noText_, moreText_;
    LayerPtr yesLayer_, noLayer_, moreLayer_, holdFill_;
    bool asking_ = false, holding_ = false;
    QTimer holdTimer_;
};

} // namespace vetra
