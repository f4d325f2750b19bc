#include "VetraNative/Panel/Kit/Buttons.h"

#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Panel/Kit/NativeKit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>

namespace vetra {

namespace {
QColor brighter(QColor c, double amount) {
    return QColor::fromRgbF(std::min(1.0f, c.redF() + float(amount)), std::min(1.0f, c.greenF() + float(amount)),
                            std::min(1.0f, c.blueF() + float(amount)), c.alphaF());
}
QString hoverToken(PindleButton::Kind kind, bool dark, bool hovered) {
    switch (kind) {
    case PindleButton::Kind::soft: return hovered ? QStringLiteral("veil-strong") : QStringLiteral("veil");
    case PindleButton::Kind::ghost:
        if (dark) return hovered ? QStringLiteral("wash-2") : QStringLiteral("wash-1");
        return hovered ? QStringLiteral("wash-1") : QString();
    case PindleButton::Kind::danger: return QStringLiteral("tint-pink");
    case PindleButton::Kind::primary: break;
    }
    return {};
}

// The capsule look's fill for a kind, `hover` of the way to its hovered fill.
QColor capsuleFill(PindleButton::Kind kind, ThemeName scheme, double hover, const QWidget* widget) {
    if (kind == PindleButton::Kind::primary) {
        const QColor c = PrimaryStyle::resolve(scheme, TileEnvironment::ink(widget));
        return brighter(c, 0.08 * std::clamp(hover, 0.0, 1.0));
    }
    const bool dark = scheme == ThemeName::dark;
    const QString rest = hoverToken(kind, dark, false), hovered = hoverToken(kind, dark, true);
    const QColor a = rest.isEmpty() ? QColor(Qt::transparent) : TokenStyle::resolved(rest, scheme);
    const QColor b = hovered.isEmpty() ? QColor(Qt::transparent) : TokenStyle::resolved(hovered, scheme);
    return mixColour(a, b, hover);
}

QColor lookInk(PindleButton::Kind kind, ThemeName scheme, double hover) {
    if (SkinLooks::gelControls()) return TokenStyle::resolved(kind == PindleButton::Kind::danger ? QStringLiteral("ink-pink") : QStringLiteral("ink"), scheme);
    switch (kind) {
    case PindleButton::Kind::primary: return TokenStyle::resolved(QStringLiteral("on-accent"), scheme);
    case PindleButton::Kind::soft: return TokenStyle::resolved(QStringLiteral("ink"), scheme);
    case PindleButton::Kind::ghost:
        return mixColour(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme),
                         TokenStyle::resolved(QStringLiteral("ink"), scheme), hover);
    case PindleButton::Kind::danger: return TokenStyle::resolved(QStringLiteral("ink-pink"), scheme);
    }
    return {};
}

QFont lookFont(PindleButton::Kind kind, bool compact) {
    if (SkinLooks::gelControls()) return Theme::font(Theme::Face::text, compact ? 12 : 13, kind == PindleButton::Kind::primary ? 600 : 400);
    return Theme::font(Theme::Face::text, 13, 600);
}

double lookHeight(bool compact) {
    if (SkinLooks::gelControls()) return compact ? 20 : 22;
    return compact ? 28 : 32;
}

double lookPadding(PindleButton::Kind kind, bool compact) {
    if (!SkinLooks::gelControls() && kind == PindleButton::Kind::ghost) return 10;
    return compact ? 12 : 16;
}

QSize lookSize(PindleButton::Kind kind, bool compact, const QString& text, bool withIcon) {
    double w = QFontMetricsF(lookFont(kind, compact)).horizontalAdvance(text) + 2 * lookPadding(kind, compact);
    if (withIcon && !SkinLooks::gelControls()) w += 12 + 6;
    if (SkinLooks::gelControls()) w = std::max(w, compact ? 56.0 : 72.0);
    return QSize(int(std::ceil(w)), int(lookHeight(compact)));
}

// What the kit's capsule and gel looks draw for one button.
struct LookInput {
    PindleButton::Kind kind;
    bool compact;
    QString text;
    QString symbol; // a symbol name, or
    QIcon icon;     // a picture of the caller's
    double hover;
    bool down;
    bool enabled;
    const QWidget* widget;
};

void paintLook(QPainter& p, const QRectF& r, const LookInput& in, const PressStyle* press, ThemeName scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = SkinLooks::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (SkinLooks::gelControls()) {
        if (!in.enabled) p.setOpacity(p.opacity() * 0.5);
        if (in.kind == PindleButton::Kind::primary) paintGelShape(p, r, Gel::blue, in.down);
        else if (in.kind != PindleButton::Kind::ghost) paintGelShape(p, r, Gel::white, in.down);
    } else {
        if (press) press->apply(p, r);
        else p.setOpacity(p.opacity() * pressLook(in.down, in.enabled, false).opacity);
        if (in.kind == PindleButton::Kind::soft) paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
        p.fillPath(shape, capsuleFill(in.kind, scheme, in.hover, in.widget));
        if (in.kind == PindleButton::Kind::primary) paintDarkSheen(p, shape, scheme);
        SkinLooks::paintOutline(p, shape, scheme);
    }
    const QColor colour = lookInk(in.kind, scheme, in.hover);
    const QFont f = lookFont(in.kind, in.compact);
    const double textW = QFontMetricsF(f).horizontalAdvance(in.text);
    const bool withIcon = (!in.symbol.isEmpty() || !in.icon.isNull()) && !SkinLooks::gelControls();
    const double rowW = textW + (withIcon ? 18 : 0);
    double x = r.center().x() - rowW / 2;
    if (withIcon) {
        const QRectF box(x, r.center().y() - 6, 12, 12);
        if (!in.symbol.isEmpty()) SymbolIcons::paint(p, box, in.symbol, colour);
        else in.icon.paint(&p, box.toRect());
        x += 18;
    }
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(x, r.top(), textW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, in.text);
    p.restore();
}

// The resting shadow "sh-near" giving way to the raised "sh-2" as `hover` goes to 1.
void paintShadowBlend(QPainter& p, const QPainterPath& shape, double hover, ThemeName scheme) {
    const double base = p.opacity();
    if (hover < 1) {
        p.setOpacity(base * (1 - hover));
        paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
    }
    if (hover > 0) {
        p.setOpacity(base * hover);
        paintThemeShadow(p, shape, QStringLiteral("sh-2"), scheme);
    }
    p.setOpacity(base);
}

KitTween* hoverTweenOf(const QWidget* widget) {
    if (!widget) return nullptr;
    return widget->findChild<KitTween*>(QStringLiteral("kitHover"), Qt::FindDirectChildrenOnly);
}

} // namespace

