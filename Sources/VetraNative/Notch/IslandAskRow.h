#pragma once

#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"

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
// A card takes no answer as it comes: it answers through the one guard every control that
// answers an ask goes through (`AnswerGuard`), armed each time a card is laid out (and made to
// wait again once its opening has landed). Meanwhile the buttons show faded and a click on the
// card answers nothing, and a press that began before they were ready never answers it, so a
// click meant for what stood there before (the last card, the pill) cannot approve this one.
class IslandAskRow : public QObject {
public:
    static constexpr double guardSeconds = AnswerGuard::seconds;
    static constexpr double waitingOpacity = AnswerGuard::waitingOpacity;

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
    void setGuard(double seconds) { guard_.setWait(seconds); }
    double guard() const { return guard_.wait(); }
    // The card's opening has landed: its buttons wait the whole guard from now, if they
    // were still waiting.
    void landed();
    // The buttons take an answer now.
    bool ready() const { return asking_ && guard_.ready(); }
    // A press began on the island (`second`: the second press of a double click): only one
    // that began while this card was ready may answer it when it is let go.
    void pressed(bool second = false) {
        guard_.pressed();
        pressOnCard_ = asking_ || (second && lastOnCard_);
    }
    bool pressTakes() const { return asking_ && guard_.pressTakes(); }
    // The press under way is a card's: it began on a card, or is the second press of a double
    // click whose first went to one. Its release answers that card or does nothing; it is
    // never a click on the pill once the card has been answered or has gone.
    bool pressOnCard() const { return pressOnCard_; }
    // The press was let go; the next one may be the second of a double click on its card.
    void released() { lastOnCard_ = pressOnCard_; }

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
    AnswerGuard guard_;
    bool pressOnCard_ = false, lastOnCard_ = false;
};

} // namespace vetra
