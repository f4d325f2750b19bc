#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace vetra {

class AquaScroller;
class FadeMask;
class RailController;
class TileContext;
class TileFrame;
class TileRegistry;

// One chip of the tab strip: the tile's label, a live dot while the tile is live, and the
// highlight behind the selected chip (painted by the strip, which slides it).
class TabChip : public QWidget {
    Q_OBJECT
public:
    TabChip(const QString& id, const QString& title, QWidget* parent = nullptr);
    const QString& id() const { return id_; }
    void setOn(bool on);
    void setLive(bool live);
    bool on() const { return on_; }
    bool live() const { return live_; }
    bool hovered() const { return hover_; }
    // The strip moved under a pointer that stayed put: a chip no longer under it lets its
    // highlight go (the toolkit sends no leave for a widget that slides away).
    void dropStaleHover();
    // The live dot's pulse phase: 1 big, 0 small.
    double pulse() const { return pulse_; }
    QSize sizeHint() const override;

signals:
    void clicked();
    void hoverChanged(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent* event) override;

private:
    void refreshPulse();
    QString id_;
    QString title_;
    bool on_ = false;
    bool live_ = false;
    bool hover_ = false;
    // The pointer moved over the chip since it came under it: only then does the hover ask
    // for the tab. A chip that shows up under a pointer at rest (the panel opening under it)
    // changes no tab.
    bool moved_ = false;
    QPointF enteredAt_;
    bool pressed_ = false;
    double pulse_ = 1;
    QVariantAnimation* pulseAnim_ = nullptr;
};

// The tab strip: one chip per tab of the registry, in a horizontal scroller 28 points
// high, the selected chip's highlight gliding from chip to chip.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(TileRegistry& registry, TileContext& ctx, RailController& rail, QWidget* parent = nullptr);
    QScrollArea* scroller() const { return scroll_; }
    QList<TabChip*> chips() const;
    // Where the highlight is drawn now, in the strip's content coordinates.
    QRectF highlight() const { return highlight_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void layoutChips();
    void refreshChips();
    void moveHighlight(bool animated);

    TileRegistry& registry_;
    TileContext& ctx_;
    RailController& rail_;
    QScrollArea* scroll_;
    QWidget* row_;
    FadeMask* mask_;
    QHash<QString, TabChip*> chips_;
    QStringList order_;
    QRectF highlight_;
    QVariantAnimation* slide_;
};

// The panel's screen of tiles: the tab strip on top and the rail of tile cards under it,
// with the aqua scroll thumb under the rail in the aqua skin.
class WorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    WorkspaceScreen(TileRegistry& registry, TileContext& ctx, RailController& rail, QWidget* parent = nullptr);

    TabStrip* strip() const { return strip_; }
    RailController& railController() const { return rail_; }
    QScrollArea* rail() const { return railScroll_; }
    QList<TileFrame*> frames() const;
    double cardHeight() const;
    // Where the keys go on this screen: the active tab's card (TileFrame::keysHome).
    QWidget* keysHome() const;
    // Control+Tab and Control+Shift+Tab: the next or the previous card, in the rail's order,
    // with the keys (the rail follows, as it does a click).
    void stepCard(int by);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void layoutRail();
    // Fills (TileFrame::fill) the cards near what the rail shows and near the active card.
    void fillNear();
    void checkFade();
    // Each card rises or sinks by where the pointer is: `global` as a move of it said, else
    // where it rests now.
    void followPointer(std::optional<QPoint> global);

    TileRegistry& registry_;
    TileContext& ctx_;
    RailController& rail_;
    TabStrip* strip_;
    QScrollArea* railScroll_;
    QWidget* row_;
    FadeMask* mask_;
    AquaScroller* aqua_ = nullptr;
    QList<QPointer<TileFrame>> frames_;
    int lastFade_ = -2;
};

} // namespace vetra
