#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Theme/TileInk.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace vetra {

namespace {

QPainterPath cardPath(const QRectF& rect) {
    return ShadowShape::rounded(spec(Theme::skin()).radii.tile).path(rect);
}

QFont trackedFont(Theme::Face face, double size, double weight, double tracking) {
    QFont f = Theme::font(face, size, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

} // namespace

ThemeName tileScheme(const QWidget* widget) { return TileEnvironment::scheme(widget); }

void paintDarkToneWash(QPainter& painter, const QPainterPath& shape, const QString& tone, ThemeName scheme) {
    if (scheme != ThemeName::dark || Theme::skin() != Skin::og) return;
    const QRectF r = shape.boundingRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient sheen(r.topLeft(), r.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.06f));
    sheen.setColorAt(0.4, QColor::fromRgbF(1, 1, 1, 0.015f));
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.3f));
    painter.fillPath(shape, sheen);
    const QString ink = TileInk::token(tone);
    if (ink != QLatin1String("ink")) {
        const QColor c = Theme::vivid(TokenStyle::resolved(ink, ThemeName::dark), 1.7, 1.0);
        // An ellipse over the shape's box: its radii are the box's half sides.
        const QPointF centre(r.left() + 0.08 * r.width(), r.top());
        QRadialGradient glow(QPointF(0, 0), 1);
        const auto stop = [&](double at, double alpha) {
            QColor s = c;
            s.setAlphaF(float(c.alphaF() * alpha));
            glow.setColorAt(at, s);
        };
        stop(0, 0.22);
        stop(0.22, 0.10);
        stop(0.5, 0.03);
        stop(0.85, 0);
        stop(1, 0);
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.scale(std::max(r.width(), 1.0), std::max(r.height(), 1.0));
        QBrush brush(glow);
        brush.setTransform(t);
        painter.fillPath(shape, brush);
    }
    painter.restore();
}

namespace {

void drawTileGround(QPainter& painter, const QRectF& rect, const QString& tone, ThemeName scheme) {
    const SkinSpec& look = spec(Theme::skin());
    const QPainterPath shape = cardPath(rect);
    const auto material = Theme::material();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool surface = material == SkinSpec::Material::solid && Theme::skin() == Skin::apple;
    painter.fillPath(shape, TokenStyle::resolved(surface ? QStringLiteral("surface") : tone, scheme));
    if (material == SkinSpec::Material::paper) {
        if (look.outline > 0) {
            painter.setPen(QPen(TokenStyle::resolved(QStringLiteral("ink"), scheme), look.outline));
            painter.setBrush(Qt::NoBrush);
            const double in = look.outline / 2;
            painter.drawPath(cardPath(rect.adjusted(in, in, -in, -in)));
        }
    } else if (!surface && material != SkinSpec::Material::pinstripe) {
        paintDarkToneWash(painter, shape, tone, scheme);
    }
    painter.restore();
}

} // namespace

void paintTileGround(QPainter& painter, const QRectF& rect, const QString& tone, ThemeName scheme) {
    if (Theme::glass() && spec(Theme::skin()).glass.tiles) return; // the glass stands in for the ground
    // A card's ground is the same at every frame until its size or look changes; its curved
    // edge and the dark wash's gradients are the dearest fills of a rail.
    const auto colour = [&](const QString& token, ThemeName name) {
        return TokenStyle::resolved(token, name).name(QColor::HexArgb);
    };
    const QString key = QStringLiteral("ground|") + tone + u'|' + QString::number(rect.width()) + u'x' +
                        QString::number(rect.height()) + u'|' + rawValue(scheme) + u'|' + rawValue(Theme::skin()) +
                        u'|' + rawValue(Theme::style()) + u'|' + QString::number(int(Theme::material())) + u'|' +
                        colour(tone, scheme) + colour(QStringLiteral("surface"), scheme) +
                        colour(QStringLiteral("ink"), scheme) + colour(TileInk::token(tone), ThemeName::dark);
    PaintCache::paint(painter, rect.adjusted(-1, -1, 1, 1), key,
                      [&](QPainter& p) { drawTileGround(p, rect, tone, scheme); });
}

QString tileGroundShadow(bool lifted) {
    switch (Theme::material()) {
    case SkinSpec::Material::paper: return {};
    case SkinSpec::Material::pinstripe: return QStringLiteral("sh-1");
    default: return lifted ? QStringLiteral("sh-2") : QStringLiteral("sh-1");
    }
}

// --- head ---

