#include "VetraNative/Panel/Tiles/TileKitRail.h"

#include "VetraCore/Panel/RailHooks.h"
#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace vetra {

namespace {

QScrollArea* railView() { return ScrollRegistry::shared().scrollView(ScrollRole::row(PanelScreen::workspace)); }
QScrollArea* stripView() { return ScrollRegistry::shared().scrollView(ScrollRole::tabStrip()); }

RailView::Box boxOf(const QScrollArea* view) {
    const auto m = PanelScrollView::metrics(view, ScrollRoute::Axis::x);
    return RailView::Box{m.pos, m.client, m.size};
}

std::optional<RailView::SideFade> fadeOf(const QScrollArea* view) {
    const auto m = PanelScrollView::metrics(view, ScrollRoute::Axis::x);
    return RailView::sideFade(m.pos, m.size, m.client);
}

// Halves away from zero, in steps of 1/200.
double quantised(double v) { return std::round(v * 200) / 200; }

} // namespace

std::unique_ptr<RailController> RailController::forApp(TileRegistry& registry, TileContext& ctx, RailHooks& hooks,
                                                       PanelWheelRouter& wheel) {
    auto rail = std::make_unique<RailController>(registry, ctx);
    RailController* r = rail.get();
    r->hooks_ = &hooks;
    hooks.revealChip = [r](const QString& id) { r->revealChip(id); };
    hooks.revealTile = [r](const QString& id) { r->revealTile(id); };
    hooks.send = [r](const QString& id) { r->send(id); };
    // The window's wheel router knows when the user last scrolled and hears reveals.
    QPointer<PanelWheelRouter> router(&wheel);
    r->setInReveal = [router](bool on) {
        if (router) router->setInReveal(on);
    };
    r->lastInputAt = [router] { return router ? router->lastInputAt() : 0.0; };
    r->requestWorkspace = [&hooks] {
        if (auto& ask = hooks.requestWorkspace) ask();
    };
    return rail;
}

RailController::~RailController() {
    if (!hooks_) return;
    auto& hooks = *hooks_;
    hooks.revealChip = nullptr;
    hooks.revealTile = nullptr;
    hooks.send = nullptr;
}

RailController::RailController(TileRegistry& registry, TileContext& ctx, QObject* parent)
    : QObject(parent), registry_(registry), ctx_(ctx) {
    hoverWork_.setSingleShot(true);
    hoverWork_.setInterval(hoverDelayMs);
    connect(&hoverWork_, &QTimer::timeout, this, [this] {
        if (!registry_.tile(hoverId_)) return;
        if (requestWorkspace) requestWorkspace();
        select(hoverId_);
        revealTile(hoverId_);
    });
    QPointer<RailController> self(this);
    ScrollRegistry::shared().onMove[ScrollRole::tabStrip()] = [self](QScrollArea* strip) {
        if (!self) return;
        self->stripMovedAt_ = currentMediaTime();
        self->hoverWork_.stop();
        self->paintStripFade(strip);
    };
    ScrollRegistry::shared().onMove[ScrollRole::row(PanelScreen::workspace)] = [self](QScrollArea* rail) {
        if (self) self->railMoved(rail);
    };
    LayerScroll::shared().onMove = [self] {
        if (self) self->paintRailFade();
    };
}

double RailController::tileGap() const { return spec(Theme::skin()).spacing.tileGap; }

std::optional<double> RailController::cardLeft(const QString& id) const {
    double left = leadPadding;
    for (const Tile* t : registry_.tiles()) {
        if (t->spec().id == id) return left;
        left += t->spec().width + tileGap();
    }
    return std::nullopt;
}

void RailController::select(const QString& id) {
    if (ctx_.activeTab() == id) return;
    ctx_.setActiveTab(id);
    if (Tile* t = registry_.tile(id)) t->selected(ctx_);
}

void RailController::opened() {
    if (QScrollArea* strip = stripView()) paintStripFade(strip);
    paintRailFade();
    revealChip(ctx_.activeTab());
    clearTile(ctx_.activeTab());
}

void RailController::shown() {
    // Nobody has seen the strip or the rail at their first width: what waited for it takes
    // its place at once, without a glide.
    if (pendingChip_) {
        QScrollArea* strip = stripView();
        if (!strip || !strip->isVisible()) return;
        const QString id = *std::exchange(pendingChip_, std::nullopt);
        if (const auto to = chipTarget(strip, id)) PanelScrollView::set(strip, ScrollRoute::Axis::x, *to);
    }
    if (pendingTile_) {
        QScrollArea* rail = railView();
        if (!rail || !rail->isVisible()) return;
        const QString id = *std::exchange(pendingTile_, std::nullopt);
        if (const auto to = tileClearTarget(rail, id)) PanelScrollView::set(rail, ScrollRoute::Axis::x, *to);
    }
}

std::optional<double> RailController::chipTarget(QScrollArea* strip, const QString& id) const {
    const auto frame = chipFrames.constFind(id);
    if (frame == chipFrames.cend()) return std::nullopt;
    return RailView::chipRevealLeft(boxOf(strip), RailView::Item{frame->left(), frame->width()}, chipFade);
}

std::optional<double> RailController::tileClearTarget(QScrollArea* rail, const QString& id) const {
    const auto left = cardLeft(id);
    const Tile* tile = registry_.tile(id);
    if (!left || !tile) return std::nullopt;
    return RailView::chipRevealLeft(boxOf(rail), RailView::Item{*left, tile->spec().width}, railFadeWidth);
}

