#pragma once

#include <functional>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <QWidget>

namespace vetra {

// The side of its anchor on which a popover card opens. Leading is always the left side.
enum class PopoverEdge { top, leading, bottom, trailing };

namespace PopoverPlacement {
inline constexpr double gap = 8;
inline constexpr double margin = 8;
// The card's top-left corner beside `anchor`, clamped into `area` (both in one coordinate
// space, `area` starting at 0,0). A card never flips to the other side; one larger than
// the area sits at the margin.
QPointF origin(PopoverEdge edge, const QRectF& anchor, const QSizeF& card, const QSizeF& area);
} // namespace PopoverPlacement

// Which popover counts as open, and the token whose every rise closes the presented
// popovers. Main thread only; lives for the process.
class PanelPopovers : public QObject {
    Q_OBJECT
public:
    static PanelPopovers& shared();
    PanelPopovers() = default;

    int closeToken() const { return closeToken_; }
    const QSet<QUuid>& open() const { return open_; }

    // Whether one of the panel's popups is up: a popover that counts as open, or any popup
    // window of the app (a tile's menu). The open panel stays while one is: the pointer on
    // it has left the panel's own window.
    static bool holdPanel();

    // Closes every open popover; false (and nothing changes) when none was open, so
    // Escape can fall through to its next use.
    bool dismissAll();
    // A popover became presented: the others close, it is the only one open.
    void opened(const QUuid& id);
    void closed(const QUuid& id) { open_.remove(id); }

signals:
    void closeTokenChanged(int token);

private:
    int closeToken_ = 0;
    QSet<QUuid> open_;
};

// The card of a popover: a frameless popup window, so it floats over every tile and clip.
// A click outside it or Escape closes it; the click that closes it does not reach the
// control under it.
class PopoverCard : public QWidget {
    Q_OBJECT
public:
    explicit PopoverCard(QWidget* content);
    QWidget* content() const { return content_; }
    // Fades the card in with the skin's motion (at once in a skin that keeps still).
    void appear();
    // How far it has come in (0 to 1).
    double shown() const;
    // Its scale about its centre: it grows from 0.9 as it comes in, where the skin moves
    // and motion is not reduced; otherwise 1.
    double scale() const;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_;
    class KitTween* presence_ = nullptr;
    class KitTween* grow_ = nullptr;
    class CardScale* scaler_ = nullptr;
};

// A control's popover: the control owns whether it is presented and builds the card on
// demand. Opening one popover closes the others; it never closes itself through the rise
// of the close token that its own opening causes.
class PindlePopover : public QObject {
    Q_OBJECT
public:
    PindlePopover(QWidget* anchor, PopoverEdge edge, std::function<QWidget*()> card,
                  PanelPopovers& registry = PanelPopovers::shared());
    ~PindlePopover() override;

    bool presented() const { return presented_; }
    void setPresented(bool on);
    const QUuid& id() const { return id_; }
    PopoverCard* card() const { return card_; }

signals:
    void presentedChanged(bool on);

private:
    void place();

    QPointer<QWidget> anchor_;
    PopoverEdge edge_;
    std::function<QWidget*()> makeCard_;
    PanelPopovers& registry_;
    QUuid id_ = QUuid::createUuid();
    bool presented_ = false;
    // Rises of the close token up to this one came from this popover's own opening.
    int openedAt_ = 0;
    QPointer<PopoverCard> card_;
};

} // namespace vetra
