#pragma once

#include "VetraNative/Panel/Kit/Motion.h"

#include <QGraphicsEffect>
#include <QPixmap>

class QWidget;

namespace vetra {

// How a view that comes or goes shows it: a fade together with a scale from 0.9 about its
// centre, a fade alone under reduce motion, or nothing when the skin keeps the panel still.
enum class KitPop { none, fade, scaleFade };
KitPop kitPop(const SkinSpec& spec, bool reduceMotion);
// The pop of the current skin and the theme controller's reduce-motion answer.
KitPop kitPop();

// Draws a widget `presence` of the way in (0 gone, 1 in place): its picture at that
// opacity, scaled from 0.9 when `scales`. A spring past 1 grows it a little, as it lands.
class PopEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    PopEffect(bool scales, QObject* parent = nullptr);
    void setPresence(double presence);
    double presence() const { return presence_; }
    bool scales() const { return scales_; }

protected:
    void draw(QPainter* painter) override;

private:
    bool scales_;
    double presence_ = 0;
};

// Brings a widget in with the pop along `curve` (under the kit's motion rule), starting
// `delay` seconds from now; once it lands the widget draws as usual again. Nothing moves
// under a still skin.
void popIn(QWidget* widget, const MotionCurve& curve = Motion::spring(), double delay = 0);
// Whether a widget is on its way in.
bool poppingIn(const QWidget* widget);
// Takes a widget out with the pop: it leaves its layout and is deleted once the event in
// hand is over, while a picture of it fades (and shrinks) where it stood, over its parent,
// taking no clicks. Under a still skin it simply goes.
void popOut(QWidget* widget, const MotionCurve& curve = Motion::spring());
// Content that replaces other content fades in under the kit's swap (KitSwap).
void kitSwapIn(QWidget* content);
// What a widget shows now lies over it as a picture and fades away along `curve` (under the
// kit's motion rule), so a change made right after shows as a cross-fade. The picture takes
// no clicks and is named "kitCrossFade". Nothing happens while the widget is not on screen or
// under a still skin.
void crossFade(QWidget* widget, const MotionCurve& curve = Motion::spring());

} // namespace vetra