void RailController::clearTile(const QString& id) {
    QScrollArea* rail = railView();
    if (!rail) return;
    if (!rail->isVisible()) {
        pendingTile_ = id;
        return;
    }
    pendingTile_.reset();
    const auto to = tileClearTarget(rail, id);
    if (!to) return;
    glideRail(rail, *to);
}

void RailController::pressed(std::optional<double> x) {
    QScrollArea* rail = railView();
    if (!rail) return;
    press_ = RailView::Press{currentMediaTime() * 1000, double(rail->horizontalScrollBar()->value())};
    if (!x) return;
    double left = leadPadding;
    for (const Tile* t : registry_.tiles()) {
        const double width = t->spec().width;
        if (left <= *x && *x <= left + width) {
            const QString id = t->spec().id;
            if (id == QLatin1String("vetra") || id == ctx_.activeTab()) return;
            if (registry_.tile(id)) {
                select(id);
                revealChip(id);
            }
            return;
        }
        left += width + tileGap();
    }
}

void RailController::send(const QString& id) {
    if (!registry_.tile(id)) return;
    if (requestWorkspace) requestWorkspace();
    select(id);
    revealChip(id);
    revealTile(id);
    glow_ = Glow{id, glow_.n + 1};
    emit glowChanged();
}

void RailController::reach(const QString& id) {
    if (!registry_.tile(id)) return;
    select(id);
    revealChip(id);
    revealTile(id);
}

void RailController::revealChip(const QString& id) { showChip(id, true); }

void RailController::placeChip(const QString& id) { showChip(id, false); }

void RailController::showChip(const QString& id, bool glide) {
    QScrollArea* strip = stripView();
    if (!strip) return;
    // A strip not shown yet still has the toolkit's first small size, and a reveal measured
    // against it would push the chip under the far fade once the strip is as wide as the
    // panel: the reveal waits until the strip shows.
    if (!strip->isVisible()) {
        if (chipFrames.contains(id)) pendingChip_ = id;
        return;
    }
    pendingChip_.reset();
    const auto to = chipTarget(strip, id);
    if (!to) return;
    if (glide) PanelScrollView::glide(strip, *to, {});
    else PanelScrollView::set(strip, ScrollRoute::Axis::x, *to);
}

void RailController::glideRail(QScrollArea* rail, double to) {
    // While a reveal glides, the rail counts its moves as the user's own, so a press does not
    // undo them; the last reveal to land ends that.
    ++reveals_;
    inReveal_ = true;
    if (setInReveal) setInReveal(true);
    QPointer<RailController> self(this);
    PanelScrollView::glide(rail, to, [self] {
        if (!self) return;
        if (--self->reveals_ == 0) {
            self->inReveal_ = false;
            if (self->setInReveal) self->setInReveal(false);
        }
    });
}

void RailController::revealTile(const QString& id) {
    QScrollArea* rail = railView();
    if (!rail) return;
    const auto left = cardLeft(id);
    Tile* tile = registry_.tile(id);
    if (!left || !tile) return;
    // A rail not shown yet has no width to reveal against, so the reveal waits for it as a
    // clear does; and it is the latest ask, so a clear still waiting for an earlier card (the
    // one the panel opened on) must not take the rail back there once it shows.
    if (!rail->isVisible()) {
        pendingTile_ = id;
        return;
    }
    pendingTile_.reset();
    const auto to = RailView::revealLead(boxOf(rail), RailView::Item{*left, tile->spec().width}, revealGutter);
    if (!to) return;
    glideRail(rail, *to);
}

void RailController::hover(const QString& id, bool on) {
    hoverWork_.stop();
    if (!on) return;
    if (currentMediaTime() - stripMovedAt_ < stripQuietS) return;
    hoverId_ = id;
    hoverWork_.start();
}

void RailController::paintRailFade() {
    QScrollArea* rail = railView();
    if (!rail) return;
    const auto fade = fadeOf(rail);
    if (fade != railFade_) {
        railFade_ = fade;
        emit railFadeChanged();
    }
    if (spec(Theme::skin()).controls == SkinSpec::Controls::gel) {
        const auto m = PanelScrollView::metrics(rail, ScrollRoute::Axis::x);
        setThumb(m.pos, m.size, m.client);
    }
}

void RailController::paintStripFade(QScrollArea* strip) {
    const auto fade = fadeOf(strip);
    if (fade == stripFade_) return;
    stripFade_ = fade;
    emit stripFadeChanged();
}

void RailController::railMoved(QScrollArea* rail) {
    paintRailFade();
    const double now = currentMediaTime() * 1000;
    const double last = inReveal_ ? std::numeric_limits<double>::infinity()
                                  : (lastInputAt ? lastInputAt() : -std::numeric_limits<double>::infinity());
    const auto back = RailView::pressRevert(press_, last, now, rail->horizontalScrollBar()->value(), revertWindowMs);
    if (back) PanelScrollView::set(rail, ScrollRoute::Axis::x, *back);
}

void RailController::setThumb(double pos, double size, double client) {
    double start = 0;
    if (size > client) start = std::clamp(pos / (size - client), 0.0, 1.0);
    double length = 1;
    if (size > 0) length = std::clamp(client / size, 0.0, 1.0);
    const Thumb thumb{quantised(start), quantised(length)};
    if (aquaScroll_ == thumb) return;
    aquaScroll_ = thumb;
    emit aquaScrollChanged();
}

} // namespace vetra
