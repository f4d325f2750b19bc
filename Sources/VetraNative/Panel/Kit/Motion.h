#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Theme/Theme.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QPainter;
class QVariantAnimation;
class QWidget;

namespace vetra {

// One named movement: a spring (response and damping fraction, like the springs of the
// island), an ease-out, a linear timing or a cubic timing curve over a duration.
struct MotionCurve {
    enum class Kind { spring, easeOut, linear, bezier };
    Kind kind = Kind::linear;
    double response = 0; // springs, seconds
    double damping = 1;  // springs, damping fraction
    double duration = 0; // ease-out, linear and bezier, seconds
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1; // bezier control points

    static MotionCurve bezier(double x1, double y1, double x2, double y2, double duration);

    // Progress (0 at the start, 1 at rest; springs may overshoot) t seconds in.
    double at(double t) const;
    // How long it runs: the duration, or the time a spring takes to settle within 0.1 %.
    double length() const;
    // The same movement over length(), for Qt's property animations.
    QEasingCurve easing() const;
    int lengthMs() const;
};

namespace Motion {
const MotionCurve& spring();    // response 0.42 s, damping 0.72
const MotionCurve& snappy();    // response 0.28 s, damping 0.82
const MotionCurve& pressDown(); // ease-out 0.1 s
const MotionCurve& pressUp();   // response 0.35 s, damping 0.55
const MotionCurve& fade();      // ease-out 0.18 s
const MotionCurve& cut();       // linear 0 s
// Theme::enter() as a kit movement (for KitTween): control points (0.23, 1) and (0.32, 1)
// over 0.22 s.
const MotionCurve& enter();
} // namespace Motion

// The movement of a kit control's change: none when the skin keeps the panel still, a fade
// under reduce motion (the theme controller's answer), else the control's own `spring`.
const MotionCurve& kitMotion(const MotionCurve& spring);

// What a kit button shows for its press state: scaled 0.95 about its centre while pressed
// (not under reduce motion), dimmed to 0.45 when disabled and to 0.7 while pressed under
// reduce motion.
struct PressLook {
    double scale = 1;
    double opacity = 1;
    bool operator==(const PressLook&) const = default;
};
PressLook pressLook(bool pressed, bool enabled, bool reduceMotion);
// The movement into a press state: pressDown going down, pressUp coming up.
const MotionCurve& pressCurve(bool pressed);

// Gives a button the kit's press feedback. The button's own paint code calls apply() to
// scale and dim what it draws; the animator repaints the button while it moves.
class PressStyle : public QObject {
    Q_OBJECT
public:
    // `reduceMotion` is asked at every change (the theme controller's answer by default).
    PressStyle(QAbstractButton* button, std::function<bool()> reduceMotion = {});
    PressLook look() const { return look_; }
    PressLook target() const { return target_; }
    // Scales about the centre of `rect` and sets the opacity on the painter.
    void apply(QPainter& painter, const QRectF& rect) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QAbstractButton> button_;
    std::function<bool()> reduceMotion_;
    QVariantAnimation* animation_ = nullptr;
    PressLook from_, look_, target_;
};

// How one kit view swaps its content for another: not at all (an instant change), a fade,
// or a fade with a blur of `kitSwapBlur` points going out and coming in.
enum class KitSwap { instant, fade, fadeBlur };
inline constexpr double kitSwapBlur = 3;
KitSwap kitSwap(const SkinSpec& spec, bool reduceMotion);
// The swap for the current skin and the theme controller's reduce-motion answer.
KitSwap kitSwap();
// Blurs a widget by `radius` points (0 removes the blur).
void applyBlur(QWidget* widget, double radius);

// What a tile hands down to the controls inside it: its ink, its glyph and its scheme. A
// widget outside any tile reads the ink "ink", no glyph and the app's scheme.
namespace TileEnvironment {
void setInk(QWidget* tile, const TokenStyle& ink);
TokenStyle ink(const QWidget* widget);
void setGlyph(QWidget* tile, const TileGlyph& glyph);
TileGlyph glyph(const QWidget* widget);
// A card that is dark of its own (the weather's at night) whatever the app's look: every
// control and text on it draws in the dark scheme.
void setDark(QWidget* tile, bool dark);
bool isDark(const QWidget* tile);
// The scheme a widget draws in: dark inside a dark card, else the app's.
ThemeName scheme(const QWidget* widget);
} // namespace TileEnvironment

} // namespace vetra
