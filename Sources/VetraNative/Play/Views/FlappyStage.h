#pragma once

#include "VetraCore/Play/Flappy.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Layers/LayerHost.h"

#include <optional>
#include <QImage>
#include <vector>

class QPainter;

namespace vetra {

class PlayTile;

// The pictures of the flapping-bird game, drawn with y downwards.
namespace FlappyArt {
// The 320 by 224 sky: a tint-blue to tint-pink gradient with two faint clouds.
void sky(QPainter& painter, ThemeName theme);
// A pipe whose body fills `body`, its cap at the bottom end or the top end.
void pipe(QPainter& painter, const QRectF& body, bool capAtBottom, ThemeName theme);
// The bird around `centre`, turned by `tilt` radians: its body, cheeks and the visor.
void bird(QPainter& painter, QPointF centre, double radius, double tilt, bool alive, ThemeName theme);
} // namespace FlappyArt

// The flapping-bird world as one layer holding a pre-drawn sky, a pool of pipe layers and the
// bird. The pictures are drawn once per scale, scheme and screen at the screen's own pixel
// density and the world is laid out in points (world points times the scale), so a frame
// copies them pixel for pixel: it only moves, shows, hides and turns the layers.
class FlappyStage : public LayerHost {
    Q_OBJECT
public:
    explicit FlappyStage(QWidget* parent = nullptr);

    // Points per world point, the scheme and the screen's pixels per point (the widget's
    // own when 0); unchanged values cost nothing, a scale of 0 is ignored.
    void configure(double scale, ThemeName theme, double pixelRatio = 0);
    void invalidate() { theme_.reset(); }
    void show(const Flappy& flappy);

    double scale() const { return scale_; }
    const LayerPtr& world() const { return world_; }
    const LayerPtr& bird() const { return bird_; }
    struct Pair {
        LayerPtr top, bottom;
    };
    const std::vector<Pair>& pipes() const { return pipes_; }
    bool birdAlive() const { return birdAlive_; }

private:
    void addPipePair();
    LayerPtr world_, sky_, bird_;
    std::vector<Pair> pipes_;
    double scale_ = 0;
    double pixelRatio_ = 0;
    std::optional<ThemeName> theme_;
    QImage top_, bottom_, alive_, dead_;
    bool birdAlive_ = true;
};

// The flapping-bird board: the world scaled into the box in a well, the score pill while a
// round is on; a press flaps (or starts a round), once per press.
class FlappyBoard : public QWidget {
    Q_OBJECT
public:
    explicit FlappyBoard(PlayTile& tile, QWidget* parent = nullptr);
    FlappyStage* stage() const { return stage_; }
    double scale() const { return scale_; }
    QRectF boardRect() const { return board_; }
    bool showsScore() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    PlayTile& tile_;
    FlappyStage* stage_;
    QWidget* pill_;
    double scale_ = 0;
    QRectF board_;
    bool pressed_ = false;
};

} // namespace vetra
