#include "VetraNative/Play/Views/PlayArt.h"

#include "VetraCore/Play/PlayGeometry.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Panel/Kit/Decorative.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vetra {

// ---- drawings

void PlayArt::drawVisor(QPainter& painter, QPointF at, double s, double angle, ThemeName scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(at);
    painter.rotate(angle * 180 / std::numbers::pi);
    painter.fillPath(LayerRenderer::roundedRect(QRectF(-0.5 * s, -0.31 * s, s, 0.62 * s), 0.31 * s, allCorners(), true),
                     TokenStyle::resolved(QStringLiteral("visor"), scheme));
    QPen pen(TokenStyle::resolved(QStringLiteral("glow"), scheme), std::max(0.1 * s, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double r = 0.13 * s;
    for (const double cx : {-0.2 * s, 0.2 * s}) {
        // From 198 to 342 degrees through 270, measured with y downwards: an arch over the eye.
        const QRectF box(cx - r, 0.0496 * s - r, 2 * r, 2 * r);
        QPainterPath arch;
        arch.arcMoveTo(box, 162);
        arch.arcTo(box, 162, -144);
        painter.drawPath(arch);
    }
    painter.restore();
}

QImage PlayArt::bake(QSizeF size, double scale, ThemeName scheme, const std::function<void(QPainter&)>& draw) {
    Q_UNUSED(scheme);
    if (!(size.width() > 0) || !(size.height() > 0) || !(scale > 0)) return {};
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(p);
    p.end();
    return image;
}

QPainterPath PlayArt::wellShape(const QRectF& rect) { return LayerRenderer::roundedRect(rect, 14, allCorners(), true); }

void PlayArt::paintWell(QPainter& painter, const QRectF& rect, const QColor& tileInk) {
    QColor tint = tileInk;
    tint.setAlphaF(tint.alphaF() * 0.07);
    painter.fillPath(wellShape(rect), tint);
}

QFont PlayArt::font(Theme::Face face, double size, double weight, bool displayTracking) {
    QFont f = Theme::font(face, size, weight);
    if (displayTracking)
        f.setLetterSpacing(QFont::AbsoluteSpacing,
                           size * PlayGeometry::displayTracking(size) * spec(Theme::skin()).fonts.tracking);
    return f;
}

QString PlayArt::tetrisToken(Tetris::Kind kind, ThemeName scheme) {
    const bool dark = scheme == ThemeName::dark;
    switch (kind) {
    case Tetris::Kind::I: return QStringLiteral("blue");
    case Tetris::Kind::O: return QStringLiteral("pink");
    case Tetris::Kind::T: return QStringLiteral("ink-blue");
    case Tetris::Kind::S: return QStringLiteral("glow");
    case Tetris::Kind::Z: return QStringLiteral("ink-pink");
    case Tetris::Kind::J: return dark ? QStringLiteral("thumb-hover") : QStringLiteral("panel-dark");
    case Tetris::Kind::L: return dark ? QStringLiteral("panel-muted") : QStringLiteral("muted-deep");
    }
    return QStringLiteral("ink");
}

PlayArt::Tokens48 PlayArt::colours48(int value, ThemeName scheme) {
    if (value == 2) return {QStringLiteral("tint-pink"), QStringLiteral("ink-pink")};
    if (value == 4) return {QStringLiteral("tint-blue"), QStringLiteral("ink-blue")};
    QString fill = QStringLiteral("ink");
    switch (value) {
    case 8: fill = QStringLiteral("pink"); break;
    case 16: fill = QStringLiteral("blue"); break;
    case 32: fill = QStringLiteral("ink-pink"); break;
    case 64: fill = QStringLiteral("ink-blue"); break;
    case 128: fill = QStringLiteral("glow"); break;
    case 256: fill = QStringLiteral("panel-dark"); break;
    case 512: fill = QStringLiteral("visor"); break;
    default: break;
    }
    const QColor c = Theme::ns(fill, scheme).toRgb();
    const double l = c.isValid() ? PlayGeometry::luminance(c.redF(), c.greenF(), c.blueF()) : 0;
    return {fill, l > 0.6 ? QStringLiteral("ink-fixed") : QStringLiteral("pill-ink")};
}

ThemeName PlayArt::scheme(const QWidget* widget) { return tileScheme(widget); }

bool PlayArt::reduceMotion() { return ThemeController::shared().reduceMotion(); }

// ---- PlayLine

PlayLine::PlayLine(const QString& text, Theme::Face face, double size, double weight, const QString& token,
                   bool displayTracking, QWidget* parent)
    : QWidget(parent), text_(text), font_(PlayArt::font(face, size, weight, displayTracking)), token_(token) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlayLine::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize PlayLine::sizeHint() const {
    const QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + 2, int(std::ceil(fm.height())));
}

void PlayLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(TokenStyle::resolved(token_, PlayArt::scheme(this)));
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// ---- PlayStat

namespace {
double playStatPoints(std::optional<PlayStat::Size> size) {
    if (!size) return 18;
    switch (*size) {
    case PlayStat::Size::hero: return 56;
    case PlayStat::Size::big: return 44;
    case PlayStat::Size::small: return 28;
    }
    return 18;
}
constexpr double playStatLabelHeight = 16;
} // namespace

PlayStat::PlayStat(const QString& label, int value, std::optional<Size> size, bool rolls, QWidget* parent)
    : QWidget(parent), label_(label), value_(value), previous_(QString::number(value)), size_(size), rolls_(rolls) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    roll_ = new KitTween(this, 1);
    if (size_ && rolls_) {
        rolling_ = new RollingNumber(value, *size_, QStringLiteral("ink"), this);
        rolling_->move(0, int(playStatLabelHeight));
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont PlayStat::numberFont() const { return PlayArt::font(Theme::Face::display, playStatPoints(size_), 600, true); }

void PlayStat::setRolls(bool rolls) {
    if (rolls == rolls_) return;
    rolls_ = rolls;
    if (size_ && rolls_ && !rolling_) {
        rolling_ = new RollingNumber(value_, *size_, QStringLiteral("ink"), this);
        rolling_->move(0, int(playStatLabelHeight));
        rolling_->show();
    } else if (rolling_ && !rolls_) {
        rolling_->deleteLater();
        rolling_ = nullptr;
    }
    updateGeometry();
    update();
}

void PlayStat::setValue(int value) {
    if (value == value_) return;
    previous_ = QString::number(value_);
    value_ = value;
    if (rolling_) {
        rolling_->setValue(value);
        rolling_->resize(rolling_->sizeHint());
        return;
    }
    if (rolls_) {
        roll_->set(0);
        roll_->animate(1, kitMotion(Motion::spring()));
    } else {
        roll_->set(1);
    }
    update();
}

QSize PlayStat::sizeHint() const {
    const QFontMetricsF label(PlayArt::font(Theme::Face::text, 12, 500));
    double w = label.horizontalAdvance(label_);
    double h = playStatLabelHeight;
    if (rolling_) {
        const QSize r = rolling_->sizeHint();
        w = std::max(w, double(r.width()));
        h += r.height();
    } else {
        const QFontMetricsF fm(numberFont());
        w = std::max(w, fm.horizontalAdvance(QString::number(value_)));
        h += fm.height();
    }
    return QSize(int(std::ceil(w)) + 2, int(std::ceil(h)));
}

void PlayStat::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    p.setFont(PlayArt::font(Theme::Face::text, 12, 500));
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    p.drawText(QRectF(0, 0, width(), playStatLabelHeight), Qt::AlignLeft | Qt::AlignVCenter, label_);
    if (rolling_) {
        rolling_->resize(std::max(rolling_->sizeHint().width(), width()), rolling_->sizeHint().height());
        return;
    }
    const QFont f = numberFont();
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    const QRectF line(0, playStatLabelHeight, width(), height() - playStatLabelHeight);
    const double t = roll_->value();
    if (t >= 1) {
        p.setFont(f);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QString::number(value_));
    } else {
        paintRollingText(p, line, f, previous_, QString::number(value_), t, !PlayArt::reduceMotion());
    }
}

