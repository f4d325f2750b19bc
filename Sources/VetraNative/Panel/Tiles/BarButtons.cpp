#include "VetraNative/Panel/Tiles/BarButtons.h"

#include "VetraCore/Panel/BarFit.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeSegments.h"
#include "VetraNative/Panel/Kit/PaintedChoices.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Panel/Tiles/TileKitIcons.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vetra {

namespace {

// The glyph of a bar icon: the skin's own drawing in a 14-point box where its glyphs are
// drawn or lines, else the named symbol at `symbolPt`.
void paintGlyph(QPainter& p, const QPointF& centre, PanelIcon::Kind kind, const QColor& colour, double symbolPt) {
    if (Theme::skinSpec().glyphs == SkinSpec::Glyphs::symbols) {
        SymbolIcons::paint(p, QRectF(centre.x() - symbolPt / 2, centre.y() - symbolPt / 2, symbolPt, symbolPt),
                           PanelIcon::symbol(kind), colour);
        return;
    }
    constexpr double side = 14;
    paintPanelIcon(p, kind, centre - QPointF(side / 2, side / 2), side, colour);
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
    f.setLetterSpacing(QFont::AbsoluteSpacing, pt * kerning(pt) * Theme::skinSpec().fonts.tracking);
    return f;
}

} // namespace

// ---------------------------------------------------------------- RoundButton

RoundButton::RoundButton(PanelIcon::Kind icon, const QString& label, Tint tint, std::function<void()> action,
                         std::function<void()> down, std::function<void()> up, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), tint_(tint), fromTint_(tint), down_(std::move(down)), up_(std::move(up)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    press_ = new PressStyle(this);
    hoverTween_ = new KitTween(this, 0);
    tintTween_ = new KitTween(this, 1);
    if (!down_ && action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    // A button held to act (the microphone) is held by the pointer or its own key, not Return.
    if (!down_) pressOnReturn(this);
    // The disc fills the button's square, so its shadow falls outside it.
    setGraphicsEffect(new ShadowOutside({QStringLiteral("sh-near"), QStringLiteral("sh-2")}, [this](QPainter& p) {
        const SkinSpec::Controls controls = Theme::skinSpec().controls;
        if ((!down_ && controls == SkinSpec::Controls::native) || controls == SkinSpec::Controls::gel) return;
        const QRectF r(0, 0, side, side);
        press_->apply(p, r);
        QPainterPath circle;
        circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        paintHoverShadow(p, circle, std::clamp(hoverTween_->value(), 0.0, 1.0), ThemeController::scheme());
    }, [this](QPainter& p) { paintFace(p); }, this));
}

RoundButton::~RoundButton() { letGo(); }

void RoundButton::letGo() {
    if (!held_) return;
    held_ = false;
    if (up_) up_();
}

void RoundButton::hideEvent(QHideEvent* e) {
    if (held_) setDown(false);
    letGo();
    QAbstractButton::hideEvent(e);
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
    // The new tint grows over the look that shows now.
    fromTint_ = tintTween_->value() >= 0.5 ? tint_ : fromTint_;
    tint_ = tint;
    tintTween_->set(0);
    tintTween_->animate(1, kitMotion(Motion::snappy()));
}

double RoundButton::hoverShown() const { return hoverTween_->value(); }

QColor RoundButton::inkColour(Tint tint, ThemeName scheme) {
    static const char* inks[] = {"ink", "round-on-ink", "on-accent"};
    if (Theme::skinSpec().controls == SkinSpec::Controls::gel && tint != Tint::rest)
        return TokenStyle::resolved(QStringLiteral("ink"), scheme);
    return TokenStyle::resolved(QString::fromLatin1(inks[int(tint)]), scheme);
}

QColor RoundButton::discColour(Tint tint, ThemeName scheme) {
    static const char* discs[] = {"raised", "round-on", "pink"};
    return TokenStyle::resolved(QString::fromLatin1(discs[int(tint)]), scheme);
}

void RoundButton::mousePressEvent(QMouseEvent* e) {
    if (down_ && e->button() == Qt::LeftButton) {
        setDown(true);
        emit pressed(); // the press look follows `held`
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
        emit released();
        letGo();
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

bool RoundButton::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        hover_ = e->type() == QEvent::HoverEnter;
        hoverTween_->animate(hover_ ? 1 : 0, kitMotion(Motion::snappy()));
        update();
    }
    return QAbstractButton::event(e);
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p);
}