void paintHoverShadow(QPainter& painter, const QPainterPath& shape, double hover, ThemeName scheme) {
    paintShadowBlend(painter, shape, std::clamp(hover, 0.0, 1.0), scheme);
}

QColor mixColour(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return a;
    if (t >= 1) return b;
    // Premultiplied, so a fade from transparent does not pass through black.
    const double aa = a.alphaF(), ba = b.alphaF();
    const double alpha = aa + (ba - aa) * t;
    if (alpha <= 0) return QColor(Qt::transparent);
    auto channel = [&](double ca, double cb) { return std::clamp((ca * aa + (cb * ba - ca * aa) * t) / alpha, 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}

void paintNativeCircle(QPainter& p, const QRectF& r, bool on, bool down, bool hovered, const QPalette& palette,
                       std::optional<QColor> tint) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = on ? tint.value_or(palette.color(QPalette::Highlight)) : palette.color(QPalette::Button);
    if (down) fill = fill.darker(112);
    else if (hovered) fill = fill.lighter(104);
    const QColor edge = on ? fill.darker(118) : palette.color(QPalette::Mid);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

namespace NativeButtonLook {

QFont font(const QFont& base, bool compact) {
    QFont f = base;
    if (compact) {
        const double pt = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
        f.setPointSizeF(std::max(7.0, pt * 0.85));
    }
    return f;
}

void prepare(QStyleOptionButton& option, PindleButton::Kind kind, bool compact) {
    switch (kind) {
    case PindleButton::Kind::primary:
        option.features |= QStyleOptionButton::DefaultButton;
        option.palette.setColor(QPalette::Button, option.palette.color(QPalette::Highlight));
        option.palette.setColor(QPalette::ButtonText, option.palette.color(QPalette::HighlightedText));
        break;
    case PindleButton::Kind::soft: break;
    case PindleButton::Kind::ghost: option.features |= QStyleOptionButton::Flat; break;
    case PindleButton::Kind::danger:
        option.palette.setColor(QPalette::ButtonText, QColor(0xe0, 0x2f, 0x2f));
        break;
    }
    (void)compact; // the small size is the button's font (NativeButtonLook::font)
}

} // namespace NativeButtonLook

NativeButtonStyle::NativeButtonStyle(PindleButton::Kind kind, bool compact) : kind_(kind), compact_(compact) {}

void NativeButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    if (element == CE_PushButton) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton o(*button);
            const QFontMetrics fm = o.fontMetrics;
            NativeButtonLook::prepare(o, kind_, compact_);
            o.fontMetrics = fm;
            QProxyStyle::drawControl(element, &o, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

PindleButtonStyle::PindleButtonStyle(PindleButton::Kind kind, bool compact) : kind_(kind), compact_(compact) {}

void PindleButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool hovered = button->state & State_MouseOver;
    double hover = hovered ? 1 : 0;
    if (KitTween* tween = hoverTweenOf(widget)) {
        tween->animate(hover, kitMotion(Motion::snappy()));
        hover = tween->value();
    }
    const PressStyle* press = widget ? widget->findChild<PressStyle*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const LookInput in{kind_,  compact_, button->text, QString(), button->icon, hover, bool(button->state & State_Sunken),
                       bool(button->state & State_Enabled), widget};
    const ThemeName scheme = widget ? TileEnvironment::scheme(widget) : ThemeController::shared().current();
    // The ring of the button the keys moved to is the kit's one ring (FocusRing).
    paintLook(*painter, QRectF(button->rect), in, press, scheme);
}

QSize PindleButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const {
    if (type == CT_PushButton)
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            return lookSize(kind_, compact_, button->text, !button->icon.isNull());
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

namespace {
const char* const kBaseFont = "vetraBaseFont";

QFont baseFont(QPushButton* button) {
    const QVariant v = button->property(kBaseFont);
    if (v.isValid()) return v.value<QFont>();
    button->setProperty(kBaseFont, button->font());
    return button->font();
}

const char* const kGivenStyle = "vetraGivenStyle";

void giveStyle(QPushButton* button, QStyle* style) {
    // Only the styles given here belong to the button: its children so marked. What
    // button->style() answers is no way to them: under a style sheet (the setup pages' scroll
    // area has one) it is Qt's own wrapper, which setStyle frees as it wraps the new style.
    QList<QStyle*> given;
    for (QStyle* child : button->findChildren<QStyle*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != style && child->property(kGivenStyle).toBool()) given << child;
    style->setProperty(kGivenStyle, true);
    style->setParent(button);
    button->setStyle(style);
    for (QStyle* old : given) old->deleteLater();
    button->updateGeometry();
    button->update();
}
} // namespace

void nativeButton(QPushButton* button, PindleButton::Kind kind, bool compact) {
    if (!button) return;
    button->setFont(NativeButtonLook::font(baseFont(button), compact));
    giveStyle(button, new NativeButtonStyle(kind, compact));
    followScheme(button);
}

void kitButton(QPushButton* button, PindleButton::Kind kind, bool compact) {
    if (!button) return;
    // The button the keys move to shows the kit's ring, in whatever window it is, and Return
    // presses it.
    FocusRing::follow();
    pressOnReturn(button);
    button->setAttribute(Qt::WA_Hover);
    if (!button->findChild<PressStyle*>(QString(), Qt::FindDirectChildrenOnly)) new PressStyle(button);
    if (!hoverTweenOf(button)) (new KitTween(button, 0))->setObjectName(QStringLiteral("kitHover"));
    QPointer<QPushButton> guard(button);
    auto apply = [guard, kind, compact] {
        if (!guard) return;
        if (SkinLooks::nativeControls()) {
            nativeButton(guard, kind, compact);
        } else {
            guard->setFont(baseFont(guard));
            giveStyle(guard, new PindleButtonStyle(kind, compact));
        }
    };
    apply();
    // A change of look may change the control style.
    QObject::connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, button, apply);
}

namespace {

// Presses its button on Return and Enter. A child of the button, so it goes with it.
class ReturnPress : public QObject {
public:
    explicit ReturnPress(QAbstractButton* button) : QObject(button), button_(button) {
        setObjectName(QStringLiteral("vetra-return-press"));
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (!button_->isEnabled() || !button_->isVisible()) return false;
        if (!key->isAutoRepeat()) button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
};

} // namespace

void pressOnReturn(QAbstractButton* button) {
    if (button && !button->findChild<ReturnPress*>(QStringLiteral("vetra-return-press"), Qt::FindDirectChildrenOnly))
        new ReturnPress(button);
}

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
    FocusRing::follow();
    pressOnReturn(this);
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followScheme(this);
    press_ = new PressStyle(this);
    hoverTween_ = new KitTween(this, 0);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    // The native style's size comes from the platform; the others from the kit.
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, [this] {
        updateGeometry();
        update();
    });
}

double PindleButton::height(Kind, bool compact) { return lookHeight(compact); }

double PindleButton::padding(Kind kind, bool compact) { return lookPadding(kind, compact); }

QFont PindleButton::font() const { return lookFont(kind_, compact_); }

QStyleOptionButton PindleButton::nativeOption() const {
    QStyleOptionButton o;
    o.initFrom(this);
    o.text = text();
    o.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!icon_.isEmpty()) {
        const QColor ink = palette().color(kind_ == Kind::primary ? QPalette::HighlightedText : QPalette::ButtonText);
        o.icon = QIcon(QPixmap::fromImage(SymbolIcons::image(icon_, 14, ink, devicePixelRatioF())));
        o.iconSize = QSize(14, 14);
    }
    const QFont f = NativeButtonLook::font(QAbstractButton::font(), compact_);
    o.fontMetrics = QFontMetrics(f);
    NativeButtonLook::prepare(o, kind_, compact_);
    return o;
}

