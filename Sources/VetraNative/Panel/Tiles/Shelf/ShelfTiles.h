#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Support/ListenerList.h"

#include <QPointer>
#include <QWidget>


namespace vetra {

class ShelfHub;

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

namespace ShelfTilesNative {
// The Shelf, Clipboard and Sites tiles over the shared hub.
TileList make(TileContext& ctx);
// The same over a given hub (tests).
TileList makeWith(ShelfHub& hub);
} // namespace ShelfTilesNative

} // namespace vetra
