#pragma once

#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class QPainter;
class QPainterPath;
class QVariantAnimation;

namespace vetra {

class KitTween;
class RollingDigits;
class Tile;
class TileContext;

// The scheme a widget draws in: dark inside a night tile's card, else the app's.
ThemeName tileScheme(const QWidget* widget);

// The og skin's dark wash over a toned fill: a top-to-bottom sheen and, for tones with an
// ink of their own, a saturated glow from the top-leading corner. Nothing in light
// schemes or other skins.
void paintDarkToneWash(QPainter& painter, const QPainterPath& shape, const QString& tone, ThemeName scheme);

// A tile card's ground for the current material and skin, without its shadow: the tone
// fill (surface for the solid apple look), the dark wash or the paper outline.
void paintTileGround(QPainter& painter, const QRectF& rect, const QString& tone, ThemeName scheme);
// The ground's shadow token for a card: "sh-2" while lifted, none on paper.
QString tileGroundShadow(bool lifted);

// The head row of a card: glyph, title, meta and the tile's actions at the trailing edge.
class TileHead : public QWidget {
    Q_OBJECT
public:
    TileHead(const QString& title, const QString& meta, const TileGlyph& glyph, QWidget* actions,
             QWidget* parent = nullptr);
    // Shows a new meta text, its changed digits rolling up along `curve`.
    void setMeta(const QString& meta, const MotionCurve& curve);
    const QString& meta() const { return meta_; }
    bool metaRolling() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString title_;
    QString meta_;
    RollingDigits* metaRoll_;
    TileGlyph glyph_;
    QPointer<QWidget> actions_;
};

// The card every tile of the rail sits in: a head row (when the tile has a title), the
// tile's body taking what is left, an optional foot; the toned ground, a backdrop under
// the content, and a glow over the card. A hovered card of an open panel rises 2 points.
// The card's shadow reaches beyond it, so whoever lays the cards out paints it
// (paintShadow) behind them.
class TileFrame : public QWidget {
    Q_OBJECT
public:
    // When the tile's own views (its backdrop, head, body and foot) are made: with the card, or
    // at the first `fill` (a rail's card far from its view waits until the rail nears it).
    enum class Fill { now, later };
    // The glow follows `rail`'s sends (none: no glow).
    TileFrame(Tile& tile, TileContext& ctx, double height, RailController* rail, QWidget* parent = nullptr,
              Fill fill = Fill::now);
    ~TileFrame() override;

    Tile& tile() const { return tile_; }
    // Makes the tile's own views, once; a card made with Fill::now has them already.
    void fill();
    bool filled() const { return filled_; }
    bool hover() const { return hover_; }
    // Whether the card is still on its way up to its risen place or down to its resting one.
    bool lifting() const;
    // Rises or sinks by where the pointer is (`global`, on the screen) and the widget of the
    // window there (`under`; none when the pointer is off the window): the rail asks each
    // time it moves its cards, and each time the pointer moves over the window.
    void followPointer(QPoint global, const QWidget* under);
    // The card's place in its parent at rest (the lift is applied on top).
    void setRestPosition(QPoint at);
    void setCardHeight(double height);
    // Paints the ground's shadow behind the card, in the parent's coordinates.
    void paintShadow(QPainter& painter) const;
    ThemeName scheme() const;
    TileHead* head() const { return head_; }
    QWidget* body() const { return body_; }
    // Where the keys go when the card is reached by them: its first field, else its first
    // control, else the tile's body (whose own keys they are). Makes the card's views first
    // when they are not made yet.
    QWidget* keysHome();
    TileGlowView* glow() const { return glow_; }
    // Takes up the tile's meta text when it has changed. Called whenever the card paints
    // (which any repaint of its content brings about) and when the panel opens.
    void refreshMeta();
    // How far the ground's shadow has crossed from its resting token to its lifted one.
    double shadowMix() const;

    QSize sizeHint() const override;

signals:
    void hoverChanged(bool hover);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    // The keys stay on the card: see the .cpp.
    bool focusNextPrevChild(bool next) override;

private:
    void setHover(bool on);
    void place();
    void placeGlow();

    Tile& tile_;
    TileContext& ctx_;
    double height_;
    QPoint rest_;
    bool hover_ = false;
    QVBoxLayout* column_ = nullptr;
    bool filled_ = false;
    TileHead* head_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* backdrop_ = nullptr;
    QPointer<TileGlowView> glow_;
    QPointer<RailController> rail_;
    double lift_ = 0;
    QVariantAnimation* liftAnim_ = nullptr;
    KitTween* shadowMix_ = nullptr;
};

} // namespace vetra
