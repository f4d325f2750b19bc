#pragma once

#include "VetraNative/Panel/Kit/Motion.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vetra {

class KitTween;
class NotchHideStore;
class TileContext;

// How a view looks while it comes or goes: faded, scaled and blurred (points). It scales about
// its horizontal centre at `anchorY` of its height (0.5 its centre, 0 its top edge). The resting
// look is all ones and no blur, wherever its anchor.
struct SwapLook {
    double opacity = 1;
    double scale = 1;
    double blur = 0;
    double anchorY = 0.5;
    bool operator==(const SwapLook&) const = default;
    bool resting() const { return opacity == 1 && scale == 1 && blur == 0; }
};

// Draws a widget with its children in a swap look. It lives only while a view comes or
// goes; at rest the widget draws itself directly.
class SwapEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SwapEffect(QObject* parent = nullptr);
    void setLook(const SwapLook& look);
    const SwapLook& look() const { return look_; }
    // Where the view is between its away look (0) and rest (1).
    KitTween* tween() const { return tween_; }
    void setTween(KitTween* tween) { tween_ = tween; }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    SwapLook look_;
    KitTween* tween_ = nullptr;
};

// The motion rules every view of the agents screen shares, chosen afresh at each use.
namespace AgentMotion {
// A cut when the skin does not animate the panel, a fade under reduce motion, else the
// kit's spring.
const MotionCurve& panelAnimation();
// How cards, the empty state and the ask block come and go.
enum class Transition { none, opacity, opacityScale };
Transition cardTransition();
// The look a card, the empty state or the ask block has while away, by the card
// transition; the resting look when nothing moves.
SwapLook cardAway();
// The look a face has while away, by the kit's swap (a fade, blurred when the skin blurs
// its swaps).
SwapLook swapAway();
// Brings `widget` in from `away` to rest, or takes it out from rest to `away`, along the
// panel animation; `done` runs once it has played (at once when nothing moves: `away` is
// the resting look or the panel animation is a cut); it must not delete the widget at
// once (deleteLater is fine). Returns whether it moves.
bool play(QWidget* widget, const SwapLook& away, bool in, std::function<void()> done = {});
} // namespace AgentMotion

// Whether some of a visible widget lies inside every one of its ancestors (a card
// scrolled out of the row does not). Cheaper than its visible region, which also subtracts
// siblings.
bool inSight(const QWidget* widget);

// Tells `changed` whenever the widget may have come into sight or gone out of it: a move or
// resize of it or of a widget above it (the row scrolls by moving its content, a card slides
// by moving itself), or a new parent. Live effects of a card out of the row's view stand
// still, and one that comes back moves again.
class SightWatch : public QObject {
public:
    SightWatch(QWidget* widget, std::function<void()> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QWidget* widget_;
    std::function<void()> changed_;
    QList<QPointer<QWidget>> chain_;
};

// Whether live effects (pulses, the mascot's loops) may run: the panel is open on the
// agents screen and reduce motion is off.
bool agentsScreenLive(const TileContext& ctx);

// A one-line note for a session hidden from the pill in `hides`, with a "Show" button that
// puts it back. Takes no room for a session that is not hidden, nor without a store.
class HiddenFromNotch : public QWidget {
    Q_OBJECT
public:
    HiddenFromNotch(const QString& id, NotchHideStore* hides, QWidget* parent = nullptr);
    void setId(const QString& id);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF showRect() const;
    bool hidden() const;
    QString id_;
    QPointer<NotchHideStore> hides_;
};

} // namespace vetra
