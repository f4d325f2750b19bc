#include "VetraNative/Panel/Agents/AgentParts.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/PulseHalo.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/TextMeasure.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>
#include <QHash>
#include <QTextLayout>
#include <cmath>
#include <numbers>

namespace vetra {

SessionLook::Tone toneOf(const LiveSession& s) { return SessionLook::tone(s, ThemeController::shared().mascot()); }

void paintSym(QPainter& p, const QRectF& rect, const QString& symbol, double size, const QColor& colour) {
    SymbolIcons::paint(p, QRectF(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size), symbol,
                       colour);
}

SymbolView::SymbolView(const QString& symbol, double size, const QString& token, QSize box, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), token_(token) {
    setFixedSize(box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSym(p, QRectF(rect()), symbol_, size_, TokenStyle::resolved(token_, ThemeController::scheme()));
}

namespace {
// A drawn shadow: the picture, and the pixel rectangle of it that holds any shadow.
struct ShadowPicture {
    QImage image;
    QRect inked;
};

QRect inkedRect(const QImage& img) {
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

void paintShadow(QPainter& p, const QRectF& rect, double radius, const QString& token, ThemeName scheme,
                 bool coveredInside) {
    static QHash<QString, ShadowPicture> cache;
    // The picture is made at the pixels the painter draws to (a card rendered into a shot of
    // the panel at another scale than its screen's keeps a sharp shadow).
    const QTransform device = p.deviceTransform();
    const bool plain = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22();
    const double dpr = plain ? device.m11() : (p.device() ? p.device()->devicePixelRatioF() : 1);
    const QString key = QStringList{token, QString::number(rect.width()), QString::number(rect.height()),
                                    QString::number(radius), QString::number(int(scheme)), QString::number(dpr),
                                    Theme::cacheKey(scheme, token)}
                            .join(QLatin1Char('|'));
    auto it = cache.constFind(key);
    // The picture keeps a margin wide enough for any shadow's offset and blur.
    constexpr double margin = 40;
    if (it == cache.constEnd()) {
        if (cache.size() > 128) cache.clear();
        const QSizeF full(rect.width() + 2 * margin, rect.height() + 2 * margin);
        QImage img((full * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, rect.width(), rect.height()), radius, radius);
        paintThemeShadow(ip, shape, token, scheme);
        ip.end();
        it = cache.insert(key, ShadowPicture{img, inkedRect(img)});
    }
    const QRect inked = it->inked;
    if (inked.isEmpty()) return;
    const QPointF origin(rect.left() - margin, rect.top() - margin);
    // Where the painter only moves and scales by the picture's own ratio, the picture goes on
    // one pixel for one device pixel, at the device pixel nearest its place: a soft shadow
    // moved by less than half a pixel looks the same, and a copy costs a fraction of the
    // filtered draw a fractional place takes (most of a card's paint, several cards a frame).
    const QPointF at = device.map(origin);
    const QPoint snapped(int(std::lround(at.x())), int(std::lround(at.y())));
    // Pieces of the picture in its own pixels, each drawn at its place.
    auto draw = [&](const QRect& piece) {
        if (piece.isEmpty()) return;
        if (plain) {
            const QImage& image = it->image;
            const QImage view(image.constBits() + qsizetype(piece.y()) * image.bytesPerLine() + piece.x() * 4,
                              piece.width(), piece.height(), image.bytesPerLine(), image.format());
            drawPixelsInBands(p, snapped + piece.topLeft(), view);
            return;
        }
        p.drawImage(QRectF(origin + QPointF(piece.topLeft()) / dpr, QSizeF(piece.size()) / dpr), it->image,
                    QRectF(piece));
    };

    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (coveredInside && plain) {
        // Everything of the shadow that falls on device pixels the fill covers whole is hidden
        // by it: most of a card's shadow lies under the card. Those pixels are worked out
        // where the fill lands, in device pixels (not where the snapped picture lands), so
        // a pixel the fill only partly covers keeps its shadow.
        const QRectF shape = device.mapRect(rect);
        const double rd = r * device.m11();
        const auto whole = [](double left, double top, double right, double bottom) {
            return QRegion(QRect(QPoint(int(std::ceil(left)), int(std::ceil(top))),
                                 QPoint(int(std::floor(right)) - 1, int(std::floor(bottom)) - 1)));
        };
        // The shape less its corners, as a band across and a band down.
        QRegion covered = whole(shape.left(), shape.top() + rd, shape.right(), shape.bottom() - rd) |
                          whole(shape.left() + rd, shape.top(), shape.right() - rd, shape.bottom());
        // In each corner, the square within its quarter circle, kept two pixels inside the
        // curve (the outline is drawn as short straight steps, a hair inside the true arc).
        const double in = rd * (1 - 1 / std::numbers::sqrt2) + 2;
        if (rd - in >= 4) {
            covered |= whole(shape.left() + in, shape.top() + in, shape.left() + rd, shape.top() + rd);
            covered |= whole(shape.right() - rd, shape.top() + in, shape.right() - in, shape.top() + rd);
            covered |= whole(shape.left() + in, shape.bottom() - rd, shape.left() + rd, shape.bottom() - in);
            covered |= whole(shape.right() - rd, shape.bottom() - rd, shape.right() - in, shape.bottom() - in);
        }
        const QRegion shown = QRegion(inked.translated(snapped)) - covered;
        for (const QRect& piece : shown)
            draw(piece.translated(-snapped));
        return;
    }
    // The hidden middle: the shape less its corners, shrunk to whole pixels.
    const QRectF holeF = QRectF(margin + r, margin + r, rect.width() - 2 * r, rect.height() - 2 * r);
    const QRect hole(QPoint(int(std::ceil(holeF.left() * dpr)), int(std::ceil(holeF.top() * dpr))),
                     QPoint(int(std::floor(holeF.right() * dpr)) - 1, int(std::floor(holeF.bottom() * dpr)) - 1));
    if (!coveredInside || hole.width() < 8 || hole.height() < 8 || !inked.contains(hole)) {
        draw(inked);
        return;
    }
    draw(QRect(QPoint(inked.left(), inked.top()), QPoint(inked.right(), hole.top() - 1)));
    draw(QRect(QPoint(inked.left(), hole.bottom() + 1), QPoint(inked.right(), inked.bottom())));
    draw(QRect(QPoint(inked.left(), hole.top()), QPoint(hole.left() - 1, hole.bottom())));
    draw(QRect(QPoint(hole.right() + 1, hole.top()), QPoint(inked.right(), hole.bottom())));
}

void paintLiftShadow(QPainter& p, const QRectF& rect, double radius, double rise, ThemeName scheme,
                     bool coveredInside) {
    const double base = p.opacity();
    if (rise < 1) {
        p.setOpacity(base * (1 - rise));
        paintShadow(p, rect, radius, QStringLiteral("sh-1"), scheme, coveredInside);
    }
    if (rise > 0) {
        p.setOpacity(base * rise);
        paintShadow(p, rect, radius, QStringLiteral("sh-2"), scheme, coveredInside);
    }
    p.setOpacity(base);
}

void paintAgentBadge(QPainter& p, const QRectF& square, BrandMark::Kind kind, ThemeName scheme) {
    const double size = square.width();
    QPainterPath shape;
    shape.addRoundedRect(square, 0.32 * size, 0.32 * size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, square, 0.32 * size, QStringLiteral("sh-near"), scheme);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("raised"), scheme));
    const double m = 0.6 * size;
    BrandMarks::paint(p, QRectF(square.center().x() - m / 2, square.center().y() - m / 2, m, m), kind,
                      TokenStyle{QStringLiteral("ink")}, scheme);
    p.restore();
}

// --- state chip ---

namespace {
QFont chipFont(bool large) { return Theme::font(Theme::Face::text, large ? 13 : 12, 600); }
QString inkToken(const SessionLook::Chip& chip, const QString& tileInk) {
    return chip.ink == SessionLook::tileInk ? tileInk : chip.ink;
}
int chipsDrawn = 0;
} // namespace

int StateChip::drawnAfresh() { return chipsDrawn; }

QSizeF StateChip::size(const SessionLook::Chip& chip, bool large) {
    const double pad = large ? 12 : 10;
    const double text = TextMeasure::advance(chipFont(large), chip.text);
    return QSizeF(std::ceil(pad * 2 + 10 + 6 + text), large ? 28 : 24);
}

double StateChip::paint(QPainter& p, const QPointF& at, const SessionLook::Chip& chip, bool large,
                        const QString& tileInk, ThemeName scheme) {
    ++chipsDrawn;
    const QSizeF sz = size(chip, large);
    const QRectF r(at, sz);
    const QColor fill = TokenStyle::resolved(chip.fill, scheme);
    const QColor ink = TokenStyle::resolved(inkToken(chip, tileInk), scheme);
    const QString shadow = QStringLiteral("sh-near");
    const double reach = themeShadowReach(shadow, scheme);
    const QTransform device = p.deviceTransform();
    if (p.opacity() < 1 && device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22()) {
        // Fading (its words cross-fade) the chip is drawn whole at full strength, from its
        // kept picture, into a picture of its own laid on faded: drawn afresh at that opacity,
        // its capsule and its words are blended run by run, and the engine hands the runs to
        // its pool on every frame of the fade.
        const QRect px = device.mapRect(r.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1)).toAlignedRect();
        ScratchImage picture(px.size(), 1);
        {
            QPainter q(&picture.image);
            q.setRenderHints(p.renderHints());
            q.setWorldTransform(device * QTransform::fromTranslate(-px.x(), -px.y()));
            paint(q, at, chip, large, tileInk, scheme);
        }
        drawPixelsInBands(p, px.topLeft(), picture.image);
        return sz.width();
    }
    // A pulsing dot repaints the chip under it at every frame: the chip is copied from its
    // picture rather than shadowed, filled and lettered anew each time.
    const QString key = QStringList{QStringLiteral("state-chip"), chip.text, QString::number(large),
                                    QString::number(fill.rgba()), QString::number(ink.rgba()),
                                    themeShadowText(shadow, scheme), QString::number(int(Theme::skin())),
                                    QString::number(sz.width())}
                            .join(QChar(0x1f));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    PaintCache::paint(p, r.adjusted(-reach, -reach, reach, reach), key, [&](QPainter& q) {
        QPainterPath shape;
        shape.addRoundedRect(r, sz.height() / 2, sz.height() / 2);
        paintShadow(q, r, sz.height() / 2, shadow, scheme);
        // Drawn afresh (its words cross-fading, a card scaling in or out) the capsule is often
        // see-through, and blended run by run its rows would go to the engine's pool.
        fillSolidPath(q, shape, fill);
        const double pad = large ? 12 : 10;
        const QPointF dot(r.left() + pad + 5, r.center().y());
        q.setPen(Qt::NoPen);
        q.setBrush(ink);
        q.drawEllipse(dot, 3, 3);
        PaintCache::text(q, QRectF(r.left() + pad + 16, r.top(), sz.width(), sz.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, chip.text, chipFont(large), ink);
    });
    p.restore();
    return sz.width();
}

StateChip::StateChip(const LiveSession& session, bool large, TileContext& ctx, QWidget* parent)
    : QWidget(parent), session_(session), large_(large), ctx_(ctx), chip_(SessionLook::chip(session)) {
    setAccessibleName(chip_.text);
    swap_ = new KitTween(this, 1);
    halo_ = new HaloView(this);
    halo_->hide();
    connect(&ctx_, &TileContext::panelOpenChanged, this, &StateChip::refreshLive);
    connect(&ctx_, &TileContext::screenChanged, this, &StateChip::refreshLive);
    new SightWatch(this, [this] { refreshLive(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshLive();
}

void StateChip::setSession(const LiveSession& session) {
    session_ = session;
    const SessionLook::Chip next = SessionLook::chip(session);
    if (next != chip_) {
        leaving_ = chip_;
        chip_ = next;
        swap_->set(0);
        swap_->animate(1, AgentMotion::panelAnimation());
        setAccessibleName(chip_.text);
        updateGeometry();
        update();
    }
    refreshLive();
}

QSize StateChip::sizeHint() const { return size(chip_, large_).toSize(); }

double StateChip::swapProgress() const { return swap_->value(); }

bool StateChip::pulsing() const { return !halo_->isHidden(); }

void StateChip::refreshLive() {
    const bool live = isActive(session_.activity) && agentsScreenLive(ctx_) && inSight(this);
    if (live) {
        const QString ink = inkToken(chip_, TileEnvironment::ink(this).token);
        const double pad = large_ ? 12 : 10;
        const double box = 6 * 2.2 + 4;
        halo_->setGeometry(QRectF(pad + 5 - box / 2, height() / 2.0 - box / 2, box, box).toAlignedRect());
        halo_->set(6, 3, ink, 2.2, 1.5, 1.4);
    }
    halo_->setVisible(live);
}

void StateChip::showEvent(QShowEvent*) { refreshLive(); }
void StateChip::hideEvent(QHideEvent*) { halo_->hide(); }

void StateChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString ink = TileEnvironment::ink(this).token;
    const double shown = std::clamp(swap_->value(), 0.0, 1.0);
    if (leaving_ && shown < 1) {
        p.setOpacity(1 - shown);
        paint(p, QPointF(0, 0), *leaving_, large_, ink, ThemeController::scheme());
        p.setOpacity(shown);
    }
    const ThemeName scheme = ThemeController::scheme();
    const QTransform device = p.deviceTransform();
    const bool plain = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22();
    if (!plain || !PaintCache::enabled()) {
        paint(p, QPointF(0, 0), chip_, large_, ink, scheme);
        return;
    }
    // A pulsing halo repaints the chip under it at every step of its pulse: the chip copies the
    // picture it kept while its words and colours are the ones it drew, rather than measuring
    // its words, resolving its tokens and building its cache key anew each time.
    const Look look{chip_, ink, scheme, Theme::style(), Theme::skin(),
                    QTransform::fromScale(device.m11(), device.m22())};
    const QSize pixels = (QSizeF(QWidget::size()) * device.m11()).toSize();
    if (!(look == pictureLook_) || picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(device.m11());
        // The words are laid out at the device's resolution, as they would be on it.
        if (p.device()) {
            picture_.setDotsPerMeterX(int(std::lround(p.device()->logicalDpiX() / 0.0254)));
            picture_.setDotsPerMeterY(int(std::lround(p.device()->logicalDpiY() / 0.0254)));
        }
        picture_.fill(Qt::transparent);
        QPainter q(&picture_);
        q.setRenderHints(p.renderHints());
        paint(q, QPointF(0, 0), chip_, large_, ink, scheme);
        q.end();
        pictureLook_ = look;
    }
    drawPixelsInBands(p, device.map(QPointF(0, 0)).toPoint(), picture_);
}

// --- mono chip ---

namespace {
QFont monoFont() { return Theme::font(Theme::Face::mono, 12, 500); }
} // namespace

MonoChip::MonoChip(const QString& text, int lines, QWidget* parent) : QAbstractButton(parent), lines_(lines) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    press_ = new PressStyle(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        open_ = !open_;
        updateGeometry();
        update();
    });
}

void MonoChip::setText(const QString& text) {
    text_ = text;
    QAbstractButton::setText(text);
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont MonoChip::font() { return monoFont(); }

QStringList MonoChip::shownLines(double width) const {
    return TextMeasure::keptEnd(monoFont(), text_, width - 16, open_ ? 0 : lines_);
}

int MonoChip::heightForWidth(int width) const {
    const QFontMetricsF m(monoFont());
    return int(std::ceil(shownLines(width).size() * m.lineSpacing() + 10));
}

QSize MonoChip::sizeHint() const {
    const QFontMetricsF m(monoFont());
    double w = 0;
    for (const QString& l : text_.split(QLatin1Char('\n')))
        w = std::max(w, m.horizontalAdvance(l));
    const int width = int(std::min(480.0, std::ceil(w + 16)));
    return QSize(width, heightForWidth(width));
}

void MonoChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::scheme();
    const QRectF r(rect());
    press_->apply(p, r);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("veil"), scheme));
    p.setFont(monoFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    // Code reads left to right whatever letters it holds.
    p.setLayoutDirection(Qt::LeftToRight);
    const QFontMetricsF m(monoFont());
    double y = 5;
    for (const QString& line : shownLines(width())) {
        p.drawText(QRectF(8, y, r.width() - 16, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += m.lineSpacing();
    }
}

// --- stat ---

namespace {
QFont statFont() {
    QFont f = Theme::font(Theme::Face::display, 24, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
    return f;
}
QFont statLabelFont() { return Theme::font(Theme::Face::text, 12, 500); }
} // namespace

Stat::Stat(const QString& value, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value), label_(label), roll_(new RollingDigits(this, value)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Stat::set(const QString& value, const QString& label) {
    if (value == value_ && label == label_) return;
    // A new figure rolls its changed digits in with the kit's spring, only while on view.
    roll_->set(value, isVisible() ? kitMotion(Motion::spring()) : Motion::cut());
    value_ = value;
    label_ = label;
    update();
}

QSize Stat::sizeHint() const {
    return QSize(60, int(std::ceil(QFontMetricsF(statFont()).height() + QFontMetricsF(statLabelFont()).height())));
}

void Stat::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::scheme();
    QFont f = statFont();
    const double valueH = QFontMetricsF(f).height();
    // Shrinks down to 0.7 before it truncates.
    const double w = QFontMetricsF(f).horizontalAdvance(value_);
    if (w > width() && w > 0) f.setPointSizeF(f.pointSizeF() * std::max(0.7, width() / w));
    const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), scheme);
    if (roll_->rolling()) {
        roll_->paint(p, QRectF(0, 0, width(), valueH), f, ink);
    } else {
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, width(), valueH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(value_, Qt::ElideRight, width()));
    }
    p.setFont(statLabelFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    p.drawText(QRectF(0, valueH, width(), height() - valueH), Qt::AlignLeft | Qt::AlignTop, label_);
}

} // namespace vetra
