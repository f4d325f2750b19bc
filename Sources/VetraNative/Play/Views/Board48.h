#pragma once

#include "VetraCore/Play/PlayGeometry.h"
#include "VetraCore/Play/Twenty48.h"

#include <array>
#include <optional>
#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vetra {

class PlayBadge;
class PlayStat;
class PlayTile;
class PressStyle;

// The on-screen arrows of 2048 around an undo button, 84 points square.
class DPad : public QWidget {
    Q_OBJECT
public:
    explicit DPad(PlayTile& tile, QWidget* parent = nullptr);
    QAbstractButton* arrow(int move) const { return arrows_[move]; } // up, down, left, right
    QAbstractButton* undo() const { return undo_; }

private:
    void refresh();
    PlayTile& tile_;
    QAbstractButton* arrows_[4] = {};
    QAbstractButton* undo_ = nullptr;
};

// The 2048 board: a 4 by 4 well whose tiles slide from their old cells to their new ones,
// swallowed tiles sliding under their partner, merged tiles popping and new tiles growing
// in; beside it the score, the best (or the hint, or the "2048!" badge) and the d-pad.
class Board48 : public QWidget {
    Q_OBJECT
public:
    explicit Board48(PlayTile& tile, QWidget* parent = nullptr);

    const PlayGeometry::Board48& geometry48() const { return g_; }
    QRectF grid() const { return grid_; }
    // Where a live tile shows now (its cell's rectangle, moved and scaled), and its opacity.
    struct Shown {
        QRectF rect;
        double scale = 1;
        double opacity = 1;
    };
    std::optional<Shown> shown(int id) const;
    bool moving() const;
    // What the side column shows under the score: "badge", "best" or "hint".
    QString sideKind() const;
    DPad* pad() const { return pad_; }
    PlayStat* scoreStat() const { return score_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Motion48 {
        QPointF from, to; // cell corners
        double start = 0;
        bool slides = false;
        double popStart = -1;
        double appearStart = -1;
    };
    void boardMoved(bool slid);
    void refreshSide();
    void layoutParts();
    void frame();
    QPointF cornerOf(int r, int c) const;
    Shown shownAt(const Motion48& m, double now) const;
    void paintTile(QPainter& p, const QRectF& rect, int value, double scale, double opacity) const;

    PlayTile& tile_;
    PlayGeometry::Board48 g_;
    QRectF grid_;
    QWidget* side_;
    PlayStat* score_;
    PlayStat* best_;
    PlayBadge* badge_;
    QWidget* hint_;
    DPad* pad_;
    QHash<int, Motion48> motions_;      // live tiles
    QHash<int, Motion48> goneMotions_;  // swallowed tiles
    QHash<int, std::array<int, 3>> cells_; // row, column and value of each live tile last time
    QHash<int, int> bumps_;
    QMetaObject::Connection frames_;
};

} // namespace vetra
