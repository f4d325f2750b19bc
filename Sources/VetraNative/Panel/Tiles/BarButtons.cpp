#include "VetraNative/Panel/Tiles/BarButtons.h"

#include "VetraCore/Panel/BarFit.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vetra {

namespace {

const SkinSpec& skinNow() { return spec(Theme::skin()); }
ThemeName schemeNow() { return ThemeController::shared().current(); }

QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}

// The glyph of a bar icon: the named symbol in a 14-point box.
void paintGlyph(QPainter& p, const QPointF& centre, PanelIcon::Kind kind, const QColor& colour, double symbolPt) {
    const double side = skinNow().glyphs == SkinSpec::Glyphs::symbols ? symbolPt : 14;
    SymbolIcons::paint(p, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), PanelIcon::symbol(kind),
                       colour);
}

// The kerning factor of the kit's texts by point size.
double kerning(double pt) {
    if (pt >= 40) return -0.04;
    if (pt >= 24) return -0.03;
    if (pt >= 18) return -0.02;
    return -0.01;
}

QFont kitFont(double pt, double weight) {
    QFont f = Theme::font(Theme::Face::text, pt, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, pt * kerning(pt) * skinNow().fonts.tracking);
    return f;
}

// The kit's gated animation: none when the skin keeps the panel still, a fade under reduce
// motion, else the control's own spring.
MotionCurve gated(const MotionCurve& spring) {
    if (!skinNow().motion.animatesPanel) return Motion::cut();
    if (ThemeController::shared().reduceMotion()) return Motion::fade();
    return spring;
}

} // namespace

// ---------------------------------------------------------------- RoundButton

