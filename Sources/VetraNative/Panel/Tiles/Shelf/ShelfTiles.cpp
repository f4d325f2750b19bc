#include "VetraNative/Panel/Tiles/Shelf/ShelfTiles.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Shelf/ClipPaint.h"
#include "VetraNative/Shelf/FileIcons.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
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
    QWidget* foot(TileContext&) override {
        if (!hub_.clipboard().enabled()) return nullptr;
        auto* bar = new QWidget;
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        ShelfHub* hub = &hub_;
        row->addWidget(new PindleButton(QStringLiteral("Clear"), QStringLiteral("trash"), PindleButton::Kind::ghost, true,
                                        [hub] { hub->clips().clear(); }));
        row->addWidget(new PindleButton(QStringLiteral("Turn off"), QStringLiteral("pause.fill"),
                                        PindleButton::Kind::ghost, true, [hub] { hub->clipboard().setEnabled(false); }));
        row->addStretch();
        return bar;
    }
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
    QWidget* body(TileContext&) override { return new SitesBody(hub_); }
};

} // namespace

// --- Clipboard ---

ClipboardBody::ClipboardBody(ShelfHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    setObjectName(QStringLiteral("ClipboardBody"));
    setMouseTracking(true);
    setMinimumHeight(200);
    QPointer<ClipboardBody> self(this);
    auto repaint = [self] {
        if (self) self->update();
    };
    subs_ << hub_.clips().addListener(repaint) << hub_.clipboard().addListener(repaint);
}

QRectF ClipboardBody::rowRect(int i) const { return QRectF(0, i * 52.0, width(), 50); }
QRectF ClipboardBody::forgetRect(int i) const {
    const QRectF r = rowRect(i);
    return QRectF(r.right() - 32, r.center().y() - 11, 22, 22);
}
QRectF ClipboardBody::playRect(int i) const { return forgetRect(i).translated(-28, 0); }

QRectF ClipboardBody::turnOnRect() const { return QRectF(width() / 2.0 - 50, height() / 2.0 + 40, 100, 28); }

void ClipboardBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!hub_.clipboard().enabled()) {
        ClipPaint::emptyState(p, rect(), QStringLiteral("Turn on clipboard history and what you copy shows up here. "
                                                        "In memory only, never passwords."),
                              QStringLiteral("Turn on"));
        return;
    }
    const QList<ClipEntry>& entries = hub_.clips().entries();
    if (entries.isEmpty()) {
        ClipPaint::emptyState(p, rect(), QStringLiteral("Copy something and it shows up here."), QString());
        return;
    }
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < entries.size(); ++i) {
        const QRectF r = rowRect(i);
        // Only whole rows: the tile shows the newest copies, the picker shows the rest.
        if (r.bottom() > height()) break;
        ClipPaint::Row row;
        row.entry = entries[i];
        row.on = i == hover_;
        if (auto a = hub_.app(entries[i].app)) row.appName = a->name, row.appIcon = a->icon;
        row.picture = hub_.picture(entries[i]);
        ClipPaint::row(p, r, row, now);
        if (i != hover_) continue;
        shelfCloseMark(p, forgetRect(i));
        if (hub_.playLink && entries[i].text && YouTubeLink::parse(*entries[i].text)) {
            QPainterPath dot;
            dot.addEllipse(playRect(i));
            p.fillPath(dot, shelfToken("tint-pink"));
            SymbolIcons::paint(p, playRect(i).adjusted(5, 5, -5, -5), QStringLiteral("play.fill"), shelfToken("ink-pink"));
        }
    }
}

void ClipboardBody::mouseMoveEvent(QMouseEvent* e) {
    int at = -1;
    for (int i = 0; i < hub_.clips().entries().size(); ++i)
        if (rowRect(i).contains(e->position())) at = i;
    if (at != hover_) {
        hover_ = at;
        update();
    }
}

void ClipboardBody::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void ClipboardBody::mousePressEvent(QMouseEvent* e) {
    if (!hub_.clipboard().enabled()) {
        if (turnOnRect().contains(e->position())) hub_.clipboard().setEnabled(true);
        return;
    }
    const QList<ClipEntry> entries = hub_.clips().entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (!rowRect(i).contains(e->position())) continue;
        if (forgetRect(i).contains(e->position())) {
            hub_.clips().remove(entries[i].id);
            return;
        }
        if (playRect(i).contains(e->position()) && hub_.playLink && entries[i].text) {
            if (auto link = YouTubeLink::parse(*entries[i].text)) {
                hub_.playLink(*link);
                TileContext::shared().toast(QStringLiteral("Playing in the notch"), 2.6);
                return;
            }
        }
        hub_.paste(entries[i]);
        return;
    }
}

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

// --- Sites ---

SitesBody::SitesBody(ShelfHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    setObjectName(QStringLiteral("SitesBody"));
    setMouseTracking(true);
    setMinimumHeight(240);
    QPointer<SitesBody> self(this);
    subs_ << hub_.sites().addListener([self] {
        if (self) self->update();
    });
    form_ = new PindleField(QStringLiteral("Pin a site"), QStringLiteral("globe"), {}, this);
    form_->hide();
    QObject::connect(form_->input(), &QLineEdit::returnPressed, this, [this] {
        if (auto problem = pin(form_->input()->text())) {
            TileContext::shared().toast(*problem, 2.6);
            return;
        }
        form_->input()->clear();
        form_->hide();
        update();
    });
}

