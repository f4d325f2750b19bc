#pragma once

#include "VetraNative/Layers/Layer.h"
#include "VetraNative/Panel/Kit/Motion.h"

#include <functional>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vetra {

// One animated number of a kit view (a hover blend, a badge's presence, a roll's progress,
// a highlight's place). It moves on the layer engine: the number is the presentation of an
// undrawn layer, so the frame clock drives it and a test steps it with an injected time.
// While it moves, every frame repaints the owner and runs `onFrame`; once it rests the
// clock no longer wakes it. Under a part of a shown window that was hidden on purpose a move
// lands at its first frame.
class KitTween : public QObject {
    Q_OBJECT
public:
    KitTween(QWidget* owner, double value);
    ~KitTween() override;

    // What shows now.
    double value() const;
    // Where it goes (or rests).
    double target() const { return target_; }
    bool moving() const;

    // Moves from what shows now to `to` along `curve`, `delay` seconds from now. A curve of
    // no length jumps; a move to where it already goes changes nothing.
    void animate(double to, const MotionCurve& curve, double delay = 0);
    // Jumps to `to`, ending any move.
    void set(double to);

    std::function<void()> onFrame;

private:
    void frame();
    QPointer<QWidget> owner_;
    LayerPtr layer_;
    double target_;
    QMetaObject::Connection frames_;
};

} // namespace vetra
