#include "VetraNative/Shelf/Views/ShelfTile.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Shelf/ShelfModel.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Shelf/FileIcons.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vetra {

namespace shelftiledetail {

QColor shelfInk(const QWidget* w) { return TileEnvironment::ink(w).resolve(tileScheme(w)); }
QColor shelfToken(const char* token, const QWidget* w) {
    return TokenStyle::resolved(QString::fromLatin1(token), tileScheme(w));
}
QColor shelfAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(c.alphaF() * alpha, 0.0, 1.0)));
    return c;
}

QFont shelfTitleFont() {
    QFont f = Theme::font(Theme::Face::display, 15, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, Theme::skinSpec().fonts.tracking * -0.15);
    return f;
}
QFont shelfSmallFont() { return Theme::font(Theme::Face::text, 12, 500); }

double shelfMix(double a, double b, double t) { return a + (b - a) * t; }

// How far the drop zone's frame stands inside its widget, so that it still shows whole when
// it grows by 2 % (half of 2 % of a tile's height, and then some).
constexpr double growRoom() { return 4; }

// A dashed line drawn inside the edge of a rounded rectangle: butt caps, mitre joins.
void shelfDashes(QPainter& p, const QRectF& r, double radius, const QColor& colour, double width,
                const QList<double>& dashes) {
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    QList<qreal> pattern;
    for (double d : dashes) pattern << d / width;
    pen.setDashPattern(pattern);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double in = width / 2;
    p.drawRoundedRect(r.adjusted(in, in, -in, -in), radius - in, radius - in);
}

// The dashed outline over a non-empty shelf while a drag is over the tile; takes no input.
class DragOutline : public QWidget {
public:
    DragOutline(const KitTween* shown, QWidget* parent) : QWidget(parent), shown_(shown) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double shown = std::clamp(shown_->value(), 0.0, 1.0);
        if (shown <= 0.001) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(shown);
        const QColor ink = shelfInk(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(shape, shelfAlpha(ink, 0.05));
        shelfDashes(p, QRectF(rect()), 16, ink, 1.5, {5, 4});
    }

private:
    const KitTween* shown_;
};

} // namespace shelftiledetail

using namespace shelftiledetail;

// ---- files and actions -------------------------------------------------------------------

ShelfFileActions ShelfFileActions::desktop() {
    ShelfFileActions a;
    // Only files: a shelf item never makes the desktop open a link or run a scheme handler.
    a.open = [](const QUrl& url) {
        if (url.isLocalFile()) QDesktopServices::openUrl(url);
    };
    a.reveal = [](const QUrl& url) {
        if (url.isLocalFile()) FileManager::reveal(url.toLocalFile());
    };
    return a;
}

// ---- key hint ----------------------------------------------------------------------------

ShelfKeyHint::ShelfKeyHint(Rows rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!rows_) {
        rows_ = [] { return AppShortcuts::shared().shown(); };
        connect(&AppShortcuts::shared(), &AppShortcuts::viewsChanged, this, &ShelfKeyHint::follow);
    }
    follow();
}

void ShelfKeyHint::follow() {
    std::optional<QString> accelerator;
    for (const ShortcutView& row : rows_()) {
        if (row.id != ShortcutId::shelf) continue;
        if (row.state == ShortcutState::on && !row.accelerator.isEmpty()) accelerator = row.accelerator;
        break;
    }
    const std::optional<QString> keys =
        accelerator ? std::optional<QString>(Shortcuts::displayAccelerator(*accelerator)) : std::nullopt;
    setVisible(keys.has_value());
    if (keys == keys_ && (cap_ != nullptr) == keys.has_value()) return;
    keys_ = keys;
    delete cap_;
    cap_ = nullptr;
    if (keys_) {
        cap_ = new Keycap(*keys_, this);
        cap_->show();
        setAccessibleName(Shortcuts::speakAccelerator(*accelerator) + u' ' + words);
    } else {
        setAccessibleName(QString());
    }
    resize(sizeHint());
    updateGeometry();
    if (parentWidget()) parentWidget()->update();
}

QSize ShelfKeyHint::sizeHint() const { return sizeFor(std::numeric_limits<double>::infinity()); }

QSize ShelfKeyHint::sizeFor(double room) const {
    if (!cap_) return {0, 0};
    const QFontMetricsF metrics(shelfSmallFont());
    double w = cap_->width() + 6 + metrics.horizontalAdvance(words);
    if (w > room) w = cap_->width() + 6 + metrics.horizontalAdvance(shortWords);
    return {int(std::ceil(std::min(w, room))), cap_->height()};
}