QSize PindleButton::sizeHint() const {
    if (SkinLooks::nativeControls()) {
        const QStyleOptionButton o = nativeOption();
        QSize contents(o.fontMetrics.horizontalAdvance(text()), o.fontMetrics.height());
        if (!o.icon.isNull()) contents.rwidth() += o.iconSize.width() + 4;
        return style()->sizeFromContents(QStyle::CT_PushButton, &o, contents, this);
    }
    return lookSize(kind_, compact_, text(), !icon_.isEmpty());
}

QColor PindleButton::fillAt(ThemeName scheme, double hover) const { return capsuleFill(kind_, scheme, hover, this); }

double PindleButton::hoverShown() const { return hoverTween_->value(); }

QColor PindleButton::fill(ThemeName scheme) const { return fillAt(scheme, hover_ ? 1 : 0); }

QColor PindleButton::ink(ThemeName scheme) const { return lookInk(kind_, scheme, hover_ ? 1 : 0); }

bool PindleButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        hoverTween_->animate(hover_ ? 1 : 0, kitMotion(Motion::snappy()));
        update();
    }
    return QAbstractButton::event(e);
}

void PindleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(AnswerGuard::shownOpacity(this));
    if (SkinLooks::nativeControls()) {
        const QStyleOptionButton o = nativeOption();
        p.setFont(NativeButtonLook::font(QAbstractButton::font(), compact_));
        style()->drawControl(QStyle::CE_PushButton, &o, &p, this);
        return;
    }
    const LookInput in{kind_, compact_, text(), icon_, QIcon(), hoverTween_->value(), isDown(), isEnabled(), this};
    paintLook(p, QRectF(rect()), in, press_, TileEnvironment::scheme(this));
}

