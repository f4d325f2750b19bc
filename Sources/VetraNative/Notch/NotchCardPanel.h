#pragma once

#include "VetraNative/Notch/NotchCardView.h"
#include "VetraNative/Notch/NotchCards.h"

#include <QWidget>

namespace vetra {

// The card window: a frameless dock above the notch window on every desktop, out of task
// bars and pagers, never taking focus. The card lies on a frame hanging from the top of the
// screen; the window's X shape follows the card and its caret, so the rest of the frame
// neither draws nor takes clicks. With a compositor it is translucent and only as large as
// the card and its caret as drawn in each frame, the smaller card too while it grows in or
// out (`TopWindows::fit`). Main thread only.
class NotchCardPanel : public QWidget, public NotchCardWindow {
    Q_OBJECT
public:
    NotchCardPanel(NotchCardModel& model, NotchCardView::Actions actions);

    // The window the app makes for the cards: buttons reach `cards` and the updater.
    static std::unique_ptr<NotchCardWindow> make(NotchCardModel& model, NotchCards& cards);

    NotchCardView* view() const { return view_; }
    // Where the card's frame is on screen (global coordinates).
    QRect frame() const;
    bool translucent() const { return translucent_; }

    void orderFront() override;
    void orderOut() override;
    void moveTo(const QPointF& topLeft) override;

private:
    void reshape();

    NotchCardView* view_;
    QPoint origin_;
    bool translucent_ = false;
};

} // namespace vetra