void ShelfKeyHint::paintEvent(QPaintEvent*) {
    if (!cap_) return;
    QPainter p(this);
    p.setFont(shelfSmallFont());
    p.setPen(shelfToken("muted-deep", this));
    const QRectF room(cap_->width() + 6, 0, width() - cap_->width() - 6, height());
    const QFontMetricsF metrics(shelfSmallFont());
    const QString said = metrics.horizontalAdvance(words) <= room.width() + 0.5 ? words : shortWords;
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(said, Qt::ElideRight, room.width()));
}

// ---- drop zone ---------------------------------------------------------------------------

DropZone::DropZone(ShelfKeyHint::Rows rows, QWidget* parent)
    : QWidget(parent), target_(new KitTween(this, 0)), hint_(new ShelfKeyHint(std::move(rows), this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(restTitle);
    target_->onFrame = [this] { placeHint(); };
}

void DropZone::setTargeted(bool on) {
    if (on == targeted_) return;
    targeted_ = on;
    setAccessibleName(on ? dragTitle : restTitle);
    target_->animate(on ? 1 : 0, AgentMotion::panelAnimation());
    placeHint();
    update();
}

double DropZone::targetShown() const { return target_->value(); }

DropZone::FanIcon DropZone::fanIcon(int i) const {
    const double t = target_->value();
    const double k = i - 1;
    return {QPointF(shelfMix(24, 34, t) * k, std::abs(k) * shelfMix(6, 4, t) - shelfMix(0, 6, t)), shelfMix(10, 16, t) * k};
}

double DropZone::scale() const {
    if (ThemeController::shared().reduceMotion()) return 1;
    return 1 + 0.02 * target_->value();
}

DropZone::Frame DropZone::frame() const {
    const double t = std::clamp(target_->value(), 0.0, 1.0);
    const bool dark = tileScheme(this) == ThemeName::dark;
    Frame f;
    f.fill = shelfMix(dark ? 0.035 : 0, 0.06, t);
    f.line = shelfMix(dark ? 0.24 : 0.30, 1, t);
    f.width = dark ? 1 : 1.5;
    f.dashes = dark ? QList<double>{4, 5} : QList<double>{5, 4};
    return f;
}

DropZone::Column DropZone::column() const {
    const double inner = std::max(10.0, width() - 32.0);
    const double titleH = QFontMetricsF(shelfTitleFont()).height();
    const double lineH =
        QFontMetricsF(shelfSmallFont()).boundingRect(QRectF(0, 0, inner, 1e4), Qt::AlignHCenter | Qt::TextWordWrap, line).height();
    const QSize hint = hint_->isVisibleTo(this) ? hint_->sizeFor(inner) : QSize();
    const double total = 64 + 14 + titleH + 4 + lineH + (hint.isEmpty() ? 0 : 14 + hint.height());
    double y = (height() - total) / 2;
    Column c;
    c.fan = QRectF(16, y, inner, 64);
    y += 64 + 14;
    c.title = QRectF(16, y, inner, titleH);
    y += titleH + 4;
    c.line = QRectF(16, y, inner, lineH);
    y += lineH + 14;
    // Never wider than the column: the hint says less instead of running past the frame.
    c.hint = QRectF((width() - hint.width()) / 2.0, y, hint.width(), hint.height());
    return c;
}

QSize DropZone::sizeHint() const {
    const double lineH = QFontMetricsF(shelfSmallFont())
                             .boundingRect(QRectF(0, 0, 236, 1e4), Qt::AlignHCenter | Qt::TextWordWrap, line)
                             .height();
    const QSize hint = hint_->isVisibleTo(this) ? hint_->sizeHint() : QSize();
    const double total = 64 + 14 + QFontMetricsF(shelfTitleFont()).height() + 4 + lineH + (hint.isEmpty() ? 0 : 14 + hint.height());
    return {268, int(std::ceil(total + 32))};
}

void DropZone::placeHint() {
    // The hint keeps its size; its place follows the zone's growth about its centre.
    const QPointF c = QRectF(rect()).center();
    const QRectF r = column().hint;
    const QPointF at = c + (r.topLeft() - c) * scale();
    hint_->setGeometry(QRect(at.toPoint(), r.size().toSize()));
}

void DropZone::resizeEvent(QResizeEvent*) { placeHint(); }

const QImage& DropZone::fanPicture(double dpr) {
    const double t = target_->value();
    const bool mono = monochromeLook();
    const QString key = QString::number(t, 'f', 4) + u'|' + QString::number(dpr) + u'|' + QString::number(int(mono));
    if (key == fanKey_) return fan_;
    fanKey_ = key;
    static const QSizeF box(200, 100);
    static const char* const types[] = {"application/pdf", "inode/directory", "image/png"};
    QImage icons((box * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    icons.setDevicePixelRatio(dpr);
    icons.fill(Qt::transparent);
    {
        QPainter q(&icons);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        // The folder lies on top.
        for (int i : {0, 2, 1}) {
            const FanIcon icon = fanIcon(i);
            QImage art = FileIcons::shared().typeIcon(QString::fromLatin1(types[i]), int(std::ceil(52 * dpr)));
            if (mono) art = Theme::greyImage(art).value_or(art);
            q.save();
            q.translate(box.width() / 2 + icon.offset.x(), box.height() / 2 + icon.offset.y());
            q.rotate(icon.degrees);
            q.drawImage(QRectF(-26, -26, 52, 52), art);
            q.restore();
        }
    }
    // Black at 8 %, radius 6, 3 points down, under the whole fan.
    QImage shadow = icons;
    {
        QPainter q(&shadow);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.fillRect(QRectF(QPointF(0, 0), box), QColor::fromRgbF(0, 0, 0, 0.08f));
    }
    shadow = gaussianBlur(shadow, 3 * dpr);
    shadow.setDevicePixelRatio(dpr);
    fan_ = QImage(icons.size(), QImage::Format_ARGB32_Premultiplied);
    fan_.setDevicePixelRatio(dpr);
    fan_.fill(Qt::transparent);
    QPainter q(&fan_);
    q.drawImage(QPointF(0, 3), shadow);
    q.drawImage(QPointF(0, 0), icons);
    return fan_;
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double s = scale();
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    const QColor ink = shelfInk(this);
    const Frame f = frame();
    // Room for the zone to grow by 2 % under a drag without its edge leaving the widget.
    const QRectF zone = QRectF(rect()).adjusted(growRoom(), growRoom(), -growRoom(), -growRoom());
    QPainterPath shape;
    shape.addRoundedRect(zone, 18, 18);
    if (f.fill > 0) p.fillPath(shape, shelfAlpha(ink, f.fill));
    shelfDashes(p, zone, 18, shelfAlpha(ink, f.line), f.width, f.dashes);

    const Column col = column();
    const QImage& fan = fanPicture(devicePixelRatioF());
    const QSizeF fanSize = QSizeF(fan.size()) / fan.devicePixelRatio();
    p.drawImage(QPointF(col.fan.center().x() - fanSize.width() / 2, col.fan.center().y() - fanSize.height() / 2), fan);

    // The title changes with a cross-fade.
    const double t = std::clamp(target_->value(), 0.0, 1.0);
    p.setFont(shelfTitleFont());
    p.setPen(shelfToken("ink", this));
    for (const auto& [text, shown] : {std::pair{restTitle, 1 - t}, std::pair{dragTitle, t}}) {
        if (shown <= 0.001) continue;
        p.save();
        p.setOpacity(p.opacity() * shown);
        p.drawText(col.title, Qt::AlignHCenter | Qt::AlignVCenter, text);
        p.restore();
    }
    p.setFont(shelfSmallFont());
    p.setPen(shelfToken("muted-deep", this));
    p.drawText(col.line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, line);
}

// ---- a file ------------------------------------------------------------------------------

FileCell::FileCell(ShelfModel& shelf, TileContext& ctx, const ShelfFile& file, ShelfFileActions actions,
                   QWidget* parent)
    : QWidget(parent), shelf_(shelf), ctx_(ctx), file_(file), actions_(std::move(actions)), hoverTween_(new KitTween(this, 0)),
      grow_(new KitTween(this, 1)), thumbTween_(new KitTween(this, 0)) {
    remove_ = new IconButton(QStringLiteral("xmark"), QStringLiteral("Remove from the shelf"), false, 22, std::nullopt,
                             [this] { shelf_.remove(file_.id); }, this);
    remove_->hide();
    const QPointer<FileCell> self(this);
    pictures_ = FileIcons::shared().addListener([self](const QString& path) {
        if (self && self->file_.url && self->file_.url->toLocalFile() == path) self->refreshPictures();
    });
    setFile(file);
}

int FileCell::height() { return int(std::ceil(8 + iconSide + 6 + QFontMetricsF(shelfSmallFont()).height() + 8)); }

void FileCell::setFile(const ShelfFile& file) {
    file_ = file;
    setToolTip(file_.name);
    setAccessibleName(file_.name);
    refreshPictures();
    update();
}

void FileCell::refreshPictures() {
    FileIcons& icons = FileIcons::shared();
    const int pixels = 2 * iconSide; // sharp at twice the point size
    if (file_.url) {
        const QString path = file_.url->toLocalFile();
        icon_ = icons.icon(path, pixels);
        const QImage thumb = icons.thumbnail(path, iconSide);
        if (!thumb.isNull() && thumb_.isNull()) {
            thumb_ = thumb;
            // A thumbnail known at once shows at once; one made meanwhile comes in.
            if (isVisible()) thumbTween_->animate(1, kitMotion(Motion::snappy()));
            else thumbTween_->set(1);
        }
    } else {
        icon_ = icons.icon(file_.name, pixels);
        thumb_ = QImage();
        thumbTween_->set(0);
    }
    update();
}

double FileCell::hoverShown() const { return hoverTween_->value(); }
double FileCell::iconScale() const { return grow_->value(); }

void FileCell::setHover(bool on) {
    // No hover looks while the panel is shut.
    on = on && ctx_.panelOpen();
    if (on == hover_) return;
    hover_ = on;
    const MotionCurve& curve = kitMotion(Motion::snappy());
    hoverTween_->animate(on ? 1 : 0, curve);
    grow_->animate(on && !ThemeController::shared().reduceMotion() ? 1.06 : 1, curve);
    if (on) {
        remove_->show();
        AgentMotion::play(remove_, AgentMotion::cardAway(), true);
    } else {
        const QPointer<IconButton> button(remove_);
        if (!AgentMotion::play(remove_, AgentMotion::cardAway(), false, [this, button] {
                // Hidden once out, unless the pointer came back meanwhile.
                if (button && !hover_) {
                    button->hide();
                    button->setGraphicsEffect(nullptr);
                }
            }))
            remove_->hide();
    }
    update();
}

void FileCell::enterEvent(QEnterEvent*) { setHover(true); }
void FileCell::leaveEvent(QEvent*) { setHover(false); }

void FileCell::resizeEvent(QResizeEvent*) { remove_->move(width() - 4 - remove_->width(), 4); }

void FileCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (const double shown = std::clamp(hoverTween_->value(), 0.0, 1.0); shown > 0.001) {
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), 14, 14);
        p.save();
        p.setOpacity(shown);
        p.fillPath(wash, shelfToken("wash-1", this));
        p.restore();
    }
    const QRectF square((width() - iconSide) / 2.0, 8, iconSide, iconSide);
    p.save();
    p.setOpacity(gone() ? 0.35 : 1);
    const double grow = grow_->value();
    p.translate(square.center());
    p.scale(grow, grow);
    p.translate(-square.center());
    FileIcons::paint(p, square, icon_, thumb_, thumbTween_->value());
    p.restore();
    const QFontMetricsF m(shelfSmallFont());
    const QRectF name(4, square.bottom() + 6, width() - 8, m.height());
    p.setFont(shelfSmallFont());
    p.setPen(shelfToken(gone() ? "muted-deep" : "ink", this));
    p.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter,
               m.elidedText(shownName(), Qt::ElideMiddle, name.width()));
}

