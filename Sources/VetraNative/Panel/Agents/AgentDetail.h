#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <functional>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace vetra {

class AgentAsk;
class AgentFace;
class AgentTimeline;
class ApprovalService;
class HiddenFromNotch;
class NotchHideStore;
class PanelModel;
class Paragraph;
class PindleButton;
class StateChip;
class Stat;
class TileContext;

// One session's page: a side column with the way back, who the agent is, its state,
// figures, changed files and the button to its terminal; beside it a scrolling column
// with the ask block above the timeline.
class AgentDetail : public QWidget {
    Q_OBJECT
public:
    AgentDetail(const LiveSession& session, PanelModel& model, ApprovalService* approvals, TileContext& ctx,
                std::function<double()> now, QWidget* parent = nullptr, NotchHideStore* hides = nullptr);
    void setSession(const LiveSession& session);
    const LiveSession& session() const { return session_; }

    PindleButton* backButton() const { return back_; }
    PindleButton* primaryButton() const { return primary_; }
    AgentAsk* ask() const { return ask_; }
    // The session's folder as the page draws it beside the face.
    QString shownFolder() const;
    AgentTimeline* timeline() const { return timeline_; }
    QList<Stat*> stats() const { return stats_; }
    QString changedHeading() const;
    QString changedNames() const;

    // The back button's label: where going back leads, else "All agents".
    static QString backLabel(const PanelModel& model);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void goBack();

    LiveSession session_;
    PanelModel& model_;
    TileContext& ctx_;
    std::function<double()> now_;
    PindleButton* back_;
    AgentFace* face_;
    StateChip* chip_;
    HiddenFromNotch* hidden_;
    QList<Stat*> stats_;
    QWidget* changed_;
    Paragraph* changedHeading_;
    Paragraph* changedNames_;
    QWidget* primaryBox_;
    PindleButton* primary_ = nullptr;
    QString primaryTitle_;
    AgentAsk* ask_;
    AgentTimeline* timeline_;
    QScrollArea* scroll_;
};

} // namespace vetra
