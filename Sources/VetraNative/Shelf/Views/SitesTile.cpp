#include "VetraNative/Shelf/Views/SitesTile.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Shelf/FaviconCache.h"
#include "VetraCore/Theme/TileInk.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace sitestiledetail {

// Where the last drop of a slot landed, read by the dragged slot once its drag is over.
std::optional<int>& droppedAt() {
    static std::optional<int> index;
    return index;
}

QHash<QString, QImage>& favicons() {
    static QHash<QString, QImage> images;
    return images;
}

// The dashed square that stands where the sites go while none is pinned.
class EmptySlot : public QWidget {
public:
    explicit EmptySlot(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("EmptySlot"));
        setFixedHeight(54);
        setAccessibleName(QStringLiteral("No sites pinned yet"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const QRectF square((width() - 50) / 2.0, 2, 50, 50);
        QColor edge = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
        const QColor glyph = edge;
        edge.setAlphaF(edge.alphaF() * 0.5);
        QPen dash(edge, 1.2);
        dash.setDashPattern({4 / 1.2, 4 / 1.2});
        p.setPen(dash);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(square.adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);
        SymbolIcons::paint(p, QRectF(square.center().x() - 9, square.center().y() - 9, 18, 18), QStringLiteral("globe"),
                           glyph);
    }
};

// The pin form in its popover: an address field that pins on Return.
QWidget* pinForm(SitesBody* body) {
    auto* card = new QWidget;
    card->setFixedWidth(260);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(new StatusText(QStringLiteral("Pin a site"), Theme::Face::text, 13, 600, QStringLiteral("ink"), card));
    QPointer<SitesBody> owner(body);
    auto* field = new PindleField(QStringLiteral("Address, then Enter"), QStringLiteral("link"), {}, card);
    // A refusal is said in the form, where the user is looking: a toast would lie in the panel
    // under the form's card. The typed text stays for the user to mend, and the words go as
    // soon as it changes.
    auto* refusal = new StatusText(QString(), Theme::Face::text, 12, 500, QStringLiteral("ink-pink"), card);
    refusal->setObjectName(QStringLiteral("pinRefusal"));
    refusal->setMaxLines(2);
    refusal->hide();
    QObject::connect(field->input(), &QLineEdit::returnPressed, card, [owner, field, refusal] {
        if (!owner) return;
        const auto refused = owner->pin(field->input()->text());
        if (!refused) return;
        refusal->setText(*refused);
        refusal->setAccessibleName(*refused);
        refusal->show();
    });
    QObject::connect(field->input(), &QLineEdit::textEdited, refusal, [refusal] { refusal->hide(); });
    column->addWidget(field);
    column->addWidget(refusal);
    TileEnvironment::setInk(card, TokenStyle{QStringLiteral("ink-teal")});
    QMetaObject::invokeMethod(field->input(), [input = QPointer<QLineEdit>(field->input())] {
        if (!input) return;
        input->setFocus();
    }, Qt::QueuedConnection);
    return card;
}

} // namespace sitestiledetail

using namespace sitestiledetail;

// ---- the icon -------------------------------------------------------------------------------

QString SiteIcon::tone(const QString& host) {
    static const QString tones[] = {QStringLiteral("tone-sky"),     QStringLiteral("tone-mint"),
                                    QStringLiteral("tone-blossom"), QStringLiteral("tone-butter"),
                                    QStringLiteral("tone-lilac"),   QStringLiteral("tone-apricot"),
                                    QStringLiteral("tone-mist")};
    quint16 h = 0;
    for (const char32_t scalar : host.toUcs4())
        h = quint16(h * 31 + scalar);
    return tones[h % 7];
}

QString SiteIcon::letter(const QString& title) {
    QString rest = title.startsWith(QLatin1String("www.")) ? title.mid(4) : title;
    if (rest.isEmpty()) return QStringLiteral("\u2022");
    // One whole character, a surrogate pair included.
    const qsizetype n = rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1;
    return rest.left(n).toUpper();
}

QImage SiteIcon::cached(const QString& host, const FaviconCache& icons) {
    if (const auto it = favicons().constFind(host); it != favicons().cend()) return *it;
    const auto file = icons.file(host);
    if (!file) return {};
    const QImage image(*file);
    if (!image.isNull()) favicons().insert(host, image);
    return image;
}

