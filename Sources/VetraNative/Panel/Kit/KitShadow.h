#pragma once

#include "VetraCore/Theme/ThemeName.h"

#include <QGraphicsEffect>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace vetra {

// Draws the outer shadows of a shadow token ("sh-near", "sh-2", ...) behind `shape`: each
// shadow of the token's list is the shape moved by its offset, grown by its spread and
// softened over its blur with a few widening strokes. Inset shadows are left out.
void paintThemeShadow(QPainter& painter, const QPainterPath& shape, const QString& token, ThemeName scheme);

// The token's shadow list as the current style and skin give it for `scheme` (empty when
// the token is unknown), and how far its outer shadows reach past the shape in points. Given
// the shape's size, a shadow whose negative spread shrinks that shape to nothing is left out,
// as it is drawn.
QString themeShadowText(const QString& token, ThemeName scheme);
double themeShadowReach(const QString& token, ThemeName scheme, const QSizeF& shape = {});

// Lets a widget's shadow fall past its own rectangle, as a card's does. What a widget paints
// is cut to its rectangle, and a round button fills its square to the edge: its hover shadow
// drawn there showed as a grey square under the disc. Set on the widget, this draws `paint`
// (the shadow, in the widget's coordinates) first and the widget over it; the room it takes
// past the rectangle is the reach of the tokens `paint` may draw, in either scheme.
// A widget without children hands over its own `face` (what its paint event draws) and the
// effect draws it on the same painter. Qt's copy of the widget would do for the screen, but
// drawn into a picture of a larger tree (QWidget::render: the panel's picture of its tiles)
// it lands off by the widget's place in its parent once more, and the disc and its symbol
// were cut away while the shadow stood alone.
class ShadowOutside : public QGraphicsEffect {
public:
    ShadowOutside(QStringList tokens, std::function<void(QPainter&)> paint, std::function<void(QPainter&)> face = {},
                  QObject* parent = nullptr);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QStringList tokens_;
    std::function<void(QPainter&)> paint_;
    std::function<void(QPainter&)> face_;
};

} // namespace vetra