void FileCell::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressAt_ = e->position();
}

void FileCell::mouseMoveEvent(QMouseEvent* e) {
    if (!pressAt_ || !(e->buttons() & Qt::LeftButton) || (e->position() - *pressAt_).manhattanLength() < 6) return;
    pressAt_.reset();
    // A gone file carries nothing out.
    if (!file_.url) return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({*file_.url});
    drag->setMimeData(data);
    if (!icon_.isNull() || !thumb_.isNull()) {
        const QImage art = thumb_.isNull() ? icon_ : thumb_;
        QPixmap picture = QPixmap::fromImage(art.scaled(QSize(2 * iconSide, 2 * iconSide), Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation));
        picture.setDevicePixelRatio(2);
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width() / 4, picture.height() / 4));
    }
    drag->exec(Qt::CopyAction);
}

void FileCell::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) choose(QStringLiteral("Open"));
}

QList<std::pair<QString, bool>> FileCell::menuEntries() const {
    // Sending to a nearby device has no counterpart here: that entry is not offered.
    return {{QStringLiteral("Open"), !gone()}, {QStringLiteral("Show in Files"), !gone()}, {QStringLiteral("Remove"), true}};
}

void FileCell::choose(const QString& entry) {
    if (entry == QLatin1String("Remove")) {
        shelf_.remove(file_.id);
        return;
    }
    if (!file_.url) return;
    if (entry == QLatin1String("Open") && actions_.open) actions_.open(*file_.url);
    else if (entry == QLatin1String("Show in Files") && actions_.reveal) actions_.reveal(*file_.url);
}

