#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Panel/Agents/AgentsUsageCard.h"

#include <functional>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QScrollArea>
#include <QWidget>

namespace vetra {

class AgentCard;
class AgentDetail;
class ApprovalService;
class PanelModel;
class SessionStore;
class NotchHideStore;
class TileContext;

// The empty overview: the idle mascot, "No agents running" and a chip per agent kind.
class AgentsEmpty : public QWidget {
    Q_OBJECT
public:
    AgentsEmpty(TileContext& ctx, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The row of session cards, the usage card of the coding agents first when `usageCard`
// makes one. Every card has the same width; the row scrolls sideways when it is wider than
// the screen.
class AgentsOverview : public QScrollArea {
    Q_OBJECT
public:
    // The cards tell and undo the sessions hidden from the pill in `hides` (none: nothing
    // is hidden), which outlives the overview.
    AgentsOverview(PanelModel& model, TileContext& ctx, std::function<double()> now,
                   const AgentsUsageCardMaker& usageCard = {}, QWidget* parent = nullptr,
                   NotchHideStore* hides = nullptr);
    void setSessions(const QList<LiveSession>& sessions);
    QList<AgentCard*> cards() const;
    // Cards of sessions that left, still fading out where they stood.
    QList<AgentCard*> leavingCards() const;
    AgentsEmpty* empty() const { return empty_; }
    QWidget* usageCard() const { return usage_ ? usage_->widget() : nullptr; }
    bool usageShown() const;
    double cardWidth() const;
    // Opens a session's detail as its card does.
    void open(const QString& id);

protected:
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutRow(bool slide = false, const QSet<AgentCard*>& fresh = {});
    // Cards and the empty state come and go with the card transition only in the open
    // panel, on view; otherwise they change at once.
    bool animates() const;
    void placeUsage(double x, double y, double height);

    PanelModel& model_;
    TileContext& ctx_;
    std::function<double()> now_;
    NotchHideStore* hides_;
    QWidget* row_;
    AgentsEmpty* empty_;
    AgentsUsageCard* usage_ = nullptr;
    QList<LiveSession> sessions_;
    QList<QPointer<AgentCard>> cards_;
    QList<QPointer<AgentCard>> leaving_;
    bool emptyLeaving_ = false;
};

// The panel's agents screen: the detail of the selected session while it is on screen,
// else the overview. Fed by the session store's on-screen list; answers go to the
// approval service. The overview's usage card comes from `usageCard`: none without it.
class AgentsScreen : public QWidget {
    Q_OBJECT
public:
    AgentsScreen(PanelModel& model, SessionStore* store, ApprovalService* approvals, TileContext& ctx,
                 std::function<double()> now = {}, QWidget* parent = nullptr,
                 const AgentsUsageCardMaker& usageCard = {}, NotchHideStore* hides = nullptr);
    // The list shown (the store's on-screen list when there is a store).
    void setSessions(const QList<LiveSession>& sessions);
    AgentsOverview* overview() const { return overview_; }
    AgentDetail* detail() const { return detail_; }
    // Where the screen's answers go; none without an approval listener.
    ApprovalService* approvals() const { return approvals_; }
    // The sessions hidden from the pill that its cards tell and undo; none without a store.
    NotchHideStore* hides() const { return hides_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press under way on the session's page: the page is not made anew nor dropped under
    // it (the widget under a press that goes takes the pointer's leaving with it, and the
    // pill would never hear the pointer leave); the new list shows once the press ends.
    bool pressedOnPage() const;
    void apply();
    // The list shown from the store's: the asks the app holds laid over it, and on view the
    // row's order and colours.
    void arrange();
    void swapIn(QWidget* view);

    PanelModel& model_;
    QPointer<SessionStore> store_;
    ApprovalService* approvals_;
    NotchHideStore* hides_;
    TileContext& ctx_;
    std::function<double()> now_;
    QList<LiveSession> listed_;   // as the store lists them
    QList<LiveSession> sessions_; // as shown: with the asks the app holds laid over them, in the row's order
    AgentsOverview* overview_;
    AgentDetail* detail_ = nullptr;
    bool waitingForRelease_ = false;
};

} // namespace vetra
