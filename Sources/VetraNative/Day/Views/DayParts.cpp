#include "VetraNative/Day/Views/DayParts.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace dayPartsDetail {

QColor dayInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

bool outlineSkin() { return spec(Theme::skin()).controls == SkinSpec::Controls::outline; }

// A full turn from twelve o'clock, clockwise on screen, on the circle inscribed in `r`.
QPainterPath ringPath(const QRectF& r) {
    QPainterPath path;
    path.arcMoveTo(r, 90);
    path.arcTo(r, 90, -360);
    return path;
}

} // namespace dayPartsDetail

using namespace dayPartsDetail;

// ---- RingView ----

RingView::RingView(QWidget* parent) : LayerHost(parent) {
    setFlipped(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    root_ = Layer::create();
    arc_ = ShapeLayer::create();
    arc_->setFillColor(Qt::transparent);
    arc_->setLineCap(LineCap::Round);
    root_->addSublayer(arc_);
    setRootLayer(root_);
}

void RingView::resizeEvent(QResizeEvent* event) {
    LayerHost::resizeEvent(event);
    layoutArc();
}

void RingView::layoutArc() {
    // Layers change without implicit motion here: the engine animates only what is added.
    const QRectF bounds(0, 0, width(), height());
    root_->setBounds(bounds);
    root_->setPosition(bounds.center());
    arc_->setBounds(bounds);
    arc_->setPosition(bounds.center());
    const double lw = arc_->lineWidth();
    const double d = std::min(bounds.width(), bounds.height()) - lw;
    const QRectF circle(bounds.center().x() - d / 2, bounds.center().y() - d / 2, d, d);
    arc_->setPath(ringPath(circle));
    markDirty();
}

void RingView::set(double progress, double rate, double lineWidth, const QColor& colour) {
    if (arc_->lineWidth() != lineWidth) {
        arc_->setLineWidth(lineWidth);
        layoutArc();
    }
    arc_->setStrokeColor(colour);
    const double now = arc_->convertTime(currentMediaTime(), nullptr);
    if (run_ && run_->rate == rate && arc_->animation(runKey)) {
        double p = run_->from + rate * (now - run_->at);
        if (rate > 0) p = std::fmod(p, 1.0);
        if (std::abs(p - progress) < 0.004) {
            markDirty();
            return;
        }
    }
    run_ = Run{now, progress, rate};
    BasicAnimation run(QStringLiteral("strokeEnd"));
    if (rate < 0) {
        const double from = std::clamp(progress, 0.001, 1.0);
        run.fromValue = from;
        run.toValue = 0.001;
        run.duration = std::max(progress / -rate, 0.05);
    } else {
        run.fromValue = 0.0;
        run.toValue = 1.0;
        run.duration = 1 / rate;
        run.repeatCount = Animation::repeatForever;
        run.timeOffset = std::max(progress, 0.0) / rate;
    }
    run.beginTime = now;
    run.fillMode = FillMode::Forwards;
    run.removedOnCompletion = false;
    arc_->addAnimation(run, runKey);
    markDirty();
}

// ---- DayRing ----

DayRing::DayRing(QWidget* parent, double lineWidth)
    : QWidget(parent), lineWidth_(lineWidth), arcTween_(new KitTween(this, 0)), swapTween_(new KitTween(this, 1)),
      bounceTween_(new KitTween(this, 0)) {
    setFixedSize(104, 104);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto& theme = ThemeController::shared();
    connect(&theme, &ThemeController::currentChanged, this, [this] { syncLayerArc(); });
    connect(&theme, &ThemeController::styleChanged, this, [this] { syncLayerArc(); });
}

QString DayRing::inkToken() const { return ink_.isEmpty() ? TileEnvironment::ink(this).token : ink_; }

void DayRing::set(double progress, std::optional<double> rate) {
    if (rate && *rate == 0) rate.reset();
    const bool rateChanged = rate != rate_;
    progress_ = progress;
    rate_ = rate;
    if (!rate_) {
        const double share = std::clamp(progress, 0.001, 1.0);
        // A new ring, or one that stops, takes its place at once; a still ring springs to a new one.
        if (rateChanged || !placed_) arcTween_->set(share);
        else arcTween_->animate(share, kitMotion(Motion::spring()));
    }
    placed_ = true;
    syncLayerArc();
    update();
}

void DayRing::setInk(const QString& token) {
    if (token == ink_) return;
    ink_ = token;
    syncLayerArc();
    update();
}

void DayRing::setSymbol(const QString& symbol, const QString& ink) {
    if (symbol == symbol_ && ink == symbolInk_) return;
    if (!symbol_.isEmpty() && symbol != symbol_) {
        oldSymbol_ = symbol_;
        oldSymbolInk_ = symbolInk_;
        swapTween_->set(0);
        swapTween_->animate(1, kitMotion(Motion::snappy()));
    }
    symbol_ = symbol;
    symbolInk_ = ink;
    update();
}

void DayRing::bounce() {
    bounceTween_->set(1);
    bounceTween_->animate(0, kitMotion(Motion::pressUp()));
}

double DayRing::shownProgress() const { return arcTween_->value(); }

void DayRing::syncLayerArc() {
    const bool layered = rate_ && !outlineSkin();
    if (!layered) {
        if (layerArc_) {
            delete layerArc_;
            layerArc_ = nullptr;
        }
        return;
    }
    if (!layerArc_) {
        layerArc_ = new RingView(this);
        layerArc_->setGeometry(rect());
        layerArc_->show();
    }
    layerArc_->set(progress_, *rate_, lineWidth_, dayInk(inkToken(), this));
}

void DayRing::resizeEvent(QResizeEvent*) {
    if (layerArc_) layerArc_->setGeometry(rect());
}

void DayRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double lw = lineWidth_;
    const QRectF box = QRectF(rect());
    const QRectF circle = box.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    const bool outline = outlineSkin();
    if (outline) {
        p.setPen(QPen(dayInk(QStringLiteral("ink"), this), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(SkinLooks::ticks(circle.adjusted(-lw / 2, -lw / 2, lw / 2, lw / 2), 60, lw));
        const QRectF inner = circle.adjusted(0.75 * lw, 0.75 * lw, -0.75 * lw, -0.75 * lw);
        const double share = std::clamp(progress_, 0.001, 1.0);
        p.setPen(QPen(dayInk(QStringLiteral("ink"), this), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(inner, 90 * 16, -int(std::lround(share * 360 * 16)));
    } else {
        p.setPen(QPen(dayInk(QStringLiteral("wash-2"), this), lw));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        if (!rate_) {
            const double share = std::clamp(arcTween_->value(), 0.001, 1.0);
            p.setPen(QPen(dayInk(inkToken(), this), lw, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(circle, 90 * 16, -int(std::lround(share * 360 * 16)));
        }
    }
    if (symbol_.isEmpty()) return;
    // The centre symbol, 26 points, the old one fading out under the new one as they swap.
    const double s = 26 * (1 + 0.2 * std::max(bounceTween_->value(), 0.0));
    const QRectF square(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const double t = std::clamp(swapTween_->value(), 0.0, 1.0);
    const QString ringInk = inkToken();
    if (t < 1 && !oldSymbol_.isEmpty()) {
        p.setOpacity(1 - t);
        SymbolIcons::paint(p, square, oldSymbol_, dayInk(oldSymbolInk_.isEmpty() ? ringInk : oldSymbolInk_, this));
        p.setOpacity(t);
    }
    SymbolIcons::paint(p, square, symbol_, dayInk(symbolInk_.isEmpty() ? ringInk : symbolInk_, this));
}

// ---- ClockPlayButton ----

ClockPlayButton::ClockPlayButton(bool running, const QString& stopWord, std::function<void()> action, QWidget* parent)
    : PindleButton(running ? stopWord : QStringLiteral("Start"),
                   running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), PindleButton::Kind::primary,
                   false, std::move(action), parent),
      running_(running) {
    setMinimumWidth(std::max(64, sizeHint().width()));
}

// ---- DayLabel ----

DayLabel::DayLabel(const QString& text, const QString& symbol, const QString& ink, QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), ink_(ink) {
    setFont(Theme::font(Theme::Face::text, 12, 600));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DayLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize DayLabel::sizeHint() const {
    const QFontMetrics m(font());
    const int w = m.horizontalAdvance(text_) + (symbol_.isEmpty() ? 0 : 11 + 5);
    return {w + 1, std::max(m.height(), 14)};
}

void DayLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = dayInk(ink_.isEmpty() ? TileEnvironment::ink(this).token : ink_, this);
    double x = 0;
    if (!symbol_.isEmpty()) {
        SymbolIcons::paint(p, QRectF(0, (height() - 11) / 2.0, 11, 11), symbol_, ink);
        x = 16;
    }
    PaintCache::text(p, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text_, Qt::ElideRight, int(width() - x)), font(), ink);
}

// ---- DayHint ----

DayHint::DayHint(QBoxLayout* column, QWidget* parent, const QString& ink)
    : QObject(parent), column_(column), parent_(parent), ink_(ink) {}

QString DayHint::text() const { return label_ ? label_->text() : QString(); }

void DayHint::set(const std::optional<QString>& hint) {
    if (!hint) {
        if (line_) popOut(line_, Motion::snappy());
        line_ = nullptr;
        label_ = nullptr;
        return;
    }
    if (!line_) {
        line_ = new QWidget(parent_);
        auto* row = new QHBoxLayout(line_);
        row->setContentsMargins(4, 0, 0, 0);
        label_ = new DayLabel(*hint, QStringLiteral("calendar"), ink_, line_);
        row->addWidget(label_, 1);
        column_->addWidget(line_);
        line_->show();
        popIn(line_, Motion::snappy());
    }
    label_->setText(*hint);
    line_->setAccessibleName(*hint);
}

// ---- DaySkeleton ----

QWidget* DaySkeleton::filling(int rows, bool check, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new DaySkeleton(rows, check, box));
    l->addStretch(1);
    return box;
}

DaySkeleton::DaySkeleton(int rows, bool check, QWidget* parent) : QWidget(parent), rows_(std::max(rows, 0)), check_(check) {
    setAccessibleName(QStringLiteral("Loading"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::pair<double, double> DaySkeleton::widths(int row) {
    switch (row % 3) {
    case 0:
        return {150, 84};
    case 1:
        return {118, 64};
    default:
        return {136, 96};
    }
}

QSize DaySkeleton::sizeHint() const {
    // A row is as high as its check (20) or its two bars (10 + 6 + 8), rows 14 apart.
    const int row = check_ ? 24 : 24;
    return {160, 4 + rows_ * row + std::max(rows_ - 1, 0) * 14};
}

void DaySkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor wash2 = dayInk(QStringLiteral("wash-2"), this);
    const QColor wash1 = dayInk(QStringLiteral("wash-1"), this);
    double y = 4;
    for (int i = 0; i < rows_; ++i) {
        double x = 0;
        if (check_) {
            p.setBrush(wash2);
            p.drawEllipse(QRectF(0, y + 2, 20, 20));
            x = 30;
        }
        const auto [title, sub] = widths(i);
        p.setBrush(wash2);
        p.drawRoundedRect(QRectF(x, y, title, 10), 5, 5);
        p.setBrush(wash1);
        p.drawRoundedRect(QRectF(x, y + 16, sub, 8), 4, 4);
        y += 24 + 14;
    }
}

// ---- DayRowButton ----

DayRowButton::DayRowButton(const QString& symbol, const QString& label, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), press_(new PressStyle(this)), hoverTween_(new KitTween(this, 0)) {
    // 24 points in a layout; a row may narrow it while it opens out.
    resize(24, 24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

bool DayRowButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        hoverTween_->animate(hover_ ? 1 : 0, kitMotion(Motion::snappy()));
    }
    return QAbstractButton::event(e);
}

void DayRowButton::setFade(double fade) {
    if (fade == fade_) return;
    fade_ = fade;
    update();
}

void DayRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(fade_, 0.0, 1.0));
    const QRectF r(0, 0, 24, 24);
    press_->apply(p, r);
    const double h = std::clamp(hoverTween_->value(), 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(mixColour(dayInk(QStringLiteral("wash-1"), this), dayInk(QStringLiteral("wash-2"), this), h));
    p.drawEllipse(r);
    const QColor ink = mixColour(dayInk(QStringLiteral("muted-deep"), this), dayInk(QStringLiteral("ink"), this), h);
    SymbolIcons::paint(p, QRectF(r.center().x() - 5, r.center().y() - 5, 10, 10), symbol_, ink);
}

// ---- DayClockText ----

std::pair<QString, QString> dayClockParts(const QString& text) {
    // At the first space after any leading ones; more spaces there belong to neither part.
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n && text[start] == QLatin1Char(' ')) ++start;
    const qsizetype space = text.indexOf(QLatin1Char(' '), start);
    if (space < 0) return {text, QString()};
    qsizetype rest = space;
    while (rest < n && text[rest] == QLatin1Char(' ')) ++rest;
    if (rest >= n) return {text, QString()};
    return {text.mid(start, space - start), text.mid(rest)};
}

DayClockText::DayClockText(const QString& text, double size, const QString& ink, QWidget* parent)
    : QWidget(parent), text_(text), size_(size), ink_(ink), roll_(new RollingDigits(this, dayClockParts(text).first)) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double DayClockText::trackingFactor(double size) {
    if (size >= 40) return -0.04;
    if (size >= 24) return -0.03;
    if (size >= 18) return -0.02;
    return -0.01;
}

QFont DayClockText::suffixFont() {
    QFont s = Theme::font(Theme::Face::text, 12, 600);
    s.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return s;
}

QFont DayClockText::digitsFont() const {
    QFont f = Theme::font(Theme::Face::display, size_, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, size_ * trackingFactor(size_) * spec(Theme::skin()).fonts.tracking);
    return f;
}

void DayClockText::setText(const QString& text) {
    if (text == text_) return;
    // A clock that is not on screen yet shows its first time at once.
    const bool rolls = isVisible() && !text_.isEmpty();
    text_ = text;
    setAccessibleName(text);
    roll_->set(dayClockParts(text).first, rolls ? kitMotion(Motion::spring()) : Motion::cut());
    updateGeometry();
    update();
}

void DayClockText::setInk(const QString& ink) {
    if (ink == ink_) return;
    ink_ = ink;
    update();
}

QSize DayClockText::sizeHint() const {
    const auto [digits, suffix] = dayClockParts(text_);
    const QFontMetrics dm(digitsFont());
    int w = dm.horizontalAdvance(digits) + 2;
    if (!suffix.isEmpty()) w += 3 + QFontMetrics(suffixFont()).horizontalAdvance(suffix.toUpper()) + 1;
    return {w, dm.height()};
}

void DayClockText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [digits, suffix] = dayClockParts(text_);
    const QFont df = digitsFont();
    const QFontMetrics dm(df);
    const QColor ink = dayInk(ink_, this);
    const double w = dm.horizontalAdvance(digits) + 2;
    roll_->paint(p, QRectF(0, 0, w, height()), df, ink);
    if (suffix.isEmpty()) return;
    const QFont sf = suffixFont();
    // On the digits' baseline.
    const QFontMetricsF sm(sf);
    const double baseline = (height() - dm.height()) / 2.0 + dm.ascent();
    const QRectF room(w + 3, baseline - sm.ascent(), sm.horizontalAdvance(suffix.toUpper()) + 2, sm.height());
    PaintCache::text(p, room, Qt::AlignLeft | Qt::AlignTop, suffix.toUpper(), sf, dayInk(QStringLiteral("muted-deep"), this));
}

// ---- DayFitText ----

DayFitText::DayFitText(const QString& text, const QFont& font, const QString& token, double minScale, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), token_(token), minScale_(minScale) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayFitText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void DayFitText::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    update();
}

double DayFitText::scale() const {
    const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
    if (natural <= width() || natural <= 0) return 1;
    return std::max(minScale_, width() / natural);
}

QSize DayFitText::sizeHint() const {
    const QFontMetricsF m(font_);
    return {int(std::ceil(m.horizontalAdvance(text_))) + 1, int(std::ceil(m.height()))};
}

QSize DayFitText::minimumSizeHint() const { return {0, int(std::ceil(QFontMetricsF(font_).height()))}; }

void DayFitText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn smaller by scaling the painter, so every size between stays smooth.
    const double s = scale();
    p.translate(0, height() / 2.0);
    p.scale(s, s);
    const double w = width() / s;
    const double h = height() / s;
    PaintCache::text(p, QRectF(0, -h / 2, w, h), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, w), font_, dayInk(token_, this));
}

