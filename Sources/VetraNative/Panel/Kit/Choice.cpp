#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Layers/TabularDigits.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "VetraNative/Panel/Kit/PaintCache.h"

#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Kit/PaintedChoices.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace vetra {

namespace {

// The native look swaps in a real control over ours and drops it again when the skin changes
// back; `make` builds the control with its owner as parent.
template <class Control, class Make>
void followNativeForm(Control*& native, Make make) {
    if (SkinLooks::nativeControls() && !native) {
        native = make();
        native->setVisible(true);
    } else if (!SkinLooks::nativeControls() && native) {
        delete native;
        native = nullptr;
    }
}

MotionCurve gated(const MotionCurve& spring) { return kitMotion(spring); }
// WCAG contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The ink for text on a selected fill: "on-accent", which every skin makes readable on its
// accent. The apple skin's dark "on-accent" is white for its blue accent, so on a fill of
// plain "ink" (near white there) it would vanish; then the text takes whichever of
// "ink-fixed" and "on-accent" stands out more from the fill.
QColor inkOnFill(const QColor& fill, ThemeName scheme) {
    const QColor onAccent = TokenStyle::resolved(QStringLiteral("on-accent"), scheme);
    if (contrast(onAccent, fill) >= 2) return onAccent;
    const QColor fixed = TokenStyle::resolved(QStringLiteral("ink-fixed"), scheme);
    return contrast(fixed, fill) > contrast(onAccent, fill) ? fixed : onAccent;
}
QFont pillFont() {
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    return f;
}
} // namespace

SegmentedPills::SegmentedPills(QList<SegmentOption> options, std::optional<QString> selection, bool compact,
                               std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), compact_(compact), pick_(std::move(pick)) {
    // The drawn pills reach a reader one by one; the platform's picker speaks for itself.
    PaintedChoices::describe(this, {[this] { return native_ == nullptr; }, [this] { return int(options_.size()); },
                                    [this](int i) { return options_[i].second; },
                                    [this](int i) { return i == selectedIndex(); },
                                    [this](int i) {
                                        const QList<QRectF> rects = pillRects();
                                        return i < rects.size() ? rects[i] : QRectF();
                                    },
                                    [this](int i) {
                                        if (pick_) pick_(options_[i].first);
                                    }});
    FocusRing::follow();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    glide_ = new QVariantAnimation(this);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toRectF();
        update();
    });
    setSelection(std::move(selection));
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &SegmentedPills::refreshForm);
    refreshForm();
}

void SegmentedPills::refreshForm() {
    followNativeForm(native_, [this] { return new NativeSegments(options_, selection_, compact_, pick_, this); });
    // The platform's picker takes the keys itself; the drawn row is one stop of its own.
    setFocusPolicy(native_ ? Qt::NoFocus : Qt::TabFocus);
    setFixedSize(sizeHint());
    if (native_) native_->setGeometry(rect());
    update();
}

qsizetype SegmentedPills::selectedIndex() const {
    if (!selection_) return -1;
    for (qsizetype i = 0; i < options_.size(); ++i)
        if (options_[i].first == *selection_) return i;
    return -1;
}

QList<QRectF> SegmentedPills::pillRects() const {
    const double pad = SkinLooks::gelControls() ? 0 : 2;
    const double h = SkinLooks::gelControls() ? (compact_ ? 20 : 22) : (compact_ ? 24 : 28);
    const double side = compact_ ? 10 : 12;
    const QFontMetricsF fm(pillFont());
    QList<QRectF> out;
    double x = pad;
    for (const auto& o : options_) {
        const double w = fm.horizontalAdvance(o.second) + 2 * side;
        out.append(QRectF(x, pad, w, h));
        x += w + 2;
    }
    return out;
}