void SiteIcon::paint(QPainter& p, const QRectF& square, const PinnedSite& site, const QImage& favicon,
                     ThemeName scheme, double faviconShown) {
    const double side = square.width();
    QPainterPath shape;
    shape.addRoundedRect(square, side * 0.28, side * 0.28);
    // The near shadow under the shape.
    p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, scheme == ThemeName::dark ? 60 : 22));
    const double shown = favicon.isNull() ? 0 : std::clamp(faviconShown, 0.0, 1.0);
    if (shown < 1) {
        // The letter tile, until a favicon takes its place.
        const QString toneToken = tone(site.host());
        p.save();
        p.setOpacity(p.opacity() * (1 - shown));
        p.fillPath(shape, TokenStyle::resolved(toneToken, scheme));
        p.setFont(Theme::font(Theme::Face::display, side * 0.44, 600));
        p.setPen(TokenStyle::resolved(TileInk::token(toneToken), scheme));
        p.drawText(square, Qt::AlignCenter, letter(site.title));
        p.restore();
    }
    if (shown > 0) {
        p.save();
        p.setOpacity(p.opacity() * shown);
        p.fillPath(shape, scheme == ThemeName::dark ? QColor::fromRgbF(1, 1, 1, 0.94)
                                                    : TokenStyle::resolved(QStringLiteral("raised"), scheme));
        const double s = side * 0.54;
        const QRectF inner(square.center().x() - s / 2, square.center().y() - s / 2, s, s);
        QImage art = favicon.scaled(QSize(int(s * 2), int(s * 2)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Grey keeps the icon's transparent edges.
        if (monochromeLook()) art = Theme::greyImage(art).value_or(art);
        const QSizeF drawn = QSizeF(art.size()) / 2;
        p.drawImage(QRectF(inner.center().x() - drawn.width() / 2, inner.center().y() - drawn.height() / 2,
                           drawn.width(), drawn.height()),
                    art);
        p.restore();
    }
    p.save();
    p.setPen(QPen(TokenStyle::resolved(QStringLiteral("hairline"), scheme), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

// ---- a slot ---------------------------------------------------------------------------------

SiteSlot::SiteSlot(ShelfHub& hub, TileContext& ctx, const PinnedSite& site, int index, QWidget* parent)
    : QAbstractButton(parent), hub_(hub), ctx_(ctx), site_(site), index_(index) {
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    const bool video = site.youtube().has_value();
    setToolTip(site.title + (video ? QStringLiteral(", plays in the panel") : QString()));
    setAccessibleName(site.title);
    press_ = new PressStyle(this);
    rise_ = new KitTween(this, 0);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const auto link = site_.youtube();
        if (link && hub_.canPlayLinks()) {
            hub_.playLink(*link);
            ctx_.toast(QStringLiteral("Playing in the panel"), 2.6);
            return;
        }
        hub_.openInBrowser(site_);
    });
    // One known already shows at once.
    icon_ = SiteIcon::cached(site.host(), hub.icons());
    faviconTween_ = new KitTween(this, icon_.isNull() ? 0 : 1);
    if (icon_.isNull()) {
        // A fetch sets up a connection (and TLS) per site: not while the app starts behind a
        // closed panel, but when the panel first shows the tile.
        if (ctx_.panelOpen()) {
            fetchIcon();
        } else {
            fetchOnOpen_ = connect(&ctx_, &TileContext::panelOpenChanged, this, [this](bool open) {
                if (!open) return;
                disconnect(fetchOnOpen_);
                fetchIcon();
            });
        }
    }
}

void SiteSlot::fetchIcon() {
    const QPointer<SiteSlot> self(this);
    [](QPointer<SiteSlot> self, FaviconCache& cache, PinnedSite site) -> QCoro::Task<void> {
        const auto file = co_await cache.fetch(site.url, site.icon);
        if (!file || !self) co_return;
        const QImage image(*file);
        if (image.isNull()) co_return;
        favicons().insert(site.host(), image);
        self->setFavicon(image);
    }(self, hub_.icons(), site_);
}

void SiteSlot::setFavicon(const QImage& image) {
    if (image.isNull()) return;
    icon_ = image;
    // A fetched favicon takes the letter's place along the kit's snappy motion.
    faviconTween_->animate(1, kitMotion(Motion::snappy()));
    update();
}

double SiteSlot::faviconShown() const { return icon_.isNull() ? 0 : faviconTween_->value(); }

void SiteSlot::setHover(bool on) {
    on = on && ctx_.panelOpen();
    if (on == hover_) return;
    hover_ = on;
    // Under reduce motion the icon stays where it is.
    rise_->animate(on && !ThemeController::shared().reduceMotion() ? 1 : 0, kitMotion(Motion::spring()));
    update();
}

double SiteSlot::rise() const { return 2 * rise_->value(); }

void SiteSlot::enterEvent(QEnterEvent*) { setHover(true); }
void SiteSlot::leaveEvent(QEvent*) { setHover(false); }

void SiteSlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    press_->apply(p, QRectF(rect()));
    const ThemeName scheme = tileScheme(this);
    const QRectF square((width() - 50) / 2.0, 2 - rise(), 50, 50);
    if (target_) {
        QPainterPath ring;
        ring.addRoundedRect(square.adjusted(-3, -3, 3, 3), 16, 16);
        p.setPen(QPen(TileEnvironment::ink(this).resolve(scheme), 2));
        p.drawPath(ring);
    }
    SiteIcon::paint(p, square, site_, icon_, scheme, faviconShown());
    if (site_.youtube()) {
        const QRectF badge(square.right() - 14 + 4, square.bottom() - 14 + 4, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(badge.translated(0, 1));
        p.setBrush(TokenStyle::resolved(QStringLiteral("ink-pink"), scheme));
        p.drawEllipse(badge);
        SymbolIcons::paint(p, QRectF(badge.center().x() - 3.5, badge.center().y() - 3.5, 7, 7), QStringLiteral("play.fill"),
                           TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    }
}

void SiteSlot::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position();
    QAbstractButton::mousePressEvent(e);
}

void SiteSlot::mouseMoveEvent(QMouseEvent* e) {
    // Dragging a slot onto another moves the site there.
    if ((e->buttons() & Qt::LeftButton) && (e->position() - pressAt_).manhattanLength() > 6) {
        setDown(false);
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(mimeType), site_.id.toUtf8());
        drag->setMimeData(data);
        QPixmap picture(QSize(50, 50) * devicePixelRatioF());
        picture.setDevicePixelRatio(devicePixelRatioF());
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            SiteIcon::paint(p, QRectF(0, 0, 50, 50), site_, icon_, tileScheme(this));
        }
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(25, 25));
        droppedAt().reset();
        drag->exec(Qt::MoveAction);
        // The list is rebuilt by the move: it runs once this slot's event is over.
        if (const auto to = droppedAt()) {
            PinnedSites* sites = &hub_.sites();
            QMetaObject::invokeMethod(&ctx_, [sites, id = site_.id, to] { sites->move(id, *to); },
                                      Qt::QueuedConnection);
        }
        droppedAt().reset();
        return;
    }
    QAbstractButton::mouseMoveEvent(e);
}

