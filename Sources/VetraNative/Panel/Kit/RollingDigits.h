#pragma once

#include "VetraNative/Panel/Kit/Motion.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QPainter;
class QWidget;

namespace vetra {

class KitTween;

// A one-line figure whose changed characters roll when it changes, counting up: the old
// character rises out of its cell as the new one rises in from below, both fading. The
// characters that stay the same (matched from the right, as a number's digits are) hold
// still. Runs on the kit's tween, so it moves on the layer engine's frame clock.
class RollingDigits : public QObject {
    Q_OBJECT
public:
    RollingDigits(QWidget* owner, const QString& text);

    // Shows `text`, rolling the changed characters along `curve` (a curve of no length, or
    // the same text, changes at once / nothing).
    void set(const QString& text, const MotionCurve& curve);
    const QString& text() const { return text_; }
    // The text rolling out, while it rolls.
    const QString& previous() const { return previous_; }
    // 0 as a roll begins, 1 at rest.
    double progress() const;
    bool rolling() const;

    // Draws the figure left-aligned in `rect`, vertically centred, as it shows now.
    void paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour) const;
    // Draws `fresh` rolling in over `old` at `progress` (1: only `fresh`, still).
    static void paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
                      const QString& old, const QString& fresh, double progress);

private:
    KitTween* tween_;
    QString text_, previous_;
};

} // namespace vetra