QSize SegmentedPills::sizeHint() const {
    if (native_) return native_->sizeHint();
    const auto rects = pillRects();
    const double pad = SkinLooks::gelControls() ? 0 : 2;
    if (rects.isEmpty()) return QSize(int(2 * pad), int(2 * pad));
    return QSize(int(std::ceil(rects.last().right() + pad)), int(std::ceil(rects.last().bottom() + pad)));
}

void SegmentedPills::setSelection(std::optional<QString> selection) {
    const QRectF from = highlight_;
    selection_ = std::move(selection);
    if (native_) native_->setSelection(selection_);
    setFixedSize(sizeHint());
    const auto i = selectedIndex();
    const QRectF target = i >= 0 ? pillRects()[i] : QRectF();
    const MotionCurve curve = gated(Motion::spring());
    glide_->stop();
    if (!from.isNull() && !target.isNull() && curve.lengthMs() > 0 && isVisible() && !SkinLooks::gelControls()) {
        glide_->setStartValue(from);
        glide_->setEndValue(target);
        glide_->setEasingCurve(curve.easing());
        glide_->setDuration(curve.lengthMs());
        glide_->start();
    } else {
        highlight_ = target;
    }
    update();
}

void SegmentedPills::paintEvent(QPaintEvent*) {
    if (native_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const QRectF all = QRectF(rect());
    const QPainterPath track = SkinLooks::capsule(all);
    const TokenStyle ink = TileEnvironment::ink(this);
    if (SkinLooks::gelControls()) {
        paintGelShape(p, all, Gel::white, false);
        p.setClipPath(track);
        if (!highlight_.isNull()) paintGelShape(p, highlight_.adjusted(0, -0.5, 0, 0.5), Gel::blue, false, 0.0);
    } else {
        p.fillPath(track, TokenStyle::resolved(QStringLiteral("veil"), scheme));
        if (!highlight_.isNull()) {
            const QPainterPath h = SkinLooks::capsule(highlight_);
            p.fillPath(h, ink.resolve(scheme));
            paintDarkSheen(p, h, scheme);
        }
    }
    p.setFont(pillFont());
    const auto rects = pillRects();
    const auto chosen = selectedIndex();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const bool on = i == chosen;
        p.setPen(TokenStyle::resolved(on && !SkinLooks::gelControls() ? QStringLiteral("on-accent") : QStringLiteral("ink"), scheme));
        p.drawText(rects[i], Qt::AlignCenter, options_[i].second);
    }
    p.setClipping(false);
    SkinLooks::paintOutline(p, track, scheme);
}

void SegmentedPills::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const auto rects = pillRects();
    for (qsizetype i = 0; i < rects.size(); ++i)
        if (rects[i].contains(e->position()) && pick_) pick_(options_[i].first);
}

void SegmentedPills::keyPressEvent(QKeyEvent* e) {
    const int step = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
    if (!step || options_.isEmpty() || !pick_) return QWidget::keyPressEvent(e);
    const qsizetype at = selectedIndex();
    const qsizetype to = at < 0 ? (step > 0 ? 0 : options_.size() - 1) : std::clamp<qsizetype>(at + step, 0, options_.size() - 1);
    if (to != at) pick_(options_[to].first);
}

namespace {

// The drawn switch to assistive technology: a button named by its label whose value reads
// "On" or "Off" from the caller's value at each ask, and that flips as a tap does.
class ToggleAccessible : public QAccessibleWidget {
public:
    explicit ToggleAccessible(PindleToggle* toggle) : QAccessibleWidget(toggle, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return toggle()->on() ? QStringLiteral("On") : QStringLiteral("Off");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->on();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (toggle()->isEnabled()) names.prepend(toggleAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            if (toggle()->isEnabled()) toggle()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    PindleToggle* toggle() const { return static_cast<PindleToggle*>(widget()); }
};

QAccessibleInterface* toggleAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::PindleToggle") || !object || !object->isWidgetType()) return nullptr;
    return new ToggleAccessible(static_cast<PindleToggle*>(object));
}

} // namespace

PindleToggle::PindleToggle(const QString& label, std::function<bool()> isOn, std::function<void(bool)> setOn,
                           QWidget* parent)
    : QAbstractButton(parent), isOn_(std::move(isOn)), setOn_(std::move(setOn)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(toggleAccessible);
        return true;
    }();
    (void)factoryInstalled;
    pressOnReturn(this);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    knob_ = new KitTween(this, on() ? 1 : 0);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (setOn_) setOn_(!on());
        update();
    });
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &PindleToggle::refreshForm);
    refreshForm();
}