TileHead::TileHead(const QString& title, const QString& meta, const TileGlyph& glyph, QWidget* actions,
                   QWidget* parent)
    : QWidget(parent), title_(title), meta_(meta), metaRoll_(new RollingDigits(this, meta)), glyph_(glyph),
      actions_(actions) {
    if (actions_) actions_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TileHead::setMeta(const QString& meta, const MotionCurve& curve) {
    if (meta == meta_) return;
    meta_ = meta;
    metaRoll_->set(meta, curve);
    update();
}

bool TileHead::metaRolling() const { return metaRoll_->rolling(); }

QSize TileHead::sizeHint() const {
    const int actionsH = actions_ ? actions_->sizeHint().height() : 0;
    return QSize(200, std::max(30, actionsH));
}
QSize TileHead::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void TileHead::resizeEvent(QResizeEvent*) {
    if (!actions_) return;
    const QSize s = actions_->sizeHint();
    actions_->setGeometry(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void TileHead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ThemeName scheme = tileScheme(this);
    const double midY = height() / 2.0;
    double x = 0;
    if (glyph_.kind != TileGlyph::Kind::none) {
        paintGlyph(p, QRectF(0, midY - 13, 26, 26), glyph_, TileEnvironment::ink(this), scheme);
        x = 26 + 2 + 8;
    }
    const double right = actions_ ? actions_->x() - 8 : width();
    const QFont titleFont = trackedFont(Theme::Face::display, 18, 600, -0.36 * spec(Theme::skin()).fonts.tracking);
    const QFontMetricsF tm(titleFont);
    const double titleW = std::min(tm.horizontalAdvance(title_), std::max(0.0, right - x));
    PaintCache::text(p, QRectF(x, 0, titleW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tm.elidedText(title_, Qt::ElideRight, titleW + 1), titleFont,
                     TokenStyle::resolved(QStringLiteral("ink"), scheme));
    x += titleW + 8;
    const bool rolling = metaRoll_->rolling();
    if ((!meta_.isEmpty() || rolling) && x < right) {
        QFont metaFont = Theme::font(Theme::Face::text, 13, 400);
        const QFontMetricsF mm(metaFont);
        const QColor colour = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
        const QRectF room(x, 0, right - x, height());
        // While the digits roll the line is clipped to its room; at rest it is cut with an ellipsis.
        if (rolling) {
            metaRoll_->paint(p, room, metaFont, colour);
        } else {
            PaintCache::text(p, room, Qt::AlignLeft | Qt::AlignVCenter, mm.elidedText(meta_, Qt::ElideRight, right - x),
                             metaFont, colour);
        }
    }
}

// The card's pictures in full grey under a monochrome skin: the whole card (ground,
// backdrop and content) is drawn once offscreen and shown as its grey copy. Off in every
// other skin, so the card then paints straight through.
class GreyPictures : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const Qt::CoordinateSystem system = sourceIsPixmap() ? Qt::LogicalCoordinates : Qt::DeviceCoordinates;
        const QPixmap pixmap = sourcePixmap(system, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull()) return;
        auto grey = Theme::greyImage(pixmap.toImage());
        if (!grey) {
            drawSource(painter);
            return;
        }
        grey->setDevicePixelRatio(pixmap.devicePixelRatio());
        painter->save();
        if (system == Qt::DeviceCoordinates) painter->setWorldTransform(QTransform());
        painter->drawImage(offset, *grey);
        painter->restore();
    }
};

// --- frame ---

TileFrame::TileFrame(Tile& tile, TileContext& ctx, double height, RailController* rail, QWidget* parent, Fill fill)
    : QWidget(parent), tile_(tile), ctx_(ctx), height_(std::max(0.0, height)), rail_(rail) {
    const TileSpec& s = tile_.spec();
    setFixedSize(int(std::lround(s.width)), int(std::lround(height_)));
    TileEnvironment::setDark(this, tile_.night());
    TileEnvironment::setInk(this, TokenStyle{TileInk::token(s.tone)});
    TileEnvironment::setGlyph(this, tile_.glyph());
    setAccessibleName(s.title.isEmpty() ? s.label : s.title);

    const double pad = spec(Theme::skin()).spacing.tilePadding;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(int(pad), int(pad), int(pad), int(pad));
    column_->setSpacing(12);
    if (fill == Fill::now) this->fill();

    connect(&ctx_, &TileContext::panelOpenChanged, this, [this](bool open) {
        if (!open) setHover(false);
        else refreshMeta();
    });
    shadowMix_ = new KitTween(this, 0);
    // The shadow is painted by the parent, behind the card.
    shadowMix_->onFrame = [this] {
        if (parentWidget()) parentWidget()->update();
    };
    auto* grey = new GreyPictures(this);
    grey->setEnabled(spec(Theme::skin()).monochrome);
    setGraphicsEffect(grey);
    connect(&ThemeController::shared(), &ThemeController::skinChanged, grey,
            [grey] { grey->setEnabled(spec(Theme::skin()).monochrome); });
    if (rail_) {
        connect(rail_, &RailController::glowChanged, this, [this] {
            if (!glow_ || !rail_) return;
            const auto& g = rail_->glow();
            glow_->setToken(g.id == tile_.spec().id ? g.n : 0);
        });
    }
}

void TileFrame::fill() {
    if (filled_) return;
    filled_ = true;
    const TileSpec& s = tile_.spec();
    if ((backdrop_ = tile_.backdrop(ctx_))) {
        backdrop_->setParent(this);
        backdrop_->setGeometry(rect());
        backdrop_->setMask(cardPath(QRectF(rect())).toFillPolygon().toPolygon());
        backdrop_->lower();
        backdrop_->show();
    }
    if (!s.title.isEmpty()) {
        head_ = new TileHead(s.title, tile_.meta(), tile_.glyph(), tile_.actions(ctx_), this);
        column_->addWidget(head_);
    }
    body_ = tile_.body(ctx_);
    if (!body_) body_ = new QWidget;
    body_->setParent(this);
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    body_->setMinimumHeight(0);
    column_->addWidget(body_, 1, s.title.isEmpty() ? Qt::Alignment() : Qt::Alignment());
    QWidget* foot = tile_.foot(ctx_);
    if (foot) {
        foot->setParent(this);
        column_->addWidget(foot);
    }
    // Made while the card is on screen, the views show at once rather than at the next show.
    if (isVisible()) {
        for (QWidget* w : {static_cast<QWidget*>(head_), body_, foot})
            if (w) w->show();
        column_->activate();
    }
}

TileFrame::~TileFrame() {
    if (glow_) glow_->deleteLater();
}

QSize TileFrame::sizeHint() const { return size(); }

ThemeName TileFrame::scheme() const { return tileScheme(this); }

void TileFrame::setRestPosition(QPoint at) {
    rest_ = at;
    place();
}

void TileFrame::setCardHeight(double height) {
    height_ = std::max(0.0, height);
    setFixedSize(width(), int(std::lround(height_)));
    if (backdrop_) {
        backdrop_->setGeometry(rect());
        backdrop_->setMask(cardPath(QRectF(rect())).toFillPolygon().toPolygon());
    }
}

void TileFrame::place() {
    const QPoint lift(0, -int(std::lround(lift_)));
    // Said before the move: the guard of an answer on the card reads it as the move comes.
    AnswerGuard::setHoverLift(this, lift);
    move(rest_ + lift);
}

void TileFrame::placeGlow() {
    if (!parentWidget()) return;
    if (!glow_) {
        glow_ = new TileGlowView(parentWidget());
        if (rail_ && rail_->glow().id == tile_.spec().id) glow_->setToken(rail_->glow().n);
    }
    const int o = int(TileGlowView::outset);
    glow_->setGeometry(geometry().adjusted(-o, -o, o, o));
    glow_->setVisible(isVisible() && !glow_->ring()->hidden());
    glow_->raise();
}

void TileFrame::moveEvent(QMoveEvent*) {
    placeGlow();
    if (parentWidget()) parentWidget()->update();
}
void TileFrame::resizeEvent(QResizeEvent*) { placeGlow(); }
void TileFrame::showEvent(QShowEvent*) { placeGlow(); }

namespace {

bool isTextField(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return false;
}

} // namespace

QWidget* TileFrame::keysHome() {
    // A card reached by the keys before the rail brought it near has its views made now.
    fill();
    const auto stop = [this](const QWidget* w) {
        return w && isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget* control = nullptr;
    // In the order Tab walks the card.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!stop(w)) continue;
        if (isTextField(w)) return w;
        if (!control) control = w;
    }
    if (control) return control;
    return body_ && body_->isVisible() ? body_ : this;
}

// The toolkit hands the focus of a widget that hides (a button that makes way for a form, an
// answer that goes once taken), and a Tab, to the next widget of the window's chain, which may
// sit on another card; the rail would then glide off to it and what the user types next would
// land there. The keys stay on this card instead: a widget that hides leaves them to the card's
// first field, a Tab to the next widget of the card (round again at its end), and with neither
// the tile's body (whose keys they are) or the card itself holds them.
bool TileFrame::focusNextPrevChild(bool next) {
    QWidget* had = QApplication::focusWidget();
    if (!had || !isAncestorOf(had)) return QWidget::focusNextPrevChild(next);
    const auto takes = [this, had](QWidget* w) {
        return w && w != had && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus) && !w->window()->isHidden();
    };
    const auto isField = [](QWidget* w) { return isTextField(w); };
    QWidget* to = nullptr;
    if (!had->isVisible())
        for (QWidget* w : findChildren<QWidget*>())
            if (takes(w) && isField(w)) {
                to = w;
                break;
            }
    for (QWidget* w = next ? had->nextInFocusChain() : had->previousInFocusChain(); !to && w && w != had;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain())
        if (takes(w)) to = w;
    if (!to) to = body_ && body_->isVisible() ? body_ : this; // where the tile's own keys go
    // The focus moves first, by the keys, so the control shows it came by them; the keyboard
    // the panel held for the widget that went stays held for the one after it (that lease
    // ends only on the next turn). An input made disabled under the keys hands them on the
    // same way: the user was typing into the panel, and what they type next must not land
    // in the window below it.
    const bool held = KitKeyboard::holds(had);
    to->setFocus(to == body_ || to == this ? Qt::OtherFocusReason : next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (held) KitKeyboard::take(to);
    return true;
}
void TileFrame::hideEvent(QHideEvent*) {
    if (glow_) glow_->hide();
}

void TileFrame::enterEvent(QEnterEvent*) {
    if (ctx_.panelOpen()) setHover(true);
}
void TileFrame::leaveEvent(QEvent*) { setHover(false); }

void TileFrame::refreshMeta() {
    if (!head_) return;
    const QString meta = tile_.meta();
    if (meta != head_->meta()) head_->setMeta(meta, kitMotion(Motion::spring()));
}

bool TileFrame::lifting() const { return liftAnim_ && liftAnim_->state() == QAbstractAnimation::Running; }

// The toolkit tells a widget that the pointer came or went only when the pointer moves or a
// widget under it shows or hides, and it keeps its own record of where the pointer is: a card
// the rail carries out from under a resting pointer would stay risen until something else
// stirred the window (the assistant's face settling after a reply) and sink then, under the
// eyes of someone reading it; and the toolkit, still counting the pointer on that card, would
// tell it nothing when the pointer came back to it. So the card is told where the pointer is.
void TileFrame::followPointer(QPoint global, const QWidget* under) {
    bool over = false;
    if (ctx_.panelOpen() && parentWidget() && under) {
        const QPoint in = parentWidget()->mapFromGlobal(global);
        // Its resting place counts with its risen one: its own rise never takes it off the pointer.
        const bool within = geometry().contains(in) || QRect(rest_, size()).contains(in);
        // Nothing of another part of the window lies over it there.
        over = within && (under == this || isAncestorOf(under) || under == parentWidget());
    }
    setHover(over);
}

double TileFrame::shadowMix() const { return std::clamp(shadowMix_->value(), 0.0, 1.0); }

void TileFrame::setHover(bool on) {
    if (on == hover_) return;
    hover_ = on;
    emit hoverChanged(on);
    const double target = on ? 2 : 0;
    const MotionCurve& curve = kitMotion(Motion::spring());
    // The resting shadow and the lifted one cross-fade with the rise.
    shadowMix_->animate(on ? 1 : 0, curve);
    if (parentWidget()) parentWidget()->update();
    if (!liftAnim_) {
        liftAnim_ = new QVariantAnimation(this);
        connect(liftAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            lift_ = v.toDouble();
            place();
        });
    }
    liftAnim_->stop();
    if (curve.lengthMs() <= 0) {
        lift_ = target;
        place();
        return;
    }
    liftAnim_->setStartValue(lift_);
    liftAnim_->setEndValue(target);
    liftAnim_->setDuration(curve.lengthMs());
    liftAnim_->setEasingCurve(curve.easing());
    liftAnim_->start();
}