void SiteSlot::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData()->hasFormat(QString::fromLatin1(mimeType))) return;
    if (QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(mimeType))) == site_.id) return;
    e->acceptProposedAction();
    target_ = true;
    update();
}

void SiteSlot::dragLeaveEvent(QDragLeaveEvent*) {
    target_ = false;
    update();
}

void SiteSlot::dropEvent(QDropEvent* e) {
    target_ = false;
    update();
    droppedAt() = index_;
    e->acceptProposedAction();
}

void SiteSlot::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    ShelfHub* hub = &hub_;
    const PinnedSite site = site_;
    if (site.youtube()) menu.addAction(QStringLiteral("Open in browser"), [hub, site] { hub->openInBrowser(site); });
    QMenu* open = menu.addMenu(QStringLiteral("Open in"));
    QAction* plain = open->addAction(QStringLiteral("Default browser"),
                                     [hub, id = site.id] { hub->sites().setBrowser(id, std::nullopt); });
    plain->setCheckable(true);
    plain->setChecked(!site.browser);
    for (const SiteRules::Browser& b : hub_.browsers()) {
        QAction* a = open->addAction(b.name, [hub, id = site.id, b] { hub->sites().setBrowser(id, b.id); });
        a->setCheckable(true);
        a->setChecked(site.browser == b.id);
    }
    // The keyboard's way to reorder, beside dragging.
    const int count = int(hub_.sites().sites().size());
    QAction* earlier = menu.addAction(QStringLiteral("Move earlier"),
                                      [hub, id = site.id, i = index_] { hub->sites().move(id, i - 1); });
    earlier->setEnabled(index_ > 0);
    QAction* later = menu.addAction(QStringLiteral("Move later"),
                                    [hub, id = site.id, i = index_] { hub->sites().move(id, i + 1); });
    later->setEnabled(index_ < count - 1);
    menu.addAction(QStringLiteral("Unpin"), [hub, site] { hub->unpin(site); });
    menu.exec(e->globalPos());
}