void PindleToggle::refreshForm() {
    followNativeForm(native_, [this] { return new NativeSwitch(accessibleName(), isOn_, setOn_, this); });
    setFixedSize(sizeHint());
    if (native_) native_->setGeometry(rect());
    update();
}

QSize PindleToggle::sizeHint() const {
    if (native_) return native_->sizeHint();
    return SkinLooks::gelControls() ? QSize(16, 16) : QSize(40, 24);
}

double PindleToggle::knobShown() const { return knob_->value(); }

void PindleToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    if (native_) {
        native_->sync();
        return;
    }
    if (SkinLooks::gelControls()) {
        paintAquaCheck(p, QRectF(rect()), on(), false);
        return;
    }
    // The bound value is read here: a change slides the knob and turns the track.
    knob_->animate(on() ? 1 : 0, gated(Motion::spring()));
    const double at = knob_->value();
    const QPainterPath track = SkinLooks::capsule(QRectF(0, 0, 40, 24));
    p.fillPath(track, mixColour(TokenStyle::resolved(QStringLiteral("wash-3"), scheme),
                                TokenStyle::resolved(QStringLiteral("sw-on"), scheme), at));
    SkinLooks::paintOutline(p, track, scheme);
    QPainterPath knob;
    knob.addEllipse(QRectF(3 + (40 - 6 - 18) * at, 3, 18, 18));
    paintThemeShadow(p, knob, QStringLiteral("sh-knob-lift"), scheme);
    p.fillPath(knob, TokenStyle::resolved(QStringLiteral("knob"), scheme));
}

void paintCheckMark(QPainter& p, const QRectF& square, bool done, const TokenStyle& ink, ThemeName scheme) {
    paintCheckMark(p, square, done ? 1.0 : 0.0, ink, scheme);
}

void paintCheckMark(QPainter& p, const QRectF& square, double progress, const TokenStyle& ink, ThemeName scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ink.resolve(scheme);
    const double base = p.opacity();
    const double t = std::clamp(progress, 0.0, 1.0);
    if (t < 1) {
        QColor ring = colour;
        ring.setAlphaF(ring.alphaF() * 0.6f * float(1 - t));
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    if (t > 0) {
        // The disc grows from 0.7 (a spring may take it a little past full size).
        const double k = 0.7 + 0.3 * std::max(0.0, progress);
        const QPointF c = square.center();
        p.setOpacity(base * t);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(c.x() - square.width() * k / 2, c.y() - square.height() * k / 2, square.width() * k,
                             square.height() * k));
        SymbolIcons::paint(p, square.adjusted(5, 5, -5, -5), QStringLiteral("checkmark"),
                           TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    }
    p.restore();
}

CheckRow::CheckRow(const QString& title, const std::optional<QString>& sub, bool done, std::function<void()> toggle,
                   QWidget* parent)
    : QAbstractButton(parent), toggle_(std::move(toggle)), title_(title), sub_(sub), done_(done) {
    pressOnReturn(this);
    setAccessibleName(title_);
    setAccessibleDescription(done_ ? QStringLiteral("Done") : QStringLiteral("Not done"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mark_ = new KitTween(this, done ? 1 : 0);
    titleInk_ = new KitTween(this, done ? 1 : 0);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (toggle_) toggle_();
    });
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &CheckRow::refreshForm);
    refreshForm();
}

