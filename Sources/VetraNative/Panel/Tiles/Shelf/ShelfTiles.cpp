#include "VetraNative/Panel/Tiles/Shelf/ShelfTiles.h"

#include "VetraNative/Panel/Tiles/Shelf/ClipboardTile.h"
#include "VetraNative/Panel/Tiles/Shelf/SitesTile.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Shelf/FileIcons.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vetra {

namespace {

QColor shelfToken(const char* token) { return Theme::ns(QString::fromLatin1(token)); }

void shelfEmptyText(QPainter& p, const QRectF& r, const QString& symbol, const QString& text) {
    SymbolIcons::paint(p, QRectF(r.center().x() - 14, r.center().y() - 36, 28, 28), symbol, shelfToken("muted"));
    p.setFont(Theme::font(Theme::Face::text, 13, 500));
    p.setPen(shelfToken("muted-deep"));
    p.drawText(QRectF(r.left() + 12, r.center().y() - 2, r.width() - 24, 44), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               text);
}

void shelfCloseMark(QPainter& p, const QRectF& r) {
    QPainterPath dot;
    dot.addEllipse(r);
    p.fillPath(dot, shelfToken("raised"));
    p.setPen(QPen(shelfToken("hairline"), 1));
    p.drawPath(dot);
    SymbolIcons::paint(p, r.adjusted(4, 4, -4, -4), QStringLiteral("xmark"), shelfToken("ink"));
}

class ShelfFamilyTile : public Tile {
public:
    ShelfFamilyTile(QString id, ShelfHub& hub) : hub_(hub), spec_(*TileCatalog::builtInSpec(id)) {}
    const TileSpec& spec() const override { return spec_; }

protected:
    ShelfHub& hub_;
    TileSpec spec_;
};

class ClipboardTile : public ShelfFamilyTile {
public:
    explicit ClipboardTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("clipboard"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.clips().entries().size();
        return hub_.clipboard().enabled() && n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext&) override { return new ClipboardBody(hub_); }
    QWidget* foot(TileContext&) override { return new ClipboardFoot(hub_); }
};

class ShelfTile : public ShelfFamilyTile {
public:
    explicit ShelfTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("shelf"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.shelf().items().size();
        return n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext&) override { return new ShelfBody(hub_); }
    QWidget* foot(TileContext&) override {
        if (hub_.shelf().items().isEmpty()) return nullptr;
        ShelfHub* hub = &hub_;
        return new PindleButton(QStringLiteral("Clear"), QStringLiteral("trash"), PindleButton::Kind::ghost, true,
                                [hub] { hub->shelf().clear(); });
    }
    void panelOpened(TileContext&) override { hub_.shelf().prune(); }
};

class SitesTile : public ShelfFamilyTile {
public:
    explicit SitesTile(ShelfHub& hub) : ShelfFamilyTile(QStringLiteral("sites"), hub) {}
    QString meta() const override {
        const qsizetype n = hub_.sites().sites().size();
        return n > 0 ? QString::number(n) : QString();
    }
    QWidget* body(TileContext&) override { return new SitesBody(hub_); }
};

} // namespace

// --- Shelf ---