// ---- the column ---------------------------------------------------------------------------

SitesBody::SitesBody(ShelfHub& hub, TileContext& ctx, QWidget* parent)
    : QWidget(parent), hub_(hub), ctx_(ctx), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("SitesBody"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    auto* heading = new StatusText(QStringLiteral("Sites"), Theme::Face::text, 12, 600, QStringLiteral("muted-deep"), this);
    heading->setFixedHeight(16);
    column_->addWidget(heading, 0, Qt::AlignHCenter);
    pin_ = new IconButton(QStringLiteral("plus"), QStringLiteral("Pin a site"), false, 34, std::nullopt, {}, this);
    popover_ = new PindlePopover(pin_, PopoverEdge::trailing, [this] { return pinForm(this); });
    connect(pin_, &QAbstractButton::clicked, this, [this] { popover_->setPresented(!popover_->presented()); });
    connect(popover_, &PindlePopover::presentedChanged, pin_, [this](bool on) { pin_->setOn(on); });
    column_->addWidget(pin_, 0, Qt::AlignHCenter);
    QPointer<SitesBody> self(this);
    subs_ << hub_.sites().addListener([self] {
        if (self) self->rebuild();
    });
    rebuild();
}

QList<SiteSlot*> SitesBody::siteSlots() const { return list_ ? list_->findChildren<SiteSlot*>() : QList<SiteSlot*>(); }

std::optional<QString> SitesBody::pin(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (hub_.sites().add(text)) {
        popover_->setPresented(false);
        return std::nullopt;
    }
    if (hub_.sites().sites().size() >= PinnedSites::max) return QStringLiteral("That is all the pins there is room for");
    return QStringLiteral("That is not a web address");
}

void SitesBody::rebuild() {
    const QStringList before = shownIds_;
    const bool moving = built_;
    built_ = true;
    shownIds_.clear();
    const QList<PinnedSite>& sites = hub_.sites().sites();
    for (const PinnedSite& site : sites)
        shownIds_ << site.id;
    // What goes (an unpinned site, the placeholder once a site is pinned) leaves where it stood.
    if (moving && list_) {
        for (SiteSlot* slot : siteSlots())
            if (!shownIds_.contains(slot->site().id)) leaveInPlace(slot, this);
        if (QWidget* empty = list_->findChild<QWidget*>(QStringLiteral("EmptySlot")); empty && !sites.isEmpty())
            leaveInPlace(empty, this);
    }
    auto* scroll = new TileScroll(8, this);
    // A row holds two sites: what "+N more" counts is the sites out of sight, not the rows.
    scroll->setCountOf([](const QWidget* row) { return int(row->findChildren<SiteSlot*>().size()); });
    QList<QWidget*> arriving;
    if (sites.isEmpty()) {
        auto* empty = new EmptySlot(scroll);
        scroll->addRow(empty);
        if (moving && !before.isEmpty()) arriving << empty;
    }
    for (int i = 0; i < sites.size(); i += 2) {
        auto* row = new QWidget(scroll);
        auto* pair = new QHBoxLayout(row);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(8);
        for (int j = i; j < i + 2; ++j) {
            if (j < sites.size()) {
                auto* slot = new SiteSlot(hub_, ctx_, sites[j], j, row);
                pair->addWidget(slot, 1);
                if (moving && !before.contains(sites[j].id)) arriving << slot;
            } else {
                // The odd one out keeps to the left column.
                auto* filler = new QWidget(row);
                filler->setFixedHeight(1);
                pair->addWidget(filler, 1);
            }
        }
        scroll->addRow(row);
    }
    keepScroll(list_, scroll);
    replaceFace(column_, list_, scroll, 1, {}, 1);
    // A newly pinned site (or the placeholder once the last one goes) comes in with the kit's
    // insertion.
    for (QWidget* w : arriving)
        AgentMotion::play(w, AgentMotion::cardAway(), true);
}

} // namespace vetra
