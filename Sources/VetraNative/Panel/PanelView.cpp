#include "VetraNative/Panel/PanelView.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/PanelToast.h"
#include "VetraNative/Panel/ScreenHost.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace vetra {

QWidget* buildWorkspaceScreen(TileRegistry& registry, TileContext& ctx, RailController* rail) {
    if (rail) return new WorkspaceScreen(registry, ctx, *rail);
    // A panel without the app's rail (tests, previews) gets a rail controller of its own.
    auto* own = new RailController(registry, ctx);
    auto* screen = new WorkspaceScreen(registry, ctx, *own);
    own->setParent(screen);
    return screen;
}

PanelView::PanelView(PanelModel& model, SessionStore* store, TileContext& ctx, TileRegistry& registry,
                     BarHooks& hooks, QWidget* parent, Build when, ApprovalService* approvals, RailController* rail,
                     AgentsUsageCardMaker usageCard, BotsHub* bots, NotchHideStore* hides)
    : QWidget(parent), model_(model), store_(store), approvals_(approvals), rail_(rail),
      usageCard_(std::move(usageCard)), bots_(bots), hides_(hides), ctx_(ctx), registry_(registry), hooks_(hooks) {
    connect(&ctx_, &TileContext::screenChanged, this, &PanelView::applyScreens);
    connect(&ctx_, &TileContext::panelOpenChanged, this, [this] {
        // An open panel always has its views, however it was opened.
        if (ctx_.panelOpen()) ensureBuilt();
        applyScreens();
    });
    connect(&ctx_, &TileContext::toastTextChanged, this, [this] {
        if (toast_) toast_->setText(ctx_.toastText());
    });
    connect(&model_, &PanelModel::geometryChanged, this, &PanelView::applyGeometry);
    connect(&model_, &PanelModel::pinnedChanged, this, [this](bool pinned) {
        if (bar_) bar_->setPinned(pinned);
    });
    // A new look rebuilds the whole tree, screens included; views still waiting are built
    // in the new look when their time comes.
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, [this] {
        if (built()) build();
    });
    // Light and dark: every view reads the scheme when it paints.
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] {
        for (auto* w : findChildren<QWidget*>())
            w->update();
        update();
    });
    if (when == Build::now) build();
}

PanelView::~PanelView() {
    for (const QPointer<QWidget>& tree : oldTrees_) delete tree.data();
}

QWidget* PanelView::keysHome() const {
    if (!tree_) return nullptr;
    const PanelScreen shown = ctx_.screen().screen;
    if (shown == PanelScreen::workspace)
        for (WorkspaceScreen* w : tree_->findChildren<WorkspaceScreen*>())
            if (QWidget* home = w->keysHome()) return home;
    ScreenHost* host = hosts_[size_t(shown)];
    return host ? static_cast<QWidget*>(host) : tree_;
}

void PanelView::ensureBuilt() {
    if (!built()) build();
}

void PanelView::build() {
    // A new look builds a new rail, which would start at its first card: it starts where the
    // old one stood instead, on the card the user had in view.
    std::optional<int> railAt;
    if (tree_)
        if (auto* workspace = tree_->findChild<WorkspaceScreen*>()) railAt = workspace->rail()->horizontalScrollBar()->value();
    if (tree_) {
        // The old tree may be inside the call that changed the look: it goes once that returns.
        tree_->hide();
        tree_->setParent(nullptr);
        tree_->deleteLater();
        oldTrees_.append(tree_);
    }
    tree_ = new QWidget(this);
    PanelModel* m = &model_;
    ControlBar::Actions actions;
    actions.onScreen = [m](PanelScreen s) { m->request(PanelEntry::toggle, s); };
    actions.onSetup = [m] {
        if (auto& send = m->rail().send) send(QStringLiteral("settings"));
    };
    actions.onClose = [m] {
        m->setPinned(false);
        m->askCollapse();
    };
    actions.onPin = [m] { m->togglePin(); };
    actions.onTuck = [m] { m->askCollapse(); };
    bar_ = new ControlBar(hooks_, ctx_, std::move(actions), tree_);

    stack_ = new QWidget(tree_);
    hosts_[size_t(PanelScreen::workspace)] = new ScreenHost(buildWorkspaceScreen(registry_, ctx_, rail_), stack_);
    hosts_[size_t(PanelScreen::agents)] =
        new ScreenHost(buildAgentsScreen(model_, store_, approvals_, ctx_, usageCard_, hides_), stack_);
    hosts_[size_t(PanelScreen::bots)] = new ScreenHost(buildBotsScreen(bots_, ctx_), stack_);
    for (auto* h : hosts_)
        h->raise(); // later screens above earlier ones

    toast_ = new PanelToast(tree_);
    toast_->setText(ctx_.toastText(), false);

    bar_->setPinned(model_.pinned());
    applyGeometry();
    applyScreens();
    tree_->show();
    if (railAt)
        if (auto* workspace = tree_->findChild<WorkspaceScreen*>()) {
            QPointer<QScrollArea> rail(workspace->rail());
            QPointer<WorkspaceScreen> screen(workspace);
            const int at = *railAt;
            rail->horizontalScrollBar()->setValue(at);
            // The rail's content takes its width once the new tree has been laid out; the new
            // strip, which would start at its first chip, then shows the active one whole.
            TileContext* ctx = &ctx_;
            QMetaObject::invokeMethod(
                rail, [rail, at, screen, ctx] {
                    if (rail) rail->horizontalScrollBar()->setValue(at);
                    if (screen) screen->railController().placeChip(ctx->activeTab());
                },
                Qt::QueuedConnection);
        }
    emit treeBuilt();
}

const MotionCurve& PanelView::selectionMotion(const TileContext& ctx) {
    return ctx.panelOpen() ? Motion::enter() : Motion::cut();
}

QSize PanelView::sizeHint() const { return QSize(int(model_.panelWidth()), 392); }

void PanelView::applyGeometry() {
    if (!built()) return;
    bar_->setGeometryInputs(model_.cutoutWidth(), model_.barHeight(), model_.panelWidth());
    resizeEvent(nullptr);
}

void PanelView::applyScreens() {
    if (!built()) return;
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
    if (!built()) return;
    tree_->setGeometry(rect());
    const int barH = int(ControlBar::barHeight(model_.barHeight()));
    bar_->setGeometry(0, 0, width(), barH);
    stack_->setGeometry(0, barH, width(), std::max(0, height() - barH));
    for (auto* h : hosts_)
        h->setGeometry(stack_->rect());
    toast_->setGeometry(rect());
    toast_->raise();
}

} // namespace vetra