ShelfBody::ShelfBody(ShelfHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    setObjectName(QStringLiteral("ShelfBody"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setMinimumHeight(160);
    QPointer<ShelfBody> self(this);
    auto repaint = [self] {
        if (self) self->update();
    };
    subs_ << hub_.shelf().addListener(repaint) << FileIcons::shared().addListener([self](const QString&) {
        if (self) self->update();
    });
}

QRectF ShelfBody::cellRect(int i) const {
    const int columns = qMax(1, width() / 72);
    const double w = double(width()) / columns;
    return QRectF((i % columns) * w, (i / columns) * 84.0, w, 80);
}

QRectF ShelfBody::removeRect(int i) const {
    const QRectF c = cellRect(i);
    return QRectF(c.center().x() + 12, c.top() + 2, 18, 18);
}

void ShelfBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<ShelfItem> items = hub_.shelf().items();
    if (items.isEmpty() || dropping_) {
        QPainterPath zone;
        zone.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 16, 16);
        p.fillPath(zone, shelfToken(dropping_ ? "tone-sand" : "veil"));
        QPen dash(shelfToken("hairline"), 1.5, Qt::DashLine);
        p.setPen(dash);
        p.drawPath(zone);
        shelfEmptyText(p, rect(), QStringLiteral("tray.and.arrow.down.fill"),
                       dropping_ ? QStringLiteral("Drop to keep on the shelf") : QStringLiteral("Drop files here to keep them handy."));
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        const QRectF c = cellRect(i);
        if (c.top() > height()) break;
        const auto url = hub_.shelf().url(items[i]);
        const QRectF art(c.center().x() - 22, c.top() + 6, 44, 44);
        if (i == hover_) {
            QPainterPath hl;
            hl.addRoundedRect(c.adjusted(2, 0, -2, 0), 12, 12);
            p.fillPath(hl, shelfToken("veil"));
        }
        p.setOpacity(url ? 1.0 : 0.4);
        const QString path = url ? url->toLocalFile() : items[i].path;
        QImage picture = url ? FileIcons::shared().thumbnail(path, 44) : QImage();
        if (picture.isNull()) picture = FileIcons::shared().icon(path, 44);
        if (!picture.isNull()) {
            const QImage fitted = picture.scaled(88, 88, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QSizeF s = fitted.size() / 2.0;
            p.drawImage(QRectF(art.center().x() - s.width() / 2, art.center().y() - s.height() / 2, s.width(), s.height()),
                        fitted);
        }
        p.setFont(Theme::font(Theme::Face::text, 11, 500));
        p.setPen(shelfToken(url ? "ink" : "muted-deep"));
        const QString name = url ? items[i].name : QStringLiteral("Gone");
        p.drawText(QRectF(c.left() + 4, art.bottom() + 4, c.width() - 8, 18), Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(name, Qt::ElideMiddle, int(c.width() - 8)));
        p.setOpacity(1);
        if (i == hover_) shelfCloseMark(p, removeRect(i));
    }
}

void ShelfBody::mouseMoveEvent(QMouseEvent* e) {
    const QList<ShelfItem> items = hub_.shelf().items();
    if (pressed_ >= 0 && pressed_ < items.size() && (e->position() - pressAt_).manhattanLength() > 6) {
        // Dragging a file out of the shelf hands its address to the drop target.
        if (auto url = hub_.shelf().url(items[pressed_])) {
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setUrls({*url});
            drag->setMimeData(data);
            pressed_ = -1;
            drag->exec(Qt::CopyAction);
            return;
        }
    }
    int at = -1;
    for (int i = 0; i < items.size(); ++i)
        if (cellRect(i).contains(e->position())) at = i;
    if (at != hover_) {
        hover_ = at;
        update();
    }
}

void ShelfBody::mousePressEvent(QMouseEvent* e) {
    const QList<ShelfItem> items = hub_.shelf().items();
    for (int i = 0; i < items.size(); ++i) {
        if (!cellRect(i).contains(e->position())) continue;
        if (removeRect(i).contains(e->position())) {
            hub_.shelf().remove(items[i].id);
            return;
        }
        pressed_ = i;
        pressAt_ = e->position();
        return;
    }
}

void ShelfBody::mouseReleaseEvent(QMouseEvent* e) {
    const QList<ShelfItem> items = hub_.shelf().items();
    const int i = pressed_;
    pressed_ = -1;
    if (i < 0 || i >= items.size() || !cellRect(i).contains(e->position())) return;
    if (auto url = hub_.shelf().url(items[i])) QDesktopServices::openUrl(*url);
    else TileContext::shared().toast(QStringLiteral("That file is gone"), 2.6);
}

void ShelfBody::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void ShelfBody::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData()->hasUrls() || e->source() == this) return;
    e->acceptProposedAction();
    dropping_ = true;
    update();
}

void ShelfBody::dragLeaveEvent(QDragLeaveEvent*) {
    dropping_ = false;
    update();
}

void ShelfBody::dropEvent(QDropEvent* e) {
    dropping_ = false;
    if (hub_.drop(e->mimeData()->urls())) e->acceptProposedAction();
    update();
}

TileList ShelfTilesNative::makeWith(ShelfHub& hub) {
    return {std::make_shared<ShelfTile>(hub), std::make_shared<ClipboardTile>(hub), std::make_shared<SitesTile>(hub)};
}

TileList ShelfTilesNative::make(TileContext&) { return makeWith(ShelfHub::shared()); }

} // namespace vetra