RoundButton::RoundButton(PanelIcon::Kind icon, const QString& label, Tint tint, std::function<void()> action,
                         std::function<void()> down, std::function<void()> up, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), tint_(tint), down_(std::move(down)), up_(std::move(up)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    press_ = new PressStyle(this);
    if (!down_ && action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void RoundButton::setIcon(PanelIcon::Kind icon) {
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

void RoundButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void RoundButton::setTint(Tint tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void RoundButton::mousePressEvent(QMouseEvent* e) {
    if (down_ && e->button() == Qt::LeftButton) {
        setDown(true);
        if (!held_) {
            held_ = true;
            down_();
        }
        e->accept();
        return;
    }
    QAbstractButton::mousePressEvent(e);
}

void RoundButton::mouseReleaseEvent(QMouseEvent* e) {
    if (down_ && e->button() == Qt::LeftButton) {
        setDown(false);
        if (held_) {
            held_ = false;
            if (up_) up_();
        }
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

bool RoundButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = schemeNow();
    const SkinSpec& skin = skinNow();
    const QRectF r(0, 0, side, side);
    press_->apply(p, r);
    static const char* inks[] = {"ink", "round-on-ink", "on-accent"};
    static const char* discs[] = {"raised", "round-on", "pink"};
    const int t = int(tint_);
    QString ink = QString::fromLatin1(inks[t]);
    QPainterPath circle;
    circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (skin.controls == SkinSpec::Controls::gel) {
        static const Gel gels[] = {Gel::white, Gel::blue, Gel::red};
        paintGelShape(p, r, gels[t], false);
        if (tint_ != Tint::rest) ink = QStringLiteral("ink");
    } else {
        paintThemeShadow(p, circle, hover_ ? QStringLiteral("sh-2") : QStringLiteral("sh-near"), scheme);
        p.fillPath(circle, TokenStyle::resolved(QString::fromLatin1(discs[t]), scheme));
        SkinLooks::paintOutline(p, circle, scheme);
    }
    paintGlyph(p, r.center(), icon_, TokenStyle::resolved(ink, scheme), 13);
}

// ---------------------------------------------------------------- ScreenToggle

namespace {
constexpr double segHeight = 20;
constexpr double segPad = 8;
constexpr double rowPad = 2;
constexpr double rowGap = 2;
constexpr double badgeGap = 4;

double badgeWidth(int count) {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 12, 600));
    return std::max(16.0, fm.horizontalAdvance(QString::number(count)) + 8);
}
} // namespace

ScreenToggle::ScreenToggle(std::function<void(PanelScreen)> pick, QWidget* parent)
    : QWidget(parent), pick_(std::move(pick)) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Screen"));
    glide_ = new QVariantAnimation(this);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toRectF();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ScreenToggle::title(PanelScreen screen) {
    switch (screen) {
    case PanelScreen::workspace:
        return QStringLiteral("Workspace");
    case PanelScreen::agents:
        return QStringLiteral("Agents");
    case PanelScreen::bots:
        return QStringLiteral("Bots");
    }
    return {};
}

QString ScreenToggle::accessibleLabel(PanelScreen screen, int badge) {
    if (screen == PanelScreen::agents && badge >= 1)
        return QStringLiteral("Agents, %1 need you").arg(badge);
    return title(screen);
}

double ScreenToggle::textWidth(const QString& text, const QFont& font) {
    QFont f = font;
    const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pt * kerning(pt) * skinNow().fonts.tracking);
    return QFontMetricsF(f).horizontalAdvance(text);
}

int ScreenToggle::compactLevel(double room, const BarHooks& hooks, const QList<PanelScreen>& shown) {
    const QFont label = Theme::font(Theme::Face::text, 13, 600);
    const QFont count = Theme::font(Theme::Face::text, 13, 400);
    double full = 80;
    if (const auto& shape = hooks.focusClockShape()) full = textWidth(*shape, label) + 8 + 64 + 16;
    for (PanelScreen s : shown) {
        full += textWidth(title(s), label) + 16;
        const int need = s == PanelScreen::agents ? hooks.agentsNeed() : s == PanelScreen::bots ? hooks.botsNeed() : 0;
        if (need >= 1) full += std::max(textWidth(QString::number(need), count) + 8, 16.0) + 4;
    }
    QList<double> savings;
    for (PanelScreen s : {PanelScreen::bots, PanelScreen::agents, PanelScreen::workspace})
        savings.append(shown.contains(s) ? textWidth(title(s), label) - BarFit::segIcon : 0);
    return BarFit::settle(room, full, savings);
}

int ScreenToggle::badgeOf(PanelScreen s) const {
    return s == PanelScreen::agents ? agentsNeed_ : s == PanelScreen::bots ? botsNeed_ : 0;
}

QList<ScreenToggle::Segment> ScreenToggle::layoutSegments() const {
    const bool gel = skinNow().controls == SkinSpec::Controls::gel;
    const double pad = gel ? 0 : rowPad;
    const QFont font = kitFont(13, 600);
    const QFontMetricsF fm(font);
    QList<Segment> out;
    double x = pad;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        const PanelScreen s = shown_[i];
        const int index = int(PanelScreens::allCases().indexOf(s));
        const bool compact = std::min(compact_, 3) > 2 - index;
        const int badge = badgeOf(s);
        double w = compact ? 14 : fm.horizontalAdvance(title(s));
        if (badge >= 1) w += badgeGap + badgeWidth(badge);
        w += 2 * segPad;
        out.append(Segment{s, compact, badge, QRectF(x, pad, w, segHeight)});
        x += w + rowGap;
    }
    return out;
}

QList<QRectF> ScreenToggle::segmentRects() const {
    QList<QRectF> out;
    for (const auto& s : layoutSegments())
        out.append(s.rect);
    return out;
}

QSize ScreenToggle::sizeHint() const {
    const bool gel = skinNow().controls == SkinSpec::Controls::gel;
    const double pad = gel ? 0 : rowPad;
    const auto segs = layoutSegments();
    const double w = segs.isEmpty() ? 2 * pad : segs.last().rect.right() + pad;
    return QSize(int(std::ceil(w)), int(segHeight + 2 * pad));
}

void ScreenToggle::setState(PanelScreen screen, const QList<PanelScreen>& shown, int agentsNeed, int botsNeed,
                            int compact) {
    const bool moved = screen != screen_;
    const QRectF from = highlight_;
    screen_ = screen;
    shown_ = shown;
    agentsNeed_ = agentsNeed;
    botsNeed_ = botsNeed;
    compact_ = compact;
    setFixedSize(sizeHint());
    QRectF target;
    for (const auto& s : layoutSegments())
        if (s.screen == screen_) target = s.rect;
    const MotionCurve curve = gated(Motion::spring());
    glide_->stop();
    if (moved && !from.isNull() && !target.isNull() && curve.lengthMs() > 0 && isVisible()) {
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

void ScreenToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = schemeNow();
    const SkinSpec& skin = skinNow();
    const bool gel = skin.controls == SkinSpec::Controls::gel;
    const bool outlineFamily = skin.controls == SkinSpec::Controls::outline;
    const QRectF all = QRectF(rect());
    const QPainterPath track = capsule(all);
    if (gel) {
        paintGelShape(p, all, Gel::white, false);
        p.setClipPath(track);
    } else {
        p.fillPath(track, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
    }
    if (!highlight_.isNull()) {
        if (gel) {
            paintGelShape(p, highlight_.adjusted(-1, -2, 1, 2), Gel::blue, false, 0.0);
        } else {
            const QPainterPath h = capsule(highlight_);
            paintThemeShadow(p, h, QStringLiteral("sh-near"), scheme);
            p.fillPath(h, TokenStyle::resolved(outlineFamily ? QStringLiteral("ink") : QStringLiteral("raised"), scheme));
        }
    }
    const QFont font = kitFont(13, 600);
    const QFont badgeFont = Theme::font(Theme::Face::text, 12, 600);
    const auto segs = layoutSegments();
    for (qsizetype i = 0; i < segs.size(); ++i) {
        const auto& s = segs[i];
        const bool on = s.screen == screen_;
        QString token = on ? (outlineFamily ? QStringLiteral("on-accent") : QStringLiteral("ink"))
                           : (hover_ == i ? QStringLiteral("ink") : QStringLiteral("muted-deep"));
        const QColor colour = TokenStyle::resolved(token, scheme);
        double x = s.rect.left() + segPad;
        const double cy = s.rect.center().y();
        static const PanelIcon::Kind icons[] = {PanelIcon::Kind::workspace, PanelIcon::Kind::agents,
                                                PanelIcon::Kind::bots};
        if (s.compact) {
            paintGlyph(p, QPointF(x + 7, cy), icons[int(s.screen)], colour, 12);
            x += 14;
        } else {
            p.setFont(font);
            p.setPen(colour);
            const double w = QFontMetricsF(font).horizontalAdvance(title(s.screen));
            p.drawText(QRectF(x, s.rect.top(), w + 1, s.rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       title(s.screen));
            x += w;
        }
        if (s.badge >= 1) {
            x += badgeGap;
            const QRectF b(x, cy - 8, badgeWidth(s.badge), 16);
            p.fillPath(capsule(b), TokenStyle::resolved(QStringLiteral("pink"), scheme));
            p.setFont(badgeFont);
            p.setPen(TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
            p.drawText(b, Qt::AlignCenter, QString::number(s.badge));
        }
    }
    p.setClipping(false);
    SkinLooks::paintOutline(p, track, scheme);
}

void ScreenToggle::mouseMoveEvent(QMouseEvent* e) {
    int over = -1;
    const auto rects = segmentRects();
    for (qsizetype i = 0; i < rects.size(); ++i)
        if (rects[i].contains(e->position())) over = int(i);
    if (over != hover_) {
        hover_ = over;
        update();
    }
}

void ScreenToggle::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void ScreenToggle::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const auto segs = layoutSegments();
    for (const auto& s : segs)
        if (s.rect.contains(e->position()) && pick_) {
            pick_(s.screen);
            return;
        }
}

} // namespace vetra