void FileCell::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    const QPointer<FileCell> self(this);
    for (const auto& [title, live] : menuEntries()) {
        QAction* action = menu.addAction(title, [self, title = title] {
            if (self) self->choose(title);
        });
        action->setEnabled(live);
    }
    menu.exec(e->globalPos());
}

// ---- the grid ----------------------------------------------------------------------------

ShelfGrid::ShelfGrid(ShelfModel& shelf, TileContext& ctx, ShelfFileActions actions, QWidget* parent)
    : QWidget(parent), shelf_(shelf), ctx_(ctx), actions_(std::move(actions)), glide_(new KitTween(this, 1)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    glide_->onFrame = [this] { place(); };
}

QRect ShelfGrid::slot(int index, int width) {
    const double column = std::max(10.0, (width - gap * (columns - 1)) / double(columns));
    const int x = int(std::lround((index % columns) * (column + gap)));
    const int right = int(std::lround((index % columns) * (column + gap) + column));
    return {x, (index / columns) * (FileCell::height() + gap), right - x, FileCell::height()};
}

int ShelfGrid::heightForWidth(int) const {
    const int rows = int((cells_.size() + columns - 1) / columns);
    return rows == 0 ? 0 : rows * FileCell::height() + (rows - 1) * gap;
}

QSize ShelfGrid::sizeHint() const { return {268, heightForWidth(268)}; }

