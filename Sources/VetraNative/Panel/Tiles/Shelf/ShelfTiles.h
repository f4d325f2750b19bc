#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Support/ListenerList.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace vetra {

class PindleField;
class ShelfHub;

// The Clipboard tile's body: the newest copies, a click pastes one into the window in front;
// the hovered row offers to forget it. Says so while history is off or empty.
class ClipboardBody : public QWidget {
    Q_OBJECT
public:
    ClipboardBody(ShelfHub& hub, QWidget* parent = nullptr);
    QRectF rowRect(int index) const;
    QRectF forgetRect(int index) const;
    // The hovered video link's "Play in the notch", left of the forget mark.
    QRectF playRect(int index) const;
    QRectF turnOnRect() const;
    QSize sizeHint() const override { return {300, 260}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    ShelfHub& hub_;
    int hover_ = -1;
    QList<Subscription> subs_;
};

// The Shelf tile's body: the kept files with their icons or thumbnails (gone ones dimmed),
// a drop zone; a click opens a file, a drag takes it out, the hovered cell can be removed.
class ShelfBody : public QWidget {
    Q_OBJECT
public:
    ShelfBody(ShelfHub& hub, QWidget* parent = nullptr);
    QRectF cellRect(int index) const;
    QRectF removeRect(int index) const;
    QSize sizeHint() const override { return {300, 200}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    ShelfHub& hub_;
    int hover_ = -1;
    int pressed_ = -1;
    QPointF pressAt_;
    bool dropping_ = false;
    QList<Subscription> subs_;
};

// The Sites tile's body: one slot per pinned site (its icon and name), a click opens it; a
// right click offers the browsers and unpinning; "+" opens the pin form.
class SitesBody : public QWidget {
    Q_OBJECT
public:
    SitesBody(ShelfHub& hub, QWidget* parent = nullptr);
    QRectF slotRect(int index) const;
    QRectF addRect() const;
    PindleField* form() const { return form_; }
    // Pins the typed text; the sentence for the user when it was refused.
    std::optional<QString> pin(const QString& text);
    QSize sizeHint() const override { return {148, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QImage iconOf(const PinnedSite& site);
    void menuFor(const PinnedSite& site, const QPoint& at);

    ShelfHub& hub_;
    int hover_ = -1;
    PindleField* form_ = nullptr;
    QHash<QString, QImage> icons_;
    QList<Subscription> subs_;
};

namespace ShelfTilesNative {
// The Shelf, Clipboard and Sites tiles over the shared hub.
TileList make(TileContext& ctx);
// The same over a given hub (tests).
TileList makeWith(ShelfHub& hub);
} // namespace ShelfTilesNative

} // namespace vetra
