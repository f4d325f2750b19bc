#pragma once

#include <QImage>
#include <QWidget>

namespace vetra {

// A square picture of the mascot's face for a sprite set and a state ("sleepy",
// "working", ...). In the plain mascot look it is the plain face; a set or state the
// atlas lacks draws a "raised" circle at 70 % of the size.
class Face : public QWidget {
    Q_OBJECT
public:
    Face(const QString& set, const QString& state, double size, QWidget* parent = nullptr);
    void setState(const QString& state);
    QSize sizeHint() const override;

    // Draws a face into `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& set, const QString& state);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString set_, state_;
    double size_;
};

// The still rest frame of a state in the sprite atlas (grey in a grey look; kept once
// cut), or a null image; and the crown tile of the professional look.
QImage mascotStill(const QString& set, const QString& state);
bool paintPlainFace(QPainter& painter, const QRectF& rect);

} // namespace vetra