QList<FileCell*> ShelfGrid::cells() const {
    QList<FileCell*> out;
    for (const auto& c : cells_)
        if (c) out << c;
    return out;
}

void ShelfGrid::setFiles(const QList<ShelfFile>& files, bool animate) {
    QHash<QString, FileCell*> byId;
    for (const auto& c : cells_)
        if (c) byId.insert(c->file().id, c);
    from_.clear();
    QList<QPointer<FileCell>> next;
    for (int i = 0; i < files.size(); ++i) {
        FileCell* cell = byId.take(files[i].id);
        if (cell) {
            if (!(cell->file() == files[i])) cell->setFile(files[i]);
            from_.insert(cell, cell->geometry());
        } else {
            cell = new FileCell(shelf_, ctx_, files[i], actions_, this);
            cell->setGeometry(slot(i, width()));
            cell->show();
            if (animate) AgentMotion::play(cell, AgentMotion::cardAway(), true);
        }
        next << cell;
    }
    // A removed file's cell leaves where it stood; it may be the one whose button was pressed.
    for (FileCell* gone : std::as_const(byId)) {
        if (animate) leaveInPlace(gone, this);
        gone->hide();
        gone->deleteLater();
    }
    cells_ = next;
    updateGeometry();
    const bool glides = animate && std::any_of(next.cbegin(), next.cend(), [this](const QPointer<FileCell>& c) {
                            return from_.contains(c) && from_.value(c) != slot(int(cells_.indexOf(c)), width());
                        });
    if (glides) {
        glide_->set(0);
        glide_->animate(1, AgentMotion::panelAnimation());
    } else {
        glide_->set(1);
    }
    place();
}

void ShelfGrid::place() {
    const double t = glide_->value();
    const bool gliding = glide_->moving();
    for (int i = 0; i < cells_.size(); ++i) {
        FileCell* cell = cells_[i];
        if (!cell) continue;
        const QRect to = slot(i, width());
        const auto from = from_.constFind(cell);
        if (!gliding || from == from_.cend()) {
            cell->setGeometry(to);
            continue;
        }
        const QPointF at = QPointF(from->topLeft()) + (QPointF(to.topLeft()) - QPointF(from->topLeft())) * t;
        cell->setGeometry(QRect(at.toPoint(), to.size()));
    }
    if (!gliding) from_.clear();
}

void ShelfGrid::resizeEvent(QResizeEvent*) { place(); }

// ---- the body ----------------------------------------------------------------------------