namespace {

// An icon button to assistive technology: a button named by its label that is selected while
// it is on, as its on look shows, and presses as a click does.
class IconButtonAccessible : public QAccessibleWidget {
public:
    explicit IconButtonAccessible(IconButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selected = button()->on();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    IconButton* button() const { return static_cast<IconButton*>(widget()); }
};

QAccessibleInterface* iconButtonAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::IconButton") || !object || !object->isWidgetType()) return nullptr;
    return new IconButtonAccessible(static_cast<IconButton*>(object));
}

} // namespace

IconButton::IconButton(const QString& symbol, const QString& label, bool on, double size, std::optional<Tint> onTint,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), on_(on), size_(size), onTint_(std::move(onTint)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(iconButtonAccessible);
        return true;
    }();
    (void)factoryInstalled;
    FocusRing::follow();
    pressOnReturn(this);
    setToolTip(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    followScheme(this);
    press_ = new PressStyle(this);
    hoverTween_ = new KitTween(this, 0);
    onTween_ = new KitTween(this, on ? 1 : 0);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    // The disc fills the button's square, so its shadow falls outside it.
    setGraphicsEffect(new ShadowOutside({QStringLiteral("sh-near"), QStringLiteral("sh-2")}, [this](QPainter& p) {
        if (SkinLooks::nativeControls() || SkinLooks::gelControls()) return;
        const QRectF r(0, 0, size_, size_);
        p.setOpacity(p.opacity() * AnswerGuard::shownOpacity(this));
        press_->apply(p, r);
        QPainterPath circle;
        circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        paintShadowBlend(p, circle, std::clamp(hoverTween_->value(), 0.0, 1.0), TileEnvironment::scheme(this));
    }, [this](QPainter& p) { paintFace(p); }, this));
}

void IconButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void IconButton::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent told(this, changed);
    QAccessible::updateAccessibility(&told);
    onTween_->animate(on ? 1 : 0, kitMotion(Motion::snappy()));
    update();
}

double IconButton::hoverShown() const { return hoverTween_->value(); }
double IconButton::onShown() const { return onTween_->value(); }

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
        hoverTween_->animate(hover_ ? 1 : 0, kitMotion(Motion::snappy()));
        update();
    }
    return QAbstractButton::event(e);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p);
}

void IconButton::paintFace(QPainter& p) {
    // Drawn here, the faded look of a guard that waits reaches the face the shadow draws too.
    p.setOpacity(p.opacity() * AnswerGuard::shownOpacity(this));
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const QRectF r(0, 0, size_, size_);
    if (SkinLooks::nativeControls()) {
        // The platform's round button: prominent when on, bordered otherwise.
        paintNativeCircle(p, r, on_, isDown(), hover_, palette());
        const double side = size_ * 0.4;
        SymbolIcons::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), symbol_,
                           palette().color(on_ ? QPalette::HighlightedText : QPalette::ButtonText));
        return;
    }
    press_->apply(p, r);
    QPainterPath circle;
    circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // Both ends of the on change, blended by how far it has come (the hover look is the
    // shadow, drawn outside the button by its effect).
    const double on = std::clamp(onTween_->value(), 0.0, 1.0);
    const bool was = on_;
    auto colours = [&](bool state, QColor& disc, QColor& ink) {
        auto* self = const_cast<IconButton*>(this);
        self->on_ = state;
        disc = discColour(scheme);
        ink = symbolColour(scheme);
        self->on_ = was;
    };
    QColor discOff, inkOff, discOn, inkOn;
    colours(false, discOff, inkOff);
    colours(true, discOn, inkOn);
    if (SkinLooks::gelControls()) {
        paintGelShape(p, r, Gel::white, false);
        if (on > 0) {
            p.save();
            p.setOpacity(p.opacity() * on);
            paintGelShape(p, r, Gel::blue, false);
            p.restore();
        }
    } else {
        p.fillPath(circle, mixColour(discOff, discOn, on));
        // The raised shadow of the hover is lost on a dark ground: there the disc itself
        // lightens by the dark look's hover wash as well, as a ghost button's does.
        if (const double hover = std::clamp(hoverTween_->value(), 0.0, 1.0); hover > 0 && scheme == ThemeName::dark) {
            p.save();
            p.setOpacity(p.opacity() * hover);
            p.fillPath(circle, TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
            p.restore();
        }
        if (on > 0) {
            p.save();
            p.setOpacity(p.opacity() * on);
            paintDarkSheen(p, circle, scheme);
            p.restore();
        }
        SkinLooks::paintOutline(p, circle, scheme);
    }
    const double side = size_ * 0.43;
    SymbolIcons::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), symbol_,
                       mixColour(inkOff, inkOn, on));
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
    const ThemeName scheme = TileEnvironment::scheme(this);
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
