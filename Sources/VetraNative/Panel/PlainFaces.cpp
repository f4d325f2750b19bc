#include "VetraNative/Panel/PlainFaces.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/PulseHalo.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace vetra {

namespace {

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

void previewLookOnPill(ShellRequests* shell) { ShellActions::preview(shell, PillPreview::Setting::look); }

// --- crown tile ---

PlainFace::PlainFace(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PlainFace::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void PlainFace::paint(QPainter& p, const QRectF& square) {
    const double s = 0.66 * square.width();
    const QRectF tile(square.center().x() - s / 2, square.center().y() - s / 2, s, s);
    const QPainterPath shape = rounded(tile, 0.3 * s);
    const ThemeName name = ThemeController::scheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintThemeShadow(p, shape, QStringLiteral("sh-near"), name);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("raised"), name));
    const double glyph = 0.4 * s;
    SymbolIcons::paint(p, QRectF(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph),
                       QStringLiteral("crown.fill"), TokenStyle::resolved(QStringLiteral("muted-deep"), name));
    p.restore();
}

void PlainFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_));
}

// --- plain agent mark ---

double PlainAgentMark::side(double size) { return std::round(size * 0.62); }

QString PlainAgentMark::dotToken(PlainStatus status) {
    switch (status) {
    case PlainStatus::working: return QStringLiteral("blue");
    case PlainStatus::needsYou: return QStringLiteral("ink-pink");
    case PlainStatus::done: return QStringLiteral("ink-green");
    case PlainStatus::quiet: break;
    }
    return {};
}

PlainAgentMark::PlainAgentMark(const LiveSession& session, double size, TileContext& ctx, QWidget* parent)
    : QWidget(parent), session_(session), size_(size), ctx_(ctx),
      status_(plainStatus(session.activity, session.waitingFor)),
      dotShown_(status_ == PlainStatus::quiet ? 0 : 1) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    halo_ = new HaloView(this);
    halo_->setGeometry(rect());
    const double s = side(size_);
    halo_->set(s, 0.3 * s, QStringLiteral("blue"), 1.22, 1.5, 2.2);
    halo_->hide();
    connect(&ctx_, &TileContext::panelOpenChanged, this, &PlainAgentMark::refreshLive);
    connect(&ctx_, &TileContext::screenChanged, this, &PlainAgentMark::refreshLive);
    connect(&ThemeController::shared(), &ThemeController::mascotChanged, this, qOverload<>(&QWidget::update));
    refreshLive();
}

QSize PlainAgentMark::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

bool PlainAgentMark::pulsing() const { return halo_ && !halo_->isHidden(); }

void PlainAgentMark::refreshLive() {
    const bool live = status_ == PlainStatus::working && agentsScreenLive(ctx_) && isVisible();
    halo_->setVisible(live);
}

void PlainAgentMark::showEvent(QShowEvent*) { refreshLive(); }
void PlainAgentMark::hideEvent(QHideEvent*) { halo_->hide(); }

void PlainAgentMark::setSession(const LiveSession& session) {
    const PlainStatus was = status_;
    session_ = session;
    status_ = plainStatus(session.activity, session.waitingFor);
    if (status_ != was) {
        if (!dotToken(was).isEmpty()) leaving_ = dotToken(was);
        // The dot comes and goes with a fade and a grow from 0.4, under the panel animation.
        const double to = status_ == PlainStatus::quiet ? 0 : 1;
        const MotionCurve& curve = AgentMotion::panelAnimation();
        delete dotMove_;
        dotMove_ = nullptr;
        if (curve.length() <= 0 || (was != PlainStatus::quiet && to == 1)) {
            dotShown_ = to;
        } else {
            dotMove_ = new QVariantAnimation(this);
            dotMove_->setStartValue(to == 1 ? 0.0 : 1.0);
            dotMove_->setEndValue(to);
            dotMove_->setDuration(curve.lengthMs());
            dotMove_->setEasingCurve(curve.easing());
            connect(dotMove_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                dotShown_ = v.toDouble();
                update();
            });
            dotShown_ = to == 1 ? 0.0 : 1.0;
            dotMove_->start();
        }
    }
    refreshLive();
    update();
}

