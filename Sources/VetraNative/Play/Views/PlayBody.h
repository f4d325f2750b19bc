#pragma once

#include "VetraNative/Play/Views/PlayTile.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace vetra {

class KitTween;
class PlayHint;
class PlayLine;
class RollingNumber;

// Shows a board dimmed and scaled about its centre; draws it untouched at full opacity and
// scale (and is then switched off by its owner).
class PlayBoardLook : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PlayBoardLook(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
    void set(double opacity, double scale);
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }

protected:
    void draw(QPainter* painter) override;

private:
    double opacity_ = 1;
    double scale_ = 1;
};

// The overlay of every phase but playing: the hero picture, the title and best before a
// game; "Paused" with the score; the result after a game; the buttons and, before a game,
// the key hints. Rebuilt whenever what it shows changes.
class PlayVeil : public QWidget {
    Q_OBJECT
public:
    explicit PlayVeil(PlayTile& tile, QWidget* parent = nullptr);
    // The buttons shown now ("Undo", "Play", "Resume", "Play again"), for checks.
    QStringList buttons() const;
    // The text lines shown now, top to bottom.
    QStringList lines() const;
    bool showsBadge() const { return badge_ != nullptr; }
    RollingNumber* scoreNumber() const { return scoreNumber_; }

    // The hero picture and the key hints shown now (absent outside the ready veil), for checks.
    QWidget* hero() const { return hero_; }
    QWidget* keys() const { return keys_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    // A short play area keeps the veil whole: the hero picture shrinks (to half its height at
    // most), then the key hints go.
    void fit();
    PlayTile& tile_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    QWidget* hero_ = nullptr;
    QWidget* keys_ = nullptr;
    QWidget* badge_ = nullptr;
    RollingNumber* scoreNumber_ = nullptr;
    PlayTile::Phase builtPhase_ = PlayTile::Phase::playing;
};

// The play area of the Play tile: the chosen game's board, the hint capsule of a new game
// and the veil, stacked; a click anywhere no button takes presses the board; hovering is
// reported to the tile; the board shakes when a game ends.
class PlayBody : public QWidget {
    Q_OBJECT
public:
    explicit PlayBody(PlayTile& tile, QWidget* parent = nullptr);
    ~PlayBody() override;

    QWidget* board() const { return board_; }
    PlayVeil* veil() const { return veil_; }
    PlayHint* hint() const { return hint_; }
    // What the board shows now (its opacity and scale) and where it is going.
    double boardOpacity() const;
    double boardScale() const;
    double boardOpacityTarget() const;
    double shakeOffset() const { return shakeX_; }
    bool hintShown() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void makeBoard();
    void phaseMoved(bool animated);
    void applyLook();
    void place();
    void updateHint(bool animated);
    void updateVeil(bool animated);
    void shake();
    void shakeFrame(double mediaTime);

    PlayTile& tile_;
    QWidget* board_ = nullptr;
    PlayBoardLook* look_ = nullptr;
    PlayHint* hint_ = nullptr;
    PlayVeil* veil_ = nullptr;
    QGraphicsOpacityEffect* veilFade_ = nullptr;
    KitTween* opacity_ = nullptr;
    KitTween* scale_ = nullptr;
    KitTween* hintIn_ = nullptr;
    KitTween* veilIn_ = nullptr;
    double shakeX_ = 0;
    double shakeStart_ = 0;
    QMetaObject::Connection shakeFrames_;
    bool pressed_ = false;
};

} // namespace vetra
