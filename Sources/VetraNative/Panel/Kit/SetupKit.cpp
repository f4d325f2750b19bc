#include "VetraNative/Panel/Kit/SetupKit.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace vetra {

namespace {

bool gelSkin() { return Theme::skinSpec().controls == SkinSpec::Controls::gel; }

QFont pillFont(double weight) { return Theme::font(Theme::Face::text, 13, weight); }

} // namespace

namespace SetupKit {

void styleScroll(QScrollArea* scroll, const QColor& thumb, int inset) {
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    styleScrollBar(scroll->verticalScrollBar(), thumb, {.endInset = inset});
}

void styleScrollBar(QScrollBar* bar, const QColor& thumb, const ScrollBarLook& look) {
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %5px; margin: %6px %7px %6px %7px; }"
                       "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px; min-height: %8px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(thumb.red())
            .arg(thumb.green())
            .arg(thumb.blue())
            .arg(look.alpha)
            .arg(look.width)
            .arg(look.endInset)
            .arg(look.sideInset)
            .arg(look.minHandle));
}

ToneLook toneLook(Tone tone) {
    switch (tone) {
    case Tone::quiet:
        return {QStringLiteral("muted"), QStringLiteral("wash-1"), {}};
    case Tone::blue:
        return {QStringLiteral("ink-blue"), QStringLiteral("tint-blue"), {}};
    case Tone::pink:
        return {QStringLiteral("ink-pink"), QStringLiteral("tint-pink"), {}};
    case Tone::demo:
        return {QStringLiteral("ink-pink"), {}, QStringLiteral("tint-pink")};
    case Tone::green:
        return {QStringLiteral("ink-green"), QStringLiteral("tone-mint"), {}};
    }
    return {};
}

QString stateWords(Setup::RowState state) {
    switch (state) {
    case Setup::RowState::connected:
        return QStringLiteral("Connected");
    case Setup::RowState::error:
        return QStringLiteral("Not working");
    case Setup::RowState::not_set_up:
        return QStringLiteral("Not set up");
    case Setup::RowState::ready:
        return QStringLiteral("Ready");
    case Setup::RowState::checking:
        return QStringLiteral("Checking");
    case Setup::RowState::unavailable:
        return QStringLiteral("Not available");
    }
    return {};
}

Tone stateTone(Setup::RowState state) {
    switch (state) {
    case Setup::RowState::connected:
    case Setup::RowState::ready:
        return Tone::green;
    case Setup::RowState::error:
        return Tone::pink;
    case Setup::RowState::not_set_up:
    case Setup::RowState::checking:
    case Setup::RowState::unavailable:
        return Tone::quiet;
    }
    return Tone::quiet;
}

QString mascotState(const QString& mood) {
    if (mood == u"listening") return QStringLiteral("focused");
    if (mood == u"excited" || mood == u"working") return QStringLiteral("happy");
    return mood;
}

QAbstractButton* button(const QString& title, ButtonKind kind, bool big, std::function<void()> action,
                        QWidget* parent) {
    if (big) return new SetupBigButton(title, kind, std::move(action), parent);
    const PindleButton::Kind mapped = kind == ButtonKind::primary     ? PindleButton::Kind::primary
                                      : kind == ButtonKind::secondary ? PindleButton::Kind::soft
                                      : kind == ButtonKind::ghost     ? PindleButton::Kind::ghost
                                                                      : PindleButton::Kind::danger;
    return new PindleButton(title, QString(), mapped, false, std::move(action), parent);
}

} // namespace SetupKit

SetupBigButton::SetupBigButton(const QString& title, SetupKit::ButtonKind kind, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    press_ = new PressStyle(this);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QString SetupBigButton::fillToken() const {
    using K = SetupKit::ButtonKind;
    switch (kind_) {
    case K::primary:
        return QStringLiteral("ink");
    case K::secondary:
        return QStringLiteral("raised");
    case K::ghost:
        return hover_ ? QStringLiteral("wash-1") : QString();
    case K::danger:
        return QStringLiteral("tint-pink");
    }
    return {};
}

QString SetupBigButton::labelToken() const {
    using K = SetupKit::ButtonKind;
    switch (kind_) {
    case K::primary:
        return gelSkin() ? QStringLiteral("ink") : QStringLiteral("surface");
    case K::secondary:
        return QStringLiteral("ink");
    case K::ghost:
        return hover_ ? QStringLiteral("ink") : QStringLiteral("muted");
    case K::danger:
        return QStringLiteral("ink-pink");
    }
    return {};
}

QSize SetupBigButton::sizeHint() const {
    const QFont f = Theme::font(Theme::Face::text, 15, 600);
    const double pad = kind_ == SetupKit::ButtonKind::ghost ? 16 : 24;
    return QSize(int(std::ceil(QFontMetricsF(f).horizontalAdvance(text()) + 2 * pad)), 42);
}

bool SetupBigButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void SetupBigButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const QRectF r = QRectF(rect());
    const QPainterPath shape = SkinLooks::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5));
    press_->apply(p, r);
    if (gelSkin()) {
        if (kind_ == SetupKit::ButtonKind::primary) paintGelShape(p, r, Gel::blue, isDown());
        else if (kind_ != SetupKit::ButtonKind::ghost) paintGelShape(p, r, Gel::white, isDown());
    } else {
        if (kind_ == SetupKit::ButtonKind::secondary) paintThemeShadow(p, shape, QStringLiteral("sh-near"), s);
        p.fillPath(shape, TokenStyle::resolved(fillToken(), s));
        if (kind_ == SetupKit::ButtonKind::primary && hover_ && isEnabled()) {
            QColor sheen = TokenStyle::resolved(QStringLiteral("surface"), s);
            sheen.setAlphaF(sheen.alphaF() * 0.12);
            p.fillPath(shape, sheen);
        }
    }
    QFont f = Theme::font(Theme::Face::text, 15, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * Theme::skinSpec().fonts.tracking);
    p.setFont(f);
    p.setPen(TokenStyle::resolved(labelToken(), s));
    p.drawText(r, Qt::AlignCenter, text());
}

