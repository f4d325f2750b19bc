#include "VetraNative/Panel/Kit/Buttons.h"

#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

namespace vetra {

namespace {
const SkinSpec& skinNow() { return spec(Theme::skin()); }
bool gel() { return skinNow().controls == SkinSpec::Controls::gel; }
QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}
QColor brighter(QColor c, double amount) {
    return QColor::fromRgbF(std::min(1.0f, c.redF() + float(amount)), std::min(1.0f, c.greenF() + float(amount)),
                            std::min(1.0f, c.blueF() + float(amount)), c.alphaF());
}
} // namespace

void paintDarkSheen(QPainter& p, const QPainterPath& shape, ThemeName scheme) {
    if (scheme != ThemeName::dark || Theme::skin() != Skin::og) return;
    p.save();
    const QRectF b = shape.boundingRect();
    // The dark outer edge: the shape grown by half a point, stroked.
    QPainterPathStroker grow;
    grow.setWidth(1);
    const QPainterPath grown = shape.united(grow.createStroke(shape));
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.45f), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(grown);
    QLinearGradient sheen(b.topLeft(), b.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.1f));
    sheen.setColorAt(0.45, Qt::transparent);
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.16f));
    p.fillPath(shape, sheen);
    QLinearGradient rim(b.topLeft(), b.bottomLeft());
    rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.3f));
    rim.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0));
    p.setPen(QPen(QBrush(rim), 1));
    p.drawPath(shape);
    p.restore();
}

PindleButton::PindleButton(const QString& title, const QString& icon, Kind kind, bool compact,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), kind_(kind), compact_(compact) {
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    press_ = new PressStyle(this);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

double PindleButton::height(Kind, bool compact) {
    if (gel()) return compact ? 20 : 22;
    return compact ? 28 : 32;
}

double PindleButton::padding(Kind kind, bool compact) {
    if (!gel() && kind == Kind::ghost) return 10;
    return compact ? 12 : 16;
}

QFont PindleButton::font() const {
    if (gel()) return Theme::font(Theme::Face::text, compact_ ? 12 : 13, kind_ == Kind::primary ? 600 : 400);
    return Theme::font(Theme::Face::text, 13, 600);
}

QSize PindleButton::sizeHint() const {
    double w = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * padding(kind_, compact_);
    if (!icon_.isEmpty() && !gel()) w += 12 + 6;
    if (gel()) w = std::max(w, compact_ ? 56.0 : 72.0);
    return QSize(int(std::ceil(w)), int(height(kind_, compact_)));
}

QColor PindleButton::fill(ThemeName scheme) const {
    const bool dark = scheme == ThemeName::dark;
    switch (kind_) {
    case Kind::primary: {
        const QColor c = PrimaryStyle::resolve(scheme, TileEnvironment::ink(this));
        return hover_ ? brighter(c, 0.08) : c;
    }
    case Kind::soft:
        return TokenStyle::resolved(hover_ ? QStringLiteral("veil-strong") : QStringLiteral("veil"), scheme);
    case Kind::ghost:
        if (dark) return TokenStyle::resolved(hover_ ? QStringLiteral("wash-2") : QStringLiteral("wash-1"), scheme);
        return hover_ ? TokenStyle::resolved(QStringLiteral("wash-1"), scheme) : QColor(Qt::transparent);
    case Kind::danger:
        return TokenStyle::resolved(QStringLiteral("tint-pink"), scheme);
    }
    return Qt::transparent;
}

QColor PindleButton::ink(ThemeName scheme) const {
    if (gel()) return TokenStyle::resolved(kind_ == Kind::danger ? QStringLiteral("ink-pink") : QStringLiteral("ink"), scheme);
    switch (kind_) {
    case Kind::primary:
        return TokenStyle::resolved(QStringLiteral("on-accent"), scheme);
    case Kind::soft:
        return TokenStyle::resolved(QStringLiteral("ink"), scheme);
    case Kind::ghost:
        return TokenStyle::resolved(hover_ ? QStringLiteral("ink") : QStringLiteral("muted-deep"), scheme);
    case Kind::danger:
        return TokenStyle::resolved(QStringLiteral("ink-pink"), scheme);
    }
    return {};
}

bool PindleButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void PindleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    const QRectF r = QRectF(rect());
    const QPainterPath shape = capsule(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (gel()) {
        if (!isEnabled()) p.setOpacity(0.5);
        if (kind_ == Kind::primary) paintGelShape(p, r, Gel::blue, isDown());
        else if (kind_ != Kind::ghost) paintGelShape(p, r, Gel::white, isDown());
    } else {
        press_->apply(p, r);
        if (kind_ == Kind::soft) paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
        p.fillPath(shape, fill(scheme));
        if (kind_ == Kind::primary) paintDarkSheen(p, shape, scheme);
        SkinLooks::paintOutline(p, shape, scheme);
    }
    const QColor colour = ink(scheme);
    const QFont f = font();
    const double textW = QFontMetricsF(f).horizontalAdvance(text());
    const bool withIcon = !icon_.isEmpty() && !gel();
    const double rowW = textW + (withIcon ? 18 : 0);
    double x = r.center().x() - rowW / 2;
    if (withIcon) {
        SymbolIcons::paint(p, QRectF(x, r.center().y() - 6, 12, 12), icon_, colour);
        x += 18;
    }
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

IconButton::IconButton(const QString& symbol, const QString& label, bool on, double size, std::optional<Tint> onTint,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), on_(on), size_(size), onTint_(std::move(onTint)) {
    setToolTip(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    press_ = new PressStyle(this);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void IconButton::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

QSize IconButton::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

QColor IconButton::discColour(ThemeName scheme) const {
    if (!on_) return TokenStyle::resolved(QStringLiteral("raised"), scheme);
    if (onTint_) return TokenStyle::resolved(onTint_->fill, scheme);
    return TileEnvironment::ink(this).resolve(scheme);
}

QColor IconButton::symbolColour(ThemeName scheme) const {
    if (!on_) return TokenStyle::resolved(QStringLiteral("ink"), scheme);
    return TokenStyle::resolved(onTint_ ? onTint_->ink : QStringLiteral("on-accent"), scheme);
}

bool IconButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    const QRectF r(0, 0, size_, size_);
    press_->apply(p, r);
    QPainterPath circle;
    circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (gel()) {
        paintGelShape(p, r, on_ ? Gel::blue : Gel::white, false);
    } else {
        paintThemeShadow(p, circle, hover_ ? QStringLiteral("sh-2") : QStringLiteral("sh-near"), scheme);
        p.fillPath(circle, discColour(scheme));
        if (on_) paintDarkSheen(p, circle, scheme);
        SkinLooks::paintOutline(p, circle, scheme);
    }
    const double side = size_ * 0.43;
    SymbolIcons::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), symbol_,
                       symbolColour(scheme));
}

Keycap::Keycap(const QString& key, QWidget* parent) : QWidget(parent), key_(key) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize Keycap::sizeHint() const {
    const QFontMetricsF fm(Theme::font(Theme::Face::mono, 11, 600));
    return QSize(int(std::ceil(std::max(22.0, fm.horizontalAdvance(key_) + 14))), 22);
}

void Keycap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("raised"), scheme));
    SkinLooks::paintOutline(p, shape, scheme);
    p.setFont(Theme::font(Theme::Face::mono, 11, 600));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    p.drawText(QRectF(rect()), Qt::AlignCenter, key_);
}

} // namespace vetra