void RoundButton::paintFace(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::scheme();
    const SkinSpec& skin = Theme::skinSpec();
    const QRectF r(0, 0, side, side);
    if (!down_ && skin.controls == SkinSpec::Controls::native) {
        // The platform's round button: prominent for on and live (live tinted red), with
        // the symbol whatever the glyph family.
        const std::optional<QColor> red =
            tint_ == Tint::live ? std::optional<QColor>(QColor(0xe0, 0x2f, 0x2f)) : std::nullopt;
        paintNativeCircle(p, r, tint_ != Tint::rest, isDown(), hover_, palette(), red);
        const double s = 12;
        SymbolIcons::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), PanelIcon::symbol(icon_),
                           palette().color(tint_ != Tint::rest ? QPalette::HighlightedText : QPalette::ButtonText));
        return;
    }
    press_->apply(p, r);
    const double t = std::clamp(tintTween_->value(), 0.0, 1.0);
    QPainterPath circle;
    circle.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    if (skin.controls == SkinSpec::Controls::gel) {
        static const Gel gels[] = {Gel::white, Gel::blue, Gel::red};
        if (t < 1) paintGelShape(p, r, gels[int(fromTint_)], false);
        p.save();
        p.setOpacity(p.opacity() * t);
        paintGelShape(p, r, gels[int(tint_)], false);
        p.restore();
    } else {
        p.fillPath(circle, mixColour(discColour(fromTint_, scheme), discColour(tint_, scheme), t));
        // The raised shadow of the hover is lost on a dark ground: there the disc itself
        // lightens by the dark look's hover wash too, as the kit's round buttons do.
        if (const double hover = std::clamp(hoverTween_->value(), 0.0, 1.0); hover > 0 && scheme == ThemeName::dark) {
            p.save();
            p.setOpacity(p.opacity() * hover);
            p.fillPath(circle, TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
            p.restore();
        }
        SkinLooks::paintOutline(p, circle, scheme);
    }
    paintGlyph(p, r.center(), icon_, mixColour(inkColour(fromTint_, scheme), inkColour(tint_, scheme), t), 13);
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
    // The drawn segments reach a reader as tabs; the platform's picker speaks for itself.
    PaintedChoices::describe(
        this, {[this] { return native_ == nullptr; }, [this] { return int(shown_.size()); },
               [this](int i) { return accessibleLabel(shown_[i], badgeOf(shown_[i])); },
               [this](int i) { return shown_[i] == screen_; },
               [this](int i) {
                   const QList<QRectF> rects = segmentRects();
                   return i < rects.size() ? rects[i] : QRectF();
               },
               [this](int i) {
                   if (pick_) pick_(shown_[i]);
               },
               QAccessible::PageTabList, QAccessible::PageTab});
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Screen"));
    place_ = new KitTween(this, -1);
    for (size_t i = 0; i < 3; ++i) {
        hoverTweens_[i] = new KitTween(this, 0);
        badgeTweens_[i] = new KitTween(this, 0);
        // A badge coming or going widens or narrows its segment as it moves.
        badgeTweens_[i]->onFrame = [this] { fit(); };
    }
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
    f.setLetterSpacing(QFont::AbsoluteSpacing, pt * kerning(pt) * Theme::skinSpec().fonts.tracking);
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

double ScreenToggle::badgePresence(PanelScreen screen) const {
    return std::clamp(badgeTweens_[size_t(screen)]->value(), 0.0, 1.0);
}

QList<ScreenToggle::Segment> ScreenToggle::layoutSegments() const {
    const bool gel = Theme::skinSpec().controls == SkinSpec::Controls::gel;
    const double pad = gel ? 0 : rowPad;
    const QFont font = kitFont(13, 600);
    const QFontMetricsF fm(font);
    QList<Segment> out;
    double x = pad;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        const PanelScreen s = shown_[i];
        const int index = int(PanelScreens::allCases().indexOf(s));
        const bool compact = std::min(compact_, 3) > 2 - index;
        const int badge = badgeShown_[size_t(s)];
        double w = compact ? 14 : fm.horizontalAdvance(title(s));
        // A coming badge takes its room at once and grows in it; a leaving one gives its
        // room back as it fades.
        const double room = badgeOf(s) >= 1 ? 1.0 : badgePresence(s);
        if (badge >= 1 && room > 0) w += (badgeGap + badgeWidth(badge)) * room;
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

QRectF ScreenToggle::highlightShown() const {
    const auto rects = segmentRects();
    const double at = place_->value();
    if (rects.isEmpty() || place_->target() < 0 || at < -0.5) return {};
    // Between two segments (or a little past one, as the spring overshoots).
    const int last = int(rects.size()) - 1;
    const int i0 = std::clamp(int(std::floor(at)), 0, std::max(0, last - 1));
    const int i1 = std::min(i0 + 1, last);
    const double t = i1 == i0 ? 0 : at - i0;
    const QRectF& a = rects[i0];
    const QRectF& b = rects[i1];
    return QRectF(a.left() + (b.left() - a.left()) * t, a.top(), a.width() + (b.width() - a.width()) * t, a.height());
}

QSize ScreenToggle::sizeHint() const {
    if (native_) return native_->sizeHint();
    const bool gel = Theme::skinSpec().controls == SkinSpec::Controls::gel;
    const double pad = gel ? 0 : rowPad;
    const auto segs = layoutSegments();
    const double w = segs.isEmpty() ? 2 * pad : segs.last().rect.right() + pad;
    return QSize(int(std::ceil(w)), int(segHeight + 2 * pad));
}

void ScreenToggle::fit() {
    const QSize size = sizeHint();
    if (size != this->size() || minimumSize() != size) setFixedSize(size);
}

void ScreenToggle::setState(PanelScreen screen, const QList<PanelScreen>& shown, int agentsNeed, int botsNeed,
                            int compact) {
    const bool moved = screen != screen_ || !stated_;
    const bool reshaped = shown != shown_ || !stated_;
    screen_ = screen;
    shown_ = shown;
    agentsNeed_ = agentsNeed;
    botsNeed_ = botsNeed;
    compact_ = compact;

    const MotionCurve& snappy = kitMotion(Motion::snappy());
    for (PanelScreen s : PanelScreens::allCases()) {
        const size_t i = size_t(s);
        const int count = badgeOf(s);
        if (count >= 1) badgeShown_[i] = count; // a leaving badge keeps its last count
        if (!stated_) badgeTweens_[i]->set(count >= 1 ? 1 : 0);
        else badgeTweens_[i]->animate(count >= 1 ? 1 : 0, snappy);
    }

    const double index = double(shown_.indexOf(screen_));
    if (!stated_ || reshaped || index < 0 || place_->target() < 0) place_->set(index);
    else if (moved) place_->animate(index, kitMotion(Motion::spring()));
    stated_ = true;
    refreshNative();
    fit();
    update();
}

void ScreenToggle::refreshNative() {
    if (!SkinLooks::nativeControls()) {
        delete native_;
        native_ = nullptr;
        return;
    }
    QList<SegmentOption> options;
    for (PanelScreen s : shown_) {
        const int need = badgeOf(s);
        options.append({rawValue(s), need >= 1 ? title(s) + u' ' + QString::number(need) : title(s)});
    }
    if (native_) {
        bool same = native_->segments().size() == options.size();
        for (qsizetype i = 0; same && i < options.size(); ++i)
            same = native_->segments()[i]->text() == options[i].second;
        if (!same) {
            delete native_;
            native_ = nullptr;
        }
    }
    if (!native_) {
        // Compaction never applies to the platform's picker.
        native_ = new NativeSegments(options, rawValue(screen_), true, [this](const QString& raw) {
            for (PanelScreen s : shown_)
                if (rawValue(s) == raw && pick_) pick_(s);
        }, this);
        native_->setAccessibleName(QStringLiteral("Screen"));
        native_->setVisible(true);
    }
    native_->setSelection(rawValue(screen_));
    native_->setGeometry(QRect(QPoint(0, 0), native_->sizeHint()));
}

void ScreenToggle::paintEvent(QPaintEvent*) {
    if (native_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::scheme();
    const SkinSpec& skin = Theme::skinSpec();
    const bool gel = skin.controls == SkinSpec::Controls::gel;
    const bool outlineFamily = skin.controls == SkinSpec::Controls::outline;
    const QRectF all = QRectF(rect());
    const QPainterPath track = SkinLooks::capsule(all);
    if (gel) {
        paintGelShape(p, all, Gel::white, false);
        p.setClipPath(track);
    } else {
        p.fillPath(track, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
    }
    const QRectF highlight = highlightShown();
    if (!highlight.isNull()) {
        if (gel) {
            paintGelShape(p, highlight.adjusted(-1, -2, 1, 2), Gel::blue, false, 0.0);
        } else {
            const QPainterPath h = SkinLooks::capsule(highlight);
            paintThemeShadow(p, h, QStringLiteral("sh-near"), scheme);
            p.fillPath(h, TokenStyle::resolved(outlineFamily ? QStringLiteral("ink") : QStringLiteral("raised"), scheme));
        }
    }
    const QFont font = kitFont(13, 600);
    const QFont badgeFont = Theme::font(Theme::Face::text, 12, 600);
    const bool reduce = ThemeController::shared().reduceMotion();
    const auto segs = layoutSegments();
    for (qsizetype i = 0; i < segs.size(); ++i) {
        const auto& s = segs[i];
        const bool on = s.screen == screen_;
        const double hover = std::clamp(hoverTweens_[size_t(s.screen)]->value(), 0.0, 1.0);
        const QColor colour =
            on ? TokenStyle::resolved(outlineFamily ? QStringLiteral("on-accent") : QStringLiteral("ink"), scheme)
               : mixColour(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme),
                           TokenStyle::resolved(QStringLiteral("ink"), scheme), hover);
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
        const double presence = badgePresence(s.screen);
        if (s.badge >= 1 && presence > 0) {
            x += badgeGap * (badgeOf(s.screen) >= 1 ? 1.0 : presence);
            const QRectF b(x, cy - 8, badgeWidth(s.badge), 16);
            p.save();
            // Coming in: from 0.9 of its size and clear (only clear under reduce motion).
            p.setOpacity(p.opacity() * presence);
            if (!reduce) {
                const double k = 0.9 + 0.1 * presence;
                p.translate(b.center());
                p.scale(k, k);
                p.translate(-b.center());
            }
            p.fillPath(SkinLooks::capsule(b), TokenStyle::resolved(QStringLiteral("pink"), scheme));
            p.setFont(badgeFont);
            p.setPen(TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
            p.drawText(b, Qt::AlignCenter, QString::number(s.badge));
            p.restore();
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
        const auto segs = layoutSegments();
        for (qsizetype i = 0; i < segs.size(); ++i)
            hoverTweens_[size_t(segs[i].screen)]->animate(i == over ? 1 : 0, kitMotion(Motion::snappy()));
        update();
    }
}

void ScreenToggle::leaveEvent(QEvent*) {
    hover_ = -1;
    for (auto* t : hoverTweens_)
        t->animate(0, kitMotion(Motion::snappy()));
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