TagPill::TagPill(const QString& text, SetupKit::Tone tone, QWidget* parent)
    : QWidget(parent), text_(text), tone_(tone) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void TagPill::set(const QString& text, SetupKit::Tone tone) {
    if (text == text_ && tone == tone_) return;
    text_ = text;
    tone_ = tone;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize TagPill::sizeHint() const {
    const QFontMetricsF fm(pillFont(600));
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 16)), int(std::ceil(fm.height() + 2)));
}

void TagPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const SetupKit::ToneLook look = SetupKit::toneLook(tone_);
    const QRectF r = QRectF(rect());
    if (!look.fill.isEmpty()) p.fillPath(SkinLooks::capsule(r), TokenStyle::resolved(look.fill, s));
    if (!look.stroke.isEmpty()) {
        QPen pen(TokenStyle::resolved(look.stroke, s), 1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawPath(SkinLooks::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
    }
    p.setFont(pillFont(600));
    p.setPen(TokenStyle::resolved(look.text, s));
    p.drawText(r, Qt::AlignCenter, text_);
}

StatePill::StatePill(const Setup::RowStatus& status, QWidget* parent)
    : TagPill(SetupKit::stateWords(status.state), SetupKit::stateTone(status.state), parent) {}

void StatePill::setStatus(const Setup::RowStatus& status) {
    set(SetupKit::stateWords(status.state), SetupKit::stateTone(status.state));
}

SetupChip::SetupChip(const QString& text, bool on, QWidget* parent) : QWidget(parent), text_(text), on_(on) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

SetupChip::SetupChip(const QString& text, bool on, std::function<void()> action, QWidget* parent)
    : SetupChip(text, on, parent) {
    action_ = std::move(action);
    if (!action_) return;
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, as the other setup buttons are; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize SetupChip::sizeHint() const {
    const QFontMetricsF fm(pillFont(500));
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 24)), int(std::ceil(fm.height() + 8)));
}

void SetupChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName s = ThemeController::scheme();
    const QRectF r = QRectF(rect());
    p.fillPath(SkinLooks::capsule(r), TokenStyle::resolved(on_ ? QStringLiteral("tint-blue") : QStringLiteral("wash-1"), s));
    p.setFont(pillFont(500));
    p.setPen(TokenStyle::resolved(on_ ? QStringLiteral("ink-blue") : QStringLiteral("ink"), s));
    // Reached with Tab, the kit's ring (FocusRing) shows round it.
    p.drawText(r, Qt::AlignCenter, text_);
}

void SetupChip::mouseReleaseEvent(QMouseEvent* event) {
    if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        action_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SetupChip::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (action_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        action_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SetupHairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), TokenStyle::resolved(QStringLiteral("hairline"), ThemeController::scheme()));
}

SetupMascot::SetupMascot(const QString& mood, double size, QWidget* parent)
    : QWidget(parent), mood_(mood), size_(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void SetupMascot::setMood(const QString& mood) {
    if (mood == mood_) return;
    mood_ = mood;
    picture_ = QImage();
    update();
}

QImage SetupMascot::picture() const {
    if (picture_.size() == size() && !picture_.isNull()) return picture_;
    picture_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    Face::paint(p, QRectF(rect()), QStringLiteral("vetra-panel"), SetupKit::mascotState(mood_));
    return picture_;
}

QSize SetupMascot::sizeHint() const { return QSize(int(size_), int(size_)); }

void SetupMascot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    Face::paint(p, QRectF(rect()), QStringLiteral("vetra-panel"), SetupKit::mascotState(mood_));
}

} // namespace vetra