ShelfBody::ShelfBody(ShelfHub& hub, TileContext& ctx, ShelfFileActions actions, ShelfKeyHint::Rows rows,
                     QWidget* parent)
    : QWidget(parent), hub_(hub), ctx_(ctx), actions_(std::move(actions)), rows_(std::move(rows)), frame_(new QVBoxLayout(this)),
      outlineTween_(new KitTween(this, 0)) {
    setObjectName(QStringLiteral("ShelfBody"));
    setAcceptDrops(true);
    frame_->setContentsMargins(0, 0, 0, 0);
    outline_ = new DragOutline(outlineTween_, this);
    outlineTween_->onFrame = [this] { outline_->update(); };
    const QPointer<ShelfBody> self(this);
    subs_ << hub_.shelf().addListener([self] {
        if (self) self->rebuild();
    });
    rebuild();
}

DropZone* ShelfBody::dropZone() const { return face_ == Face::empty ? qobject_cast<DropZone*>(content_) : nullptr; }

double ShelfBody::outlineShown() const { return outlineTween_->value(); }

void ShelfBody::rebuild() {
    // Reading the shelf may refresh a record, which tells its listeners again: one pass
    // at a time, repeated while something changed under it.
    if (rebuilding_) {
        again_ = true;
        return;
    }
    rebuilding_ = true;
    do {
        again_ = false;
        const QList<ShelfFile> files = ShelfFile::all(hub_.shelf());
        const Face was = face_;
        face_ = files.isEmpty() ? Face::empty : Face::files;
        if (built_ && was == Face::files && face_ == Face::files && grid_) {
            grid_->setFiles(files, isVisible());
            continue;
        }
        QWidget* next = nullptr;
        if (face_ == Face::empty) {
            grid_ = nullptr;
            auto* zone = new DropZone(rows_, this);
            zone->setTargeted(targeted_);
            next = zone;
        } else {
            auto* scroll = new TileScroll(8, this);
            grid_ = new ShelfGrid(hub_.shelf(), ctx_, actions_, scroll);
            grid_->setFiles(files, false);
            scroll->addRow(grid_);
            next = scroll;
        }
        replaceFace(frame_, content_, next, 1);
        if (built_ && was != face_ && isVisible()) AgentMotion::play(next, AgentMotion::swapAway(), true);
        built_ = true;
        setTargeted(targeted_);
    } while (again_);
    rebuilding_ = false;
    outline_->raise();
}

void ShelfBody::setTargeted(bool on) {
    targeted_ = on;
    if (DropZone* zone = dropZone()) zone->setTargeted(on);
    outlineTween_->animate(on && face_ == Face::files ? 1 : 0, kitMotion(Motion::snappy()));
    outline_->update();
}

void ShelfBody::resizeEvent(QResizeEvent*) { outline_->setGeometry(rect()); }

namespace {
// A drag that started on one of this body's own cells: taking a file out is not dropping it in.
bool fromWithin(const QWidget* body, const QDropEvent* e) {
    const auto* source = qobject_cast<const QWidget*>(e->source());
    return source && (source == body || body->isAncestorOf(source));
}
} // namespace

void ShelfBody::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData()->hasUrls() || fromWithin(this, e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    setTargeted(true);
}

void ShelfBody::dragMoveEvent(QDragMoveEvent* e) {
    if (targeted_) e->acceptProposedAction();
    else e->ignore();
}

void ShelfBody::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void ShelfBody::dropEvent(QDropEvent* e) {
    setTargeted(false);
    // The drop point does not matter; a drop that keeps no file is refused.
    if (hub_.drop(e->mimeData()->urls())) e->acceptProposedAction();
    else e->ignore();
}

// ---- the foot ----------------------------------------------------------------------------

ShelfFoot::ShelfFoot(ShelfModel& shelf, QWidget* parent) : QWidget(parent), shelf_(shelf) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Sending every file to a nearby device has no counterpart here: only "Clear" is offered.
    ShelfModel* s = &shelf_;
    row->addWidget(new PindleButton(QStringLiteral("Clear"), QString(), PindleButton::Kind::ghost, true,
                                    [s] { s->clear(); }, this));
    row->addStretch(1);
    const QPointer<ShelfFoot> self(this);
    sub_ = shelf_.addListener([self] {
        if (self) self->follow();
    });
    follow();
}

void ShelfFoot::follow() {
    // The card's foot is made once: it hides itself while the shelf is empty.
    if (shelf_.items().isEmpty()) hide();
    else if (parentWidget()) show();
}

} // namespace vetra
