#pragma once

#include "VetraNative/Layers/LayerHost.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace vetra {

// The aqua skin's generated pictures, each made once per parameter and kept for the process.
namespace AquaArt {
// A 4 × 4 point tile: white at `alpha` with its lower half in pale grey at `alpha`.
QImage pinstripe(double alpha);
// A 16-point tile `height` high of white bands at 32 % leaning 45° to the right.
QImage stripes(double height);
// A 256 × 64 point brushed-metal texture (grey with horizontal noise streaks).
QImage brushedMetal();
// Identity of a cached picture, to tell whether two calls gave the same one.
qint64 identity(const QImage& image);
} // namespace AquaArt

// Whether the progress stripes roll: only with motion allowed, the panel open, and the
// screens on with the watched window visible.
struct RollInputs {
    bool reduceMotion = false;
    bool panelOpen = false;
    bool screensOn = true;
    bool windowVisible = true;
};
bool stripesRoll(const RollInputs& inputs);

// The aqua progress bar: a white capsule with a striped fill that rolls while the panel
// can be seen.
class AquaProgress : public QWidget {
    Q_OBJECT
public:
    explicit AquaProgress(QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    void setBarHeight(double height);
    double barHeight() const { return height_; }
    // Re-decided on every change: rolling layer or still stripes.
    void setRollInputs(const RollInputs& inputs);
    bool rolling() const { return rolling_ != nullptr; }
    // The rolling stripes' layer host while the stripes roll, else nothing.
    LayerHost* rollingHost() const { return rolling_; }

    // The fill's width on a bar `width` wide: none at 0 or below, else at least the height.
    static double fillWidth(double fraction, double width, double height);
    // "43 percent".
    static QString accessibleValue(double fraction);
    // Draws the track and, unless rolling, the still fill.
    static void paint(QPainter& painter, const QRectF& rect, double fraction, bool drawStripes);
    static inline const QString rollKey = QStringLiteral("roll");

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    double fraction_ = 0;
    double height_ = 8;
    RollInputs inputs_;
    LayerHost* rolling_ = nullptr;
    LayerPtr stripesLayer_;
};

// Pinstripes repeated over a whole view (the aqua windows' ground).
class Pinstripes : public QWidget {
    Q_OBJECT
public:
    explicit Pinstripes(double alpha, QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& rect, double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double alpha_;
};

// Brushed metal with a sheen, behind the aqua panel's control bar.
class BrushedMetal : public QWidget {
    Q_OBJECT
public:
    explicit BrushedMetal(QWidget* parent = nullptr);
    static void paint(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vetra
