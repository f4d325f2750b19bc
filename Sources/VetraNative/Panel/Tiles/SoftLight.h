#pragma once

#include <QColor>
#include <QWidget>

namespace vetra {

// A blurred round light of one colour (a theme token or a plain colour) for glows behind
// tile art. Its frame is `diameter` points square; the light spills 3 x `blur` points past
// the frame on every side, so the widget itself is that much larger and is placed by its
// frame. The blurred picture is shared per colour, diameter and blur. Takes no input.
class SoftLight : public QWidget {
public:
    SoftLight(QString token, double diameter, double blur, QWidget* parent = nullptr);
    SoftLight(QColor colour, double diameter, double blur, QWidget* parent = nullptr);

    // Places the widget so its frame sits at `frame`'s top-left, in the parent's coordinates.
    void placeFrame(QPointF topLeft);
    QRectF frame() const;
    // Points the light reaches past the frame on every side.
    double spill() const { return 3 * blur_; }
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString token_;
    QColor colour_;
    double diameter_;
    double blur_;
};

} // namespace vetra
