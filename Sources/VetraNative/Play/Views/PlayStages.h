#pragma once

#include "VetraCore/Play/Snake.h"
#include "VetraCore/Play/Tetris.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Layers/LayerHost.h"

#include <array>
#include <optional>
#include <QPen>
#include <vector>

namespace vetra {

class PlayStat;
class PlayTile;

// The snake's body line: the stroke and its highlight over one polyline, kept in a list
// sized for a full board so a frame never allocates.
class SnakeBodyLayer : public Layer {
public:
    void reserve(size_t points) { points_.reserve(points); }
    void setLine(const QPointF* points, size_t count);
    // The body's pens alive and dead, made here once, and its highlight.
    void setLook(const QColor& alive, const QColor& dead, double bodyWidth, const QColor& shine, double shineWidth);
    void setAlive(bool alive);
    const std::vector<QPointF>& line() const { return points_; }
    QColor bodyColour() const { return bodyPens_[alive_ ? 0 : 1].color(); }
    void drawContent(QPainter& painter, const LayerProperties& p, const RenderContext& context) const override;

private:
    std::vector<QPointF> points_;
    std::array<QPen, 2> bodyPens_; // alive, dead
    QPen shinePen_;
    bool alive_ = true;
};

// The snake drawn on layers that are made once; each frame only moves them and sets the
// body's line (model changes of the layer engine never animate, so no transaction is
// needed). Takes no clicks and no keys. y grows upwards (board row 0 at the top).
class SnakeStage : public LayerHost {
    Q_OBJECT
public:
    explicit SnakeStage(QWidget* parent = nullptr);

    // The cell size in points, the board's rows and the scheme; an unchanged call costs
    // nothing, a cell of 0 is ignored.
    void configure(double cell, int rows, ThemeName theme);
    // Forgets the configuration, so the next configure draws the pictures again (a new look).
    void invalidate() { theme_.reset(); }
    // Draws a snake, `t` of the way through its step, its food `pop` of the way in.
    void show(const Snake& snake, double t, double pop);

    double cell() const { return cell_; }
    const LayerPtr& food() const { return food_; }
    const std::shared_ptr<SnakeBodyLayer>& body() const { return body_; }
    const LayerPtr& head() const { return head_; }
    const std::pair<QColor, QColor>& colours() const { return colours_; }

private:
    std::shared_ptr<SnakeBodyLayer> body_;
    LayerPtr head_;
    LayerPtr food_;
    double cell_ = 0;
    int rows_ = 0;
    std::pair<QColor, QColor> colours_{Qt::black, Qt::black}; // alive, dead
    std::optional<ThemeName> theme_;
    std::vector<QPointF> line_;
};

// The Tetris well drawn on 212 layers made once: 4 for the drop shadow, one per cell of a
// 10 by 20 well, 4 for the falling piece and 4 line-clear bands. Each frame only shows,
// hides, moves and colours them.
class TetrisStage : public LayerHost {
    Q_OBJECT
public:
    struct Flash {
        std::array<int, 4> rows{};
        int count = 0;
        double t = 0; // how far the flash has run (0 to 1)
    };
    explicit TetrisStage(QWidget* parent = nullptr);

    void configure(double cell, bool dark);
    void invalidate() { configured_ = false; }
    void show(const Tetris& tetris, const std::optional<Flash>& flash);

    double cell() const { return cell_; }
    const std::vector<LayerPtr>& cells() const { return cells_; }
    const std::vector<LayerPtr>& piece() const { return piece_; }
    const std::vector<LayerPtr>& ghost() const { return ghost_; }
    const std::vector<LayerPtr>& bands() const { return bands_; }

private:
    std::vector<LayerPtr> make(int n);
    void refreshColours();
    std::vector<LayerPtr> cells_, piece_, ghost_, bands_;
    double cell_ = 0;
    bool dark_ = false;
    bool configured_ = false;
    std::array<QColor, 7> kinds_{};
    QColor muted_, surface_;
};

// The Snake board: a well sized to whole half-point cells with a dot grid, the score as a
// watermark and the snake's stage.
class SnakeBoard : public QWidget {
    Q_OBJECT
public:
    explicit SnakeBoard(PlayTile& tile, QWidget* parent = nullptr);
    SnakeStage* stage() const { return stage_; }
    double cell() const { return cell_; }
    QRectF grid() const { return grid_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    PlayTile& tile_;
    SnakeStage* stage_;
    double cell_ = 0;
    QRectF grid_;
};

// The next Tetris piece in a small well, centred on a 4 by 2 grid of 14-point cells.
class NextPiece : public QWidget {
    Q_OBJECT
public:
    explicit NextPiece(PlayTile& tile, QWidget* parent = nullptr);
    Tetris::Kind kind() const { return kind_; }
    QSize sizeHint() const override { return QSize(76, 48); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PlayTile& tile_;
    Tetris::Kind kind_;
};

// The Tetris board: the well with its dots and stage, and a side column with the score,
// lines, best and the next piece.
class TetrisBoard : public QWidget {
    Q_OBJECT
public:
    explicit TetrisBoard(PlayTile& tile, QWidget* parent = nullptr);
    TetrisStage* stage() const { return stage_; }
    double cell() const { return cell_; }
    QRectF well() const { return well_; }
    PlayStat* scoreStat() const { return score_; }
    PlayStat* linesStat() const { return lines_; }
    PlayStat* bestStat() const { return best_; }
    NextPiece* next() const { return next_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void refreshStats();
    PlayTile& tile_;
    TetrisStage* stage_;
    QWidget* side_;
    PlayStat* score_;
    PlayStat* lines_;
    PlayStat* best_;
    NextPiece* next_;
    double cell_ = 0;
    QRectF well_;
};

} // namespace vetra
