#include "VetraNative/Panel/PanelView.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/PanelToast.h"
#include "VetraNative/Panel/ScreenHost.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/ThemeController.h"

namespace vetra {

QWidget* buildWorkspaceScreen(TileRegistry& registry, TileContext& ctx) {
    if (&registry == &TileRegistry::shared() && &ctx == &TileContext::shared())
        return new WorkspaceScreen(registry, ctx, RailController::shared());
    // A panel over other tiles (tests, previews) gets a rail controller of its own.
    auto* rail = new RailController(registry, ctx);
    auto* screen = new WorkspaceScreen(registry, ctx, *rail);
    rail->setParent(screen);
    return screen;
}
QWidget* buildBotsScreen() { return new QWidget; }

PanelView::PanelView(PanelModel& model, SessionStore* store, TileContext& ctx, TileRegistry& registry,
                     BarHooks& hooks, QWidget* parent)
    : QWidget(parent), model_(model), ctx_(ctx) {
    PanelModel* m = &model_;
    ControlBar::Actions actions;
    actions.onScreen = [m](PanelScreen s) { m->request(PanelEntry::toggle, s); };
    actions.onSetup = [] {
        if (auto& send = RailHooks::shared().send) send(QStringLiteral("settings"));
    };
    actions.onClose = [m] {
        m->setPinned(false);
        if (m->collapse) m->collapse();
    };
    actions.onPin = [m] { m->togglePin(); };
    actions.onTuck = [m] {
        if (m->collapse) m->collapse();
    };
    bar_ = new ControlBar(hooks, ctx_, std::move(actions), this);

    stack_ = new QWidget(this);
    hosts_[size_t(PanelScreen::workspace)] = new ScreenHost(buildWorkspaceScreen(registry, ctx_), stack_);
    hosts_[size_t(PanelScreen::agents)] = new ScreenHost(buildAgentsScreen(model_, store), stack_);
    hosts_[size_t(PanelScreen::bots)] = new ScreenHost(buildBotsScreen(), stack_);
    for (auto* h : hosts_)
        h->raise(); // later screens above earlier ones

    toast_ = new PanelToast(this);
    toast_->setText(ctx_.toastText());

    connect(&ctx_, &TileContext::screenChanged, this, &PanelView::applyScreens);
    connect(&ctx_, &TileContext::panelOpenChanged, this, &PanelView::applyScreens);
    connect(&ctx_, &TileContext::toastTextChanged, this, [this] { toast_->setText(ctx_.toastText()); });
    connect(&model_, &PanelModel::geometryChanged, this, &PanelView::applyGeometry);
    connect(&model_, &PanelModel::pinnedChanged, bar_, &ControlBar::setPinned);
    // Every view reads the skin and the scheme when it paints: a new style repaints all.
    auto repaint = [this] {
        for (auto* w : findChildren<QWidget*>())
            w->update();
        update();
    };
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, repaint);
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, repaint);

    bar_->setPinned(model_.pinned());
    applyGeometry();
    applyScreens();
}

QSize PanelView::sizeHint() const { return QSize(int(model_.panelWidth()), 392); }

void PanelView::applyGeometry() {
    bar_->setGeometryInputs(model_.cutoutWidth(), model_.barHeight(), model_.panelWidth());
    resizeEvent(nullptr);
}

void PanelView::applyScreens() {
    const PanelScreen current = ctx_.screen().screen;
    const auto& all = PanelScreens::allCases();
    const bool animated = ctx_.panelOpen() && spec(Theme::skin()).motion.animatesPanel;
    for (PanelScreen s : all) {
        const bool on = s == current;
        const double dx = on ? 0 : (all.indexOf(s) < all.indexOf(current) ? -ScreenHost::offset : ScreenHost::offset);
        host(s)->apply(on, dx, animated);
    }
}

void PanelView::resizeEvent(QResizeEvent*) {
    const int barH = int(ControlBar::barHeight(model_.barHeight()));
    bar_->setGeometry(0, 0, width(), barH);
    stack_->setGeometry(0, barH, width(), std::max(0, height() - barH));
    for (auto* h : hosts_)
        h->setGeometry(stack_->rect());
    toast_->setGeometry(rect());
    toast_->raise();
}

} // namespace vetra
