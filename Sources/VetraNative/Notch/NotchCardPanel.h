#pragma once

#include "VetraNative/Notch/NotchCardView.h"
#include "VetraNative/Notch/NotchCards.h"

#include <QWidget>

namespace vetra {

// The card window: a frameless dock above the notch window on every desktop, out of task
// bars and pagers, never taking focus. Its X shape follows the card and its caret, so the
// rest of the window neither draws nor takes clicks; with a compositor it is translucent
// and the shape leaves room for the card's shadow. Main thread only.
class NotchCardPanel : public QWidget, public NotchCardWindow {
    Q_OBJECT
public:
    NotchCardPanel(NotchCardModel& model, NotchCardView::Actions actions);

    // The window the app makes for the cards: buttons reach `cards` and the updater.
    static std::unique_ptr<NotchCardWindow> make(NotchCardModel& model, NotchCards& cards);

    NotchCardView* view() const { return view_; }
    bool translucent() const { return translucent_; }

    void orderFront() override;
    void orderOut() override;
    void moveTo(const QPointF& topLeft) override;

private:
    void reshape();

    NotchCardView* view_;
    bool translucent_ = false;
};

} // namespace vetra