QRectF CheckRow::checkRect() const {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 14, 500));
    const double baseline = 6 + fm.ascent();
    // The check's centre sits 5 points above the title's first baseline.
    const double checkSide = native_ ? native_->sizeHint().height() : SkinLooks::gelControls() ? 15 : 20;
    const double w = native_ ? native_->sizeHint().width() : checkSide;
    return QRectF(0, baseline - 5 - checkSide / 2, w, checkSide);
}

void CheckRow::refreshForm() {
    followNativeForm(native_, [this] { return new NativeCheck(done_, toggle_, this); });
    if (native_) native_->setGeometry(checkRect().toAlignedRect());
    update();
}

double CheckRow::markShown() const { return mark_->value(); }

void CheckRow::resizeEvent(QResizeEvent*) {
    if (native_) native_->setGeometry(checkRect().toAlignedRect());
}

void CheckRow::setDone(bool done) {
    if (done == done_) return;
    done_ = done;
    if (native_) native_->setDone(done);
    mark_->animate(done ? 1 : 0, gated(Motion::spring()));
    titleInk_->animate(done ? 1 : 0, gated(Motion::snappy()));
    setAccessibleDescription(done_ ? QStringLiteral("Done") : QStringLiteral("Not done"));
    update();
}

QSize CheckRow::sizeHint() const {
    const QFontMetricsF title(Theme::font(Theme::Face::text, 14, 500));
    double h = title.height();
    if (showsSub()) h += 2 + QFontMetricsF(Theme::font(Theme::Face::text, 13, 400)).height();
    return QSize(240, int(std::ceil(h + 12)));
}

void CheckRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const QFont titleFont = Theme::font(Theme::Face::text, 14, 500);
    const QFontMetricsF fm(titleFont);
    const QRectF check = checkRect();
    if (native_) {
    } else if (SkinLooks::gelControls()) {
        paintAquaCheck(p, check, done_, false);
    } else {
        paintCheckMark(p, check, mark_->value(), TileEnvironment::ink(this), scheme);
    }
    const double x = check.width() + 10;
    QFont f = titleFont;
    f.setStrikeOut(done_);
    p.setFont(f);
    p.setPen(mixColour(TokenStyle::resolved(QStringLiteral("ink"), scheme),
                       TokenStyle::resolved(QStringLiteral("muted-deep"), scheme), titleInk_->value()));
    p.drawText(QRectF(x, 6, width() - x, fm.height() * 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    if (showsSub()) {
        p.setFont(Theme::font(Theme::Face::text, 13, 400));
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(x, 6 + fm.height() + 2, width() - x, height()), Qt::AlignLeft | Qt::AlignTop, *sub_);
    }
}

Chip::Chip(const QString& text, bool selected, QWidget* parent) : QWidget(parent), text_(text), selected_(selected) {
    look_ = new KitTween(this, selected ? 1 : 0);
    setFixedSize(sizeHint());
}

void Chip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    look_->animate(selected ? 1 : 0, gated(Motion::snappy()));
    update();
}

double Chip::selectedShown() const { return look_->value(); }

QSize Chip::sizeHint() const {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 13, 600));
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 24)), 28);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const QPainterPath shape = SkinLooks::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const double t = look_->value();
    const QColor fill = TileEnvironment::ink(this).resolve(scheme);
    p.fillPath(shape, mixColour(TokenStyle::resolved(QStringLiteral("veil"), scheme), fill, t));
    SkinLooks::paintOutline(p, shape, scheme);
    p.setFont(Theme::font(Theme::Face::text, 13, 600));
    p.setPen(mixColour(TokenStyle::resolved(QStringLiteral("ink"), scheme), inkOnFill(fill, scheme), t));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

BigTime::BigTime(const QString& text, Size size, const QString& ink, QWidget* parent, bool rolls)
    : QWidget(parent), text_(text), size_(size), ink_(ink), rolls_(rolls) {
    roll_ = new KitTween(this, 1);
}

