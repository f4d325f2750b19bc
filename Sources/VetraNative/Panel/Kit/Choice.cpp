#include "VetraNative/Panel/Kit/Choice.h"

#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace vetra {

namespace {
const SkinSpec& skinNow() { return spec(Theme::skin()); }
bool gel() { return skinNow().controls == SkinSpec::Controls::gel; }
ThemeName schemeNow() { return ThemeController::shared().current(); }
QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}
MotionCurve gated(const MotionCurve& spring) {
    if (!skinNow().motion.animatesPanel) return Motion::cut();
    if (ThemeController::shared().reduceMotion()) return Motion::fade();
    return spring;
}
QFont pillFont() {
    QFont f = Theme::font(Theme::Face::text, 13, 600);
    return f;
}
} // namespace

SegmentedPills::SegmentedPills(QList<SegmentOption> options, std::optional<QString> selection, bool compact,
                               std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), compact_(compact), pick_(std::move(pick)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    glide_ = new QVariantAnimation(this);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toRectF();
        update();
    });
    setSelection(std::move(selection));
}

qsizetype SegmentedPills::selectedIndex() const {
    if (!selection_) return -1;
    for (qsizetype i = 0; i < options_.size(); ++i)
        if (options_[i].first == *selection_) return i;
    return -1;
}

QList<QRectF> SegmentedPills::pillRects() const {
    const double pad = gel() ? 0 : 2;
    const double h = gel() ? (compact_ ? 20 : 22) : (compact_ ? 24 : 28);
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
    const auto rects = pillRects();
    const double pad = gel() ? 0 : 2;
    if (rects.isEmpty()) return QSize(int(2 * pad), int(2 * pad));
    return QSize(int(std::ceil(rects.last().right() + pad)), int(std::ceil(rects.last().bottom() + pad)));
}

void SegmentedPills::setSelection(std::optional<QString> selection) {
    const QRectF from = highlight_;
    selection_ = std::move(selection);
    setFixedSize(sizeHint());
    const auto i = selectedIndex();
    const QRectF target = i >= 0 ? pillRects()[i] : QRectF();
    const MotionCurve curve = gated(Motion::spring());
    glide_->stop();
    if (!from.isNull() && !target.isNull() && curve.lengthMs() > 0 && isVisible() && !gel()) {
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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = schemeNow();
    const QRectF all = QRectF(rect());
    const QPainterPath track = capsule(all);
    const TokenStyle ink = TileEnvironment::ink(this);
    if (gel()) {
        paintGelShape(p, all, Gel::white, false);
        p.setClipPath(track);
        if (!highlight_.isNull()) paintGelShape(p, highlight_.adjusted(0, -0.5, 0, 0.5), Gel::blue, false, 0.0);
    } else {
        p.fillPath(track, TokenStyle::resolved(QStringLiteral("veil"), scheme));
        if (!highlight_.isNull()) {
            const QPainterPath h = capsule(highlight_);
            p.fillPath(h, ink.resolve(scheme));
            paintDarkSheen(p, h, scheme);
        }
    }
    p.setFont(pillFont());
    const auto rects = pillRects();
    const auto chosen = selectedIndex();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const bool on = i == chosen;
        p.setPen(TokenStyle::resolved(on && !gel() ? QStringLiteral("on-accent") : QStringLiteral("ink"), scheme));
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

PindleToggle::PindleToggle(const QString& label, std::function<bool()> isOn, std::function<void(bool)> setOn,
                           QWidget* parent)
    : QAbstractButton(parent), isOn_(std::move(isOn)), setOn_(std::move(setOn)) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (setOn_) setOn_(!on());
        update();
    });
}

QSize PindleToggle::sizeHint() const { return gel() ? QSize(16, 16) : QSize(40, 24); }

void PindleToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = schemeNow();
    if (gel()) {
        paintAquaCheck(p, QRectF(rect()), on(), false);
        return;
    }
    const QPainterPath track = capsule(QRectF(0, 0, 40, 24));
    p.fillPath(track, TokenStyle::resolved(on() ? QStringLiteral("sw-on") : QStringLiteral("wash-3"), scheme));
    SkinLooks::paintOutline(p, track, scheme);
    QPainterPath knob;
    knob.addEllipse(QRectF(on() ? 40 - 3 - 18 : 3, 3, 18, 18));
    paintThemeShadow(p, knob, QStringLiteral("sh-knob-lift"), scheme);
    p.fillPath(knob, TokenStyle::resolved(QStringLiteral("knob"), scheme));
}

void paintCheckMark(QPainter& p, const QRectF& square, bool done, const TokenStyle& ink, ThemeName scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ink.resolve(scheme);
    if (done) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(square);
        SymbolIcons::paint(p, square.adjusted(5, 5, -5, -5), QStringLiteral("checkmark"),
                           TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    } else {
        QColor ring = colour;
        ring.setAlphaF(ring.alphaF() * 0.6f);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    p.restore();
}

CheckRow::CheckRow(const QString& title, const std::optional<QString>& sub, bool done, std::function<void()> toggle,
                   QWidget* parent)
    : QAbstractButton(parent), title_(title), sub_(sub), done_(done) {
    setAccessibleName(title_);
    setAccessibleDescription(done_ ? QStringLiteral("Done") : QStringLiteral("Not done"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (toggle) connect(this, &QAbstractButton::clicked, this, [toggle] { toggle(); });
}

void CheckRow::setDone(bool done) {
    if (done == done_) return;
    done_ = done;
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
    const ThemeName scheme = schemeNow();
    const QFont titleFont = Theme::font(Theme::Face::text, 14, 500);
    const QFontMetricsF fm(titleFont);
    const double baseline = 6 + fm.ascent();
    // The check's centre sits 5 points above the title's first baseline.
    const double checkSide = gel() ? 15 : 20;
    const QRectF check(0, baseline - 5 - checkSide / 2, checkSide, checkSide);
    if (gel()) paintAquaCheck(p, check, done_, false);
    else paintCheckMark(p, check, done_, TileEnvironment::ink(this), scheme);
    const double x = checkSide + 10;
    QFont f = titleFont;
    f.setStrikeOut(done_);
    p.setFont(f);
    p.setPen(TokenStyle::resolved(done_ ? QStringLiteral("muted-deep") : QStringLiteral("ink"), scheme));
    p.drawText(QRectF(x, 6, width() - x, fm.height() * 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    if (showsSub()) {
        p.setFont(Theme::font(Theme::Face::text, 13, 400));
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(x, 6 + fm.height() + 2, width() - x, height()), Qt::AlignLeft | Qt::AlignTop, *sub_);
    }
}

Chip::Chip(const QString& text, bool selected, QWidget* parent) : QWidget(parent), text_(text), selected_(selected) {
    setFixedSize(sizeHint());
}

void Chip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize Chip::sizeHint() const {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 13, 600));
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 24)), 28);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = schemeNow();
    const QPainterPath shape = capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, selected_ ? TileEnvironment::ink(this).resolve(scheme)
                                : TokenStyle::resolved(QStringLiteral("veil"), scheme));
    SkinLooks::paintOutline(p, shape, scheme);
    p.setFont(Theme::font(Theme::Face::text, 13, 600));
    p.setPen(TokenStyle::resolved(selected_ ? QStringLiteral("on-accent") : QStringLiteral("ink"), scheme));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

BigTime::BigTime(const QString& text, Size size, const QString& ink, QWidget* parent)
    : QWidget(parent), text_(text), size_(size), ink_(ink) {}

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
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking(size_) * skinNow().fonts.tracking);
    return f;
}

void BigTime::setText(const QString& text) {
    if (text == text_) return;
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
    p.setPen(TokenStyle::resolved(ink_, schemeNow()));
    const QFontMetricsF fm(font());
    p.drawText(QRectF(0, -fm.height() / 2, width() / s, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace vetra
