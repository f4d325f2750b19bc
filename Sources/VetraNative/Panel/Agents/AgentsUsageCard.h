#pragma once

#include <functional>

class QWidget;

namespace vetra {

// The card the agents screen places first in its row, ahead of the session cards. The row
// gives it the height of its cards and puts the card's top-left corner where the row wants
// it; the widget itself may reach `shadowMargin()` past the card on every side. A hidden
// card takes no room. Main thread only.
class AgentsUsageCard {
public:
    virtual ~AgentsUsageCard() = default;
    // The widget the row holds (the card itself).
    virtual QWidget* widget() = 0;
    // The card's width in the row, without its shadow margin.
    virtual double widthInRow() const = 0;
    virtual double shadowMargin() const = 0;
    virtual void setCardHeight(double height) = 0;
};

// Makes the card as a child of `parent`, which owns it; an empty maker or a null card
// means the row has none.
using AgentsUsageCardMaker = std::function<AgentsUsageCard*(QWidget* parent)>;

} // namespace vetra