std::optional<QString> SitesBody::pin(const QString& text) {
    if (!SiteRules::normalize(text)) return QStringLiteral("That isn’t a web address");
    if (!hub_.sites().add(text)) return QStringLiteral("The sites are full. Unpin one first");
    return std::nullopt;
}

QRectF SitesBody::slotRect(int i) const { return QRectF(0, i * 36.0, width(), 34); }
QRectF SitesBody::addRect() const { return slotRect(int(hub_.sites().sites().size())); }

void SitesBody::resizeEvent(QResizeEvent*) {
    form_->setGeometry(0, int(addRect().bottom() + 4), width(), 34);
}

QImage SitesBody::iconOf(const PinnedSite& site) {
    const QString host = site.host();
    if (auto it = icons_.constFind(host); it != icons_.cend()) return *it;
    if (auto file = hub_.icons().file(host)) {
        QImage image(*file);
        icons_.insert(host, image);
        return image;
    }
    QPointer<SitesBody> self(this);
    [](QPointer<SitesBody> self, FaviconCache& cache, PinnedSite site) -> QCoro::Task<void> {
        const auto file = co_await cache.fetch(site.url, site.icon);
        if (file && self) self->update();
    }(self, hub_.icons(), site);
    icons_.insert(host, QImage());
    return {};
}

void SitesBody::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<PinnedSite> sites = hub_.sites().sites();
    for (int i = 0; i < sites.size(); ++i) {
        const QRectF r = slotRect(i);
        if (i == hover_) {
            QPainterPath hl;
            hl.addRoundedRect(r, 10, 10);
            p.fillPath(hl, shelfToken("veil"));
        }
        const QRectF art(r.left() + 8, r.center().y() - 11, 22, 22);
        QImage icon = iconOf(sites[i]);
        if (icon.isNull()) {
            if (auto file = hub_.icons().file(sites[i].host())) icon = QImage(*file), icons_.insert(sites[i].host(), icon);
        }
        if (!icon.isNull()) {
            p.drawImage(art, icon.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            QPainterPath dot;
            dot.addRoundedRect(art, 6, 6);
            p.fillPath(dot, shelfToken("raised"));
            p.setPen(QPen(shelfToken("hairline"), 1));
            p.drawPath(dot);
            p.setPen(shelfToken("ink"));
            p.setFont(Theme::font(Theme::Face::text, 12, 700));
            p.drawText(art, Qt::AlignCenter, sites[i].title.left(1).toUpper());
        }
        p.setPen(shelfToken("ink"));
        p.setFont(Theme::font(Theme::Face::text, 13, 500));
        const QRectF label(art.right() + 8, r.top(), r.right() - art.right() - 12, r.height());
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(sites[i].title, Qt::ElideRight, int(label.width())));
        if (sites[i].youtube()) {
            SymbolIcons::paint(p, QRectF(r.right() - 20, r.center().y() - 6, 12, 12), QStringLiteral("play.fill"),
                               shelfToken("ink-pink"));
        }
    }
    if (sites.size() < PinnedSites::max && !form_->isVisible()) {
        const QRectF r = addRect();
        SymbolIcons::paint(p, QRectF(r.left() + 13, r.center().y() - 6, 12, 12), QStringLiteral("plus"),
                           shelfToken("muted-deep"));
        p.setPen(shelfToken("muted-deep"));
        p.setFont(Theme::font(Theme::Face::text, 13, 500));
        p.drawText(r.adjusted(38, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Pin a site"));
    }
}

void SitesBody::mouseMoveEvent(QMouseEvent* e) {
    int at = -1;
    for (int i = 0; i < hub_.sites().sites().size(); ++i)
        if (slotRect(i).contains(e->position())) at = i;
    if (at != hover_) {
        hover_ = at;
        update();
    }
}

void SitesBody::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void SitesBody::mousePressEvent(QMouseEvent* e) {
    const QList<PinnedSite> sites = hub_.sites().sites();
    for (int i = 0; i < sites.size(); ++i) {
        if (!slotRect(i).contains(e->position())) continue;
        if (e->button() == Qt::RightButton) menuFor(sites[i], e->globalPosition().toPoint());
        else hub_.openInBrowser(sites[i]);
        return;
    }
    if (addRect().contains(e->position()) && sites.size() < PinnedSites::max) {
        form_->setGeometry(0, int(addRect().top()), width(), 34);
        form_->show();
        form_->input()->setFocus();
        update();
    }
}

void SitesBody::menuFor(const PinnedSite& site, const QPoint& at) {
    QMenu menu(this);
    ShelfHub* hub = &hub_;
    const QString id = site.id;
    QMenu* open = menu.addMenu(QStringLiteral("Open in"));
    QAction* plain = open->addAction(QStringLiteral("Default browser"), [hub, id] { hub->sites().setBrowser(id, std::nullopt); });
    plain->setCheckable(true);
    plain->setChecked(!site.browser);
    for (const SiteRules::Browser& b : hub_.browsers()) {
        QAction* a = open->addAction(b.name, [hub, id, b] { hub->sites().setBrowser(id, b.id); });
        a->setCheckable(true);
        a->setChecked(site.browser == b.id);
    }
    menu.addAction(QStringLiteral("Unpin"), [hub, site] { hub->unpin(site); });
    menu.exec(at);
}

TileList ShelfTilesNative::makeWith(ShelfHub& hub) {
    return {std::make_shared<ShelfTile>(hub), std::make_shared<ClipboardTile>(hub), std::make_shared<SitesTile>(hub)};
}

TileList ShelfTilesNative::make(TileContext&) { return makeWith(ShelfHub::shared()); }

} // namespace vetra