// ---- labels ----

void DayText::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    update();
}

void DayText::paintEvent(QPaintEvent* e) {
    const QColor ink = TokenStyle::resolved(token_, tileScheme(this));
    if (palette().color(QPalette::WindowText) != ink) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, ink);
        setPalette(pal);
    }
    QLabel::paintEvent(e);
}

void retireDayWidget(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QLabel* dayLabel(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                 Theme::Face face) {
    auto* label = new DayText(text, token, parent);
    label->setFont(Theme::font(face, size, weight));
    return label;
}

void setDayLabelInk(QLabel* label, const QString& token) {
    if (auto* text = qobject_cast<DayText*>(label)) text->setToken(token);
}

// ---- DayTicking ----

bool DayTicking::seen() const { return ctx_.panelOpen() && Visibility::shared().state().seen(); }

std::optional<double> DayTicking::everyMinute(double now) { return 60000 - std::fmod(now, 60000.0) + 5; }

DayTicking::DayTicking(QWidget* owner, TileContext& ctx, std::function<std::optional<double>()> wait,
                       std::function<void()> tick)
    : QObject(owner), owner_(owner), ctx_(ctx), wait_(std::move(wait)), tick_(std::move(tick)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        tick_();
        rearm();
    });
    owner_->installEventFilter(this);
    // Opening the panel, or the screens coming back, starts the ticking again with a fresh
    // drawing.
    connect(&ctx_, &TileContext::panelOpenChanged, this, [this](bool open) {
        if (open && owner_->isVisible()) tick_();
        rearm();
    });
    seenChanges_ = Visibility::shared().addListener([this] {
        const bool was = timer_.isActive();
        rearm();
        if (!was && timer_.isActive()) tick_();
    });
}

void DayTicking::rearm() {
    timer_.stop();
    if (!owner_->isVisible() || !seen()) return;
    if (const auto ms = wait_()) timer_.start(static_cast<int>(std::ceil(std::max(*ms, 1.0))));
}

bool DayTicking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        if (event->type() == QEvent::Show) tick_();
        rearm();
    }
    return false;
}

} // namespace vetra
