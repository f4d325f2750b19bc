#pragma once

#include "VetraCore/Play/Tetris.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <optional>
#include <QImage>
#include <QWidget>

class QPainter;

namespace vetra {

class KitTween;

// The drawings and small views the Play boards share.
namespace PlayArt {

// The mascot's visor centred on `at`, `size` wide, turned by `angle` radians: a "visor"
// rounded bar with two "glow" eye arches.
void drawVisor(QPainter& painter, QPointF at, double size, double angle, ThemeName scheme);
// A drawing rendered once into a picture of `size` points at `scale` pixels per point, for
// layer contents; a null picture for an empty size.
QImage bake(QSizeF size, double scale, ThemeName scheme, const std::function<void(QPainter&)>& draw);
// The well boards sit in: a 14-point rounded rectangle of the tile's ink at 7 %.
QPainterPath wellShape(const QRectF& rect);
void paintWell(QPainter& painter, const QRectF& rect, const QColor& tileInk);
// A face of the current skin at a size and weight, with the display tracking when asked.
QFont font(Theme::Face face, double size, double weight, bool displayTracking = false);
// The colour token of a Tetris kind: the same in both schemes but for J and L.
QString tetrisToken(Tetris::Kind kind, ThemeName scheme);
// The fill and ink tokens of a 2048 value; the ink of values from 8 up follows the fill's
// luminance ("ink-fixed" above 0.6, else "pill-ink").
struct Tokens48 {
    QString fill;
    QString ink;
    bool operator==(const Tokens48&) const = default;
};
Tokens48 colours48(int value, ThemeName scheme);
// The scheme a Play view draws in.
ThemeName scheme(const QWidget* widget);
// The skin animates the panel (a cut otherwise) and motion is not reduced.
bool reduceMotion();

} // namespace PlayArt

// One line of text in a face, size, weight and colour token; not interactive.
class PlayLine : public QWidget {
    Q_OBJECT
public:
    PlayLine(const QString& text, Theme::Face face, double size, double weight, const QString& token,
             bool displayTracking = false, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    QString token_;
};

// A label over a number, for the boards' side columns. With a size and `rolls` the number
// is the kit's RollingNumber; otherwise plain display figures (18 pt without a size) whose
// digits roll in when `rolls` is set.
class PlayStat : public QWidget {
    Q_OBJECT
public:
    using Size = BigTime::Size;
    PlayStat(const QString& label, int value, std::optional<Size> size, bool rolls, QWidget* parent = nullptr);
    void setValue(int value);
    void setRolls(bool rolls);
    int value() const { return value_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont numberFont() const;
    QString label_;
    int value_;
    QString previous_;
    std::optional<Size> size_;
    bool rolls_;
    RollingNumber* rolling_ = nullptr; // the kit's rolling number, when sized and rolling
    KitTween* roll_ = nullptr;
};

// A capsule badge: a symbol and a short text in an ink token on a fill token.
class PlayBadge : public QWidget {
    Q_OBJECT
public:
    PlayBadge(const QString& symbol, const QString& text, const QString& ink, const QString& fill, double padding,
              QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_, text_, ink_, fill_;
    double padding_;
};

// The hint capsule at the bottom of a new untouched game.
class PlayHint : public QWidget {
    Q_OBJECT
public:
    explicit PlayHint(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    // How far it has come in (0 gone, 1 shown): a fade with a scale from 0.9.
    void setShown(double shown);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    double shown_ = 1;
};

} // namespace vetra