namespace {

// Draws the resting token at 1 - mix and the lifted one at mix (one of them alone at either end,
// or when both are the same token).
template <class Draw>
void crossFade(QPainter& painter, double mix, Draw draw) {
    const QString rest = tileGroundShadow(false), lifted = tileGroundShadow(true);
    if (rest == lifted || mix <= 0) return draw(rest);
    if (mix >= 1) return draw(lifted);
    const double base = painter.opacity();
    painter.setOpacity(base * (1 - mix));
    draw(rest);
    painter.setOpacity(base * mix);
    draw(lifted);
    painter.setOpacity(base);
}

} // namespace

void TileFrame::paintShadow(QPainter& painter) const {
    if (Theme::glass() && spec(Theme::skin()).glass.tiles) return;
    const ShadowShape shape = ShadowShape::rounded(spec(Theme::skin()).radii.tile);
    const QRectF at(geometry());
    const ThemeName theme = scheme();
    crossFade(painter, shadowMix(), [&](const QString& token) {
        if (!token.isEmpty()) paintShadowBehind(painter, at, shape, token, theme, true);
    });
}

void TileFrame::paintEvent(QPaintEvent*) {
    refreshMeta();
    QPainter p(this);
    const QRectF r(rect());
    const ThemeName theme = scheme();
    paintTileGround(p, r, tile_.spec().tone, theme);
    const ShadowShape shape = ShadowShape::rounded(spec(Theme::skin()).radii.tile);
    crossFade(p, shadowMix(), [&](const QString& token) {
        if (!token.isEmpty()) paintShadowOver(p, r, shape, token, theme);
    });
}

} // namespace vetra