void PlainAgentMark::paint(QPainter& p, const QRectF& square, const LiveSession& session, double dotScale,
                           const QString& dotOverride) {
    const PlainStatus status = plainStatus(session.activity, session.waitingFor);
    const double s = side(square.width());
    const double radius = 0.3 * s;
    const ThemeName name = ThemeController::scheme();
    const QRectF tile(square.center().x() - s / 2, square.center().y() - s / 2, s, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * (status == PlainStatus::quiet ? 0.5 : 1));
    p.fillPath(rounded(tile, radius), TokenStyle::resolved(QStringLiteral("wash-1"), name));
    const double m = 0.5 * s;
    BrandMarks::paint(p, QRectF(tile.center().x() - m / 2, tile.center().y() - m / 2, m, m),
                      SessionLook::brand(session), TokenStyle{QStringLiteral("ink")}, name);
    p.restore();
    const QString token = dotOverride.isEmpty() ? dotToken(status) : dotOverride;
    if (token.isEmpty() || dotScale <= 0) return;
    // The dot sits on the tile's top-trailing corner, moved out by a tenth of the side.
    const double d = 0.2 * s;
    const QPointF c(tile.right() + 0.1 * s, tile.top() - 0.1 * s);
    const double scale = 0.4 + 0.6 * dotScale;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * dotScale);
    p.setPen(Qt::NoPen);
    const double outer = (d / 2 + 2.5) * scale;
    p.setBrush(TokenStyle::resolved(QStringLiteral("surface"), name));
    p.drawEllipse(c, outer, outer);
    p.setBrush(TokenStyle::resolved(token, name));
    p.drawEllipse(c, d / 2 * scale, d / 2 * scale);
    p.restore();
}

void PlainAgentMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A dot on its way out keeps its last colour while it fades.
    paint(p, QRectF(0, 0, size_, size_), session_, dotShown_, dotToken(status_).isEmpty() ? leaving_ : QString());
}

// --- agent face ---

AgentFace::AgentFace(const LiveSession& session, double size, TileContext& ctx, QWidget* parent, double headroom)
    : QWidget(parent), session_(session), size_(size), headroom_(headroom), ctx_(ctx) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::shared(), &ThemeController::mascotChanged, this, &AgentFace::rebuild);
    rebuild();
}

QSize AgentFace::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_ + headroom_))); }

QString AgentFace::spriteSet(const LiveSession& s) {
    return QStringLiteral("sibling-%1-panel").arg(SessionColors::name(s.color));
}

void AgentFace::setSession(const LiveSession& session) {
    const bool newMood = moodState(session) != moodState(session_);
    session_ = session;
    // Only a face in sight swaps: the many cards scrolled out of the row change in place.
    if (newMood && AgentMotion::swapAway() != SwapLook{} && inSight(this)) {
        // A new mood is a new face: the old one fades out (blurring where the skin blurs its
        // swaps) as the new one fades in over it, along the panel animation.
        QPointer<QWidget> old(shown_);
        shown_ = make();
        if (old) {
            old->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (!AgentMotion::play(old, AgentMotion::swapAway(), false, [old] {
                    if (old) old->deleteLater();
                }))
                delete old;
        }
        AgentMotion::play(shown_, AgentMotion::swapAway(), true);
        return;
    }
    if (auto* mark = qobject_cast<PlainAgentMark*>(shown_)) mark->setSession(session);
    if (auto* face = qobject_cast<LiveFace*>(shown_)) face->show(spriteSet(session), moodState(session));
}

QWidget* AgentFace::make() {
    QWidget* face = nullptr;
    if (ThemeController::shared().mascot() == MascotMode::professional) {
        face = new PlainAgentMark(session_, size_, ctx_, this);
        face->move(0, height() - face->height());
    } else {
        face = new LiveFace(spriteSet(session_), moodState(session_), size_, ctx_, this, headroom_);
        face->setGeometry(rect());
    }
    face->show();
    return face;
}

void AgentFace::rebuild() {
    // Faces still fading out of an earlier swap go with the look they belonged to.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != shown_) delete child;
    delete shown_;
    shown_ = make();
}

// --- look picker ---

MascotSeg::MascotSeg(ShellRequests* shell, QWidget* parent) : QWidget(parent), shell_(shell) {
    QList<SegmentOption> options;
    for (MascotMode m : allMascotModes)
        options.append({rawValue(m), MascotLook::label(m)});
    pills_ = new SegmentedPills(options, rawValue(ThemeController::shared().mascot()), false,
                                [this](const QString& raw) { pick(raw); }, this);
    pills_->setAccessibleName(QStringLiteral("Look"));
    connect(&ThemeController::shared(), &ThemeController::mascotChanged, this,
            [this] { pills_->setSelection(rawValue(ThemeController::shared().mascot())); });
}

void MascotSeg::pick(const QString& raw) {
    const std::optional<MascotMode> mode = parseMascotMode(raw);
    if (mode && *mode != ThemeController::shared().mascot()) ThemeController::shared().chooseMascot(*mode);
    previewLookOnPill(shell_);
}

QSize MascotSeg::sizeHint() const { return pills_->sizeHint(); }
void MascotSeg::resizeEvent(QResizeEvent*) { pills_->setGeometry(rect()); }

} // namespace vetra