// ---- PlayBadge

PlayBadge::PlayBadge(const QString& symbol, const QString& text, const QString& ink, const QString& fill, double padding,
                     QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text), ink_(ink), fill_(fill), padding_(padding) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlayBadge::sizeHint() const {
    const QFontMetricsF fm(PlayArt::font(Theme::Face::text, 12, 600));
    return QSize(int(std::ceil(2 * padding_ + 12 + 4 + fm.horizontalAdvance(text_))), 22);
}

void PlayBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    const QRectF r(rect());
    p.fillPath(LayerRenderer::roundedRect(r, r.height() / 2, allCorners(), true), TokenStyle::resolved(fill_, scheme));
    const QColor ink = TokenStyle::resolved(ink_, scheme);
    SymbolIcons::paint(p, QRectF(padding_, (r.height() - 12) / 2, 12, 12), symbol_, ink);
    p.setFont(PlayArt::font(Theme::Face::text, 12, 600));
    p.setPen(ink);
    p.drawText(QRectF(padding_ + 16, 0, r.width() - padding_ - 16, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text_);
}

// ---- PlayHint

PlayHint::PlayHint(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    // The play area's own label already carries the hint.
    markDecorative(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayHint::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void PlayHint::setShown(double shown) {
    if (shown == shown_) return;
    shown_ = shown;
    update();
}

QSize PlayHint::sizeHint() const {
    const QFontMetricsF fm(PlayArt::font(Theme::Face::text, 12, 600));
    // Room around the capsule for its shadow.
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 24)) + 16, 28 + 16);
}

void PlayHint::paintEvent(QPaintEvent*) {
    if (!(shown_ > 0)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    const QRectF capsule = QRectF(rect()).adjusted(8, 8, -8, -8);
    p.setOpacity(std::clamp(shown_, 0.0, 1.0));
    if (!PlayArt::reduceMotion() && shown_ < 1) {
        const double s = 0.9 + 0.1 * shown_;
        p.translate(capsule.center());
        p.scale(s, s);
        p.translate(-capsule.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
    QColor raised = TokenStyle::resolved(QStringLiteral("raised"), scheme);
    raised.setAlphaF(raised.alphaF() * 0.94);
    p.fillPath(shape, raised);
    p.setFont(PlayArt::font(Theme::Face::text, 12, 600));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace vetra
