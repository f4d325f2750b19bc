#pragma once

#include "VetraCore/Panel/PanelScreen.h"
#include "VetraNative/Panel/Agents/AgentsUsageCard.h"

#include <array>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace vetra {

class BarHooks;
class BotsHub;
class ControlBar;
class NotchHideStore;
class PanelModel;
class PanelToast;
class RailController;
class ScreenHost;
class ApprovalService;
class SessionStore;
class TileContext;
class TileRegistry;
struct MotionCurve;

// The root of the open panel: the control bar across the top and, under it, the
// workspace, agents and bots screens stacked, exactly one of them live. All three stay
// built while the panel exists; switching only slides and fades their hosts. The toast
// floats over the bottom edge. The panel's ground and rim are the island's.
//
// Built `later`, the views (bar, screens, tiles) wait for `ensureBuilt`: the app shows the
// pill first and builds them once its start has settled, or when the panel is first wanted.
// Until then the accessors below give null.
class PanelView : public QWidget {
    Q_OBJECT
public:
    enum class Build { now, later };
    // `approvals` (may be null: no requests on the agents screen) and `rail` (may be null:
    // the workspace gets a rail controller of its own) outlive the view. `usageCard` makes
    // the agents screen's usage card each time the screens are built (empty: none). The bots
    // screen shows `bots` (none: an empty screen), and the agent cards tell and undo the
    // sessions hidden from the pill in `hides` (none: no session is hidden); both outlive
    // the view.
    PanelView(PanelModel& model, SessionStore* store, TileContext& ctx, TileRegistry& registry, BarHooks& hooks,
              QWidget* parent = nullptr, Build when = Build::now, ApprovalService* approvals = nullptr,
              RailController* rail = nullptr, AgentsUsageCardMaker usageCard = {}, BotsHub* bots = nullptr,
              NotchHideStore* hides = nullptr);

    // Builds the views if they are still waiting; does nothing afterwards.
    void ensureBuilt();
    bool built() const { return tree_ != nullptr; }

    ~PanelView() override;

    ControlBar* bar() const { return bar_; }
    // Everything the panel shows; thrown away and built anew when the look (style, skin,
    // glass) changes, so every view starts from the new skin.
    QWidget* tree() const { return tree_; }
    // How a change of the selected session moves: the panel's entrance curve while the
    // panel is open, no movement while it is closed.
    static const MotionCurve& selectionMotion(const TileContext& ctx);
    ScreenHost* host(PanelScreen screen) const { return hosts_[size_t(screen)]; }
    PanelToast* toast() const { return toast_; }
    // Where the keys go when the panel is opened by its key: the active tab's card on the
    // workspace, else the screen shown; null before the views are built.
    QWidget* keysHome() const;

    QSize sizeHint() const override;

signals:
    // The views were built (the first time and after every change of look).
    void treeBuilt();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void build();
    void applyScreens();
    void applyGeometry();

    PanelModel& model_;
    SessionStore* store_;
    ApprovalService* approvals_;
    RailController* rail_;
    AgentsUsageCardMaker usageCard_;
    BotsHub* bots_;
    NotchHideStore* hides_;
    TileContext& ctx_;
    TileRegistry& registry_;
    BarHooks& hooks_;
    QWidget* tree_ = nullptr;
    // The trees a new look replaced, until the loop deletes them; a view that goes first
    // takes them with it, so none outlives the tiles its views read.
    QList<QPointer<QWidget>> oldTrees_;
    ControlBar* bar_ = nullptr;
    QWidget* stack_ = nullptr;
    std::array<ScreenHost*, 3> hosts_{};
    PanelToast* toast_ = nullptr;
};

// The screens' own views, each built with its feature: the workspace in Panel/Tiles, the
// agents screen in Panel/Agents, the bots screen in Bots/Views.
QWidget* buildWorkspaceScreen(TileRegistry& registry, TileContext& ctx, RailController* rail);
QWidget* buildAgentsScreen(PanelModel& model, SessionStore* store, ApprovalService* approvals, TileContext& ctx,
                           const AgentsUsageCardMaker& usageCard, NotchHideStore* hides);
QWidget* buildBotsScreen(BotsHub* hub, TileContext& ctx);

} // namespace vetra
