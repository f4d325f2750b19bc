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
//
// A card takes no answer as it comes: for `guard` seconds after it is laid out (and again
// after its opening has landed) the buttons show faded and a click on the card answers
// nothing, and a press that began before they were ready never answers it, so a click meant
// for what stood there before (the last card, the pill) cannot approve this one. The wait is
// an owned single-shot precise timer.
class IslandAskRow : public QObject {
public:
    // At least this long, as browsers hold their permission prompts' buttons.
    static constexpr double guardSeconds = 0.5;
    // How faded the buttons stand while they take no answer.
    static constexpr double waitingOpacity = 0.35;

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
    // Over approve (true), deny (false) or neither, for a point of the view's layer space;
    // neither while the buttons wait.
    std::optional<bool> answer(const QPointF& point) const;
    void beginHold();
    void cancelHold();
    // A press on the pill calms approve's pulse.
    void calm();

    // How long a new card's buttons wait before they take an answer (`guardSeconds`).
    void setGuard(double seconds);
    double guard() const { return double(guard_.interval()) / 1000; }
    // The card's opening has landed: its buttons wait the whole guard from now, if they
    // were still waiting.
    void landed();
    // The buttons take an answer now.
    bool ready() const { return asking_ && !guard_.isActive(); }
    // A press began on the island: only one that began while this card was ready may answer
    // it when it is let go.
    void pressed();
    bool pressTakes() const { return pressCard_ == card_ && pressReady_ && ready(); }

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
    void arm();
    void fade(double to);

    LayerPtr chip_;
    std::shared_ptr<TextLayer> yesText_, noText_, moreText_;
    LayerPtr yesLayer_, noLayer_, moreLayer_, holdFill_;
    bool asking_ = false, holding_ = false;
    QTimer holdTimer_;
    QTimer guard_;
    // Every card laid out gets a new number; a press remembers the card it began on.
    quint64 card_ = 0, pressCard_ = 0;
    bool pressReady_ = false;
};

} // namespace vetra