double BigTime::rollShown() const { return roll_->value(); }

double BigTime::pointSize(Size size) {
    switch (size) {
    case Size::hero:
        return 56;
    case Size::big:
        return 44;
    case Size::small:
        return 28;
    }
    return 28;
}

double BigTime::tracking(Size size) {
    switch (size) {
    case Size::hero:
        return -2.24;
    case Size::big:
        return -1.76;
    case Size::small:
        return -0.84;
    }
    return 0;
}

QFont BigTime::font() const {
    QFont f = Theme::font(Theme::Face::figures, pointSize(size_), 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking(size_) * Theme::skinSpec().fonts.tracking);
    return f;
}

void BigTime::setText(const QString& text) {
    if (text == text_) return;
    if (rolls_) {
        // A roll interrupted part-way starts from what shows most.
        previous_ = roll_->value() >= 0.5 ? text_ : previous_;
        const MotionCurve& curve = kitMotion(Motion::spring());
        rollMoves_ = curve.kind == MotionCurve::Kind::spring;
        roll_->set(0);
        roll_->animate(1, curve);
    }
    text_ = text;
    updateGeometry();
    update();
}

QSize BigTime::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))), int(std::ceil(fm.height())));
}

double BigTime::fitScale(double width) const {
    const double natural = QFontMetricsF(font()).horizontalAdvance(text_);
    if (natural <= width || natural <= 0) return 1;
    return std::max(0.6, width / natural);
}

void BigTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = fitScale(width());
    p.translate(0, height() / 2.0);
    p.scale(s, s);
    p.setFont(font());
    p.setPen(TokenStyle::resolved(ink_, TileEnvironment::scheme(this)));
    const QFontMetricsF fm(font());
    const QRectF line(0, -fm.height() / 2, width() / s, fm.height());
    const double t = roll_->value();
    if (!rolls_ || !roll_->moving() || previous_ == text_) {
        // Large figures are drawn as outlines, which is dear: at rest they come from the cache.
        PaintCache::text(p, line, Qt::AlignLeft | Qt::AlignVCenter, text_, font(), p.pen().color());
        return;
    }
    paintRollingText(p, line, font(), previous_, text_, t, rollMoves_);
}

void paintRollingText(QPainter& p, const QRectF& line, const QFont& font, const QString& previous, const QString& text,
                      double t, bool moves, bool countingDown, bool tabular) {
    const QFontMetricsF fm(font);
    const auto at = [&](const QString& s, qsizetype i) {
        return tabular ? TabularDigits::x(fm, s, i) : fm.horizontalAdvance(s.left(i));
    };
    p.save();
    p.setFont(font);
    // Digits are matched from the right; the unchanged ones stay, the changed ones roll.
    const double shift = (moves ? fm.height() * 0.6 : 0) * (countingDown ? -1 : 1);
    const double in = std::clamp(t, 0.0, 1.0);
    const qsizetype lead = text.size() - previous.size();
    const double base = p.opacity();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype j = i - lead;
        const bool same = j >= 0 && j < previous.size() && previous[j] == text[i];
        const double x = at(text, i);
        p.setOpacity(base * (same ? 1 : in));
        p.drawText(line.translated(x, same ? 0 : shift * (1 - t)), Qt::AlignLeft | Qt::AlignVCenter, QString(text[i]));
    }
    for (qsizetype j = 0; j < previous.size(); ++j) {
        const qsizetype i = j + lead;
        if (i >= 0 && i < text.size() && previous[j] == text[i]) continue;
        const double x = at(previous, j);
        p.setOpacity(base * (1 - in));
        p.drawText(line.translated(x, -shift * t), Qt::AlignLeft | Qt::AlignVCenter, QString(previous[j]));
    }
    p.restore();
}

} // namespace vetra
