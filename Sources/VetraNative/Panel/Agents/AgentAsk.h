#pragma once

#include "VetraCore/AgentsScreen/SessionLook.h"

#include <optional>
#include <string>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QTimer;
class QVBoxLayout;

namespace vetra {

class AnswerGuard;
class ApprovalService;
class HoldToConfirm;
class MonoChip;
class PanelModel;
class Paragraph;
class PindleButton;
class Prose;
class TileContext;

// The block at the top of a session's detail page showing what the agent waits for: its
// questions, a plan, or a permission to run a tool. Claude Code and Codex requests are
// answered here by Deny or a hold to approve; every other answer is given in the agent's
// terminal, which the block opens. Absent when the agent waits for none of these.
//
// Deny and the hold answer through the one guard of every answer control (`AnswerGuard`):
// they wait, faded, for half a second after they appear, after the block or the page moves,
// and after another request or another text comes to stand under them.
//
// A plan is approved only once all of it has been on the screen: the hold stands off, a line
// beside it saying why, until the plan has been opened whole and its last line shown.
//
// The answers go to one request: the session's first queued request at the time the block
// shows it, by its number. Should that request be answered or withdrawn elsewhere, the
// controls say so and send nothing; a newer request of the session gets fresh controls,
// so a hold begun on the old one can never approve it.
class AgentAsk : public QWidget {
    Q_OBJECT
public:
    AgentAsk(const LiveSession& session, PanelModel& model, ApprovalService* approvals, TileContext& ctx,
             QWidget* parent = nullptr);
    void setSession(const LiveSession& session);

    AgentsLayout::Ask kind() const { return kind_; }
    // The request the answers go to, when one is queued for the session.
    std::optional<int> requestId() const { return requestId_; }
    // The request the block showed has been answered or withdrawn elsewhere.
    bool gone() const { return gone_; }
    HoldToConfirm* hold() const { return hold_; }
    // Deny and the hold take a press now.
    bool answerReady() const;
    AnswerGuard* guard() const { return guard_; }
    PindleButton* deny() const { return deny_; }
    // The request's text as the block shows it (none outside an approval).
    MonoChip* call() const { return call_; }
    // The plan as the block shows it (none outside a plan), and whether all of it has been on
    // the screen: the hold approves a plan only then.
    Prose* plan() const { return prose_; }
    bool planRead() const { return planRead_; }
    static QString unreadWords();
    QString title() const;

    static QString goneTitle();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The text of the session's first queued approval, as its agent sent it.
    std::optional<std::string> askedText() const;
    void rebuild();
    void bind();
    void decide(bool allow);
    // Looks whether the whole plan stands on the screen now; once it has, the hold takes answers.
    void lookAtPlan();
    void goToTerminal();
    QString host() const;

    LiveSession session_;
    PanelModel& model_;
    QPointer<ApprovalService> approvals_;
    TileContext& ctx_;
    AgentsLayout::Ask kind_ = AgentsLayout::Ask::none;
    std::optional<int> requestId_;
    bool gone_ = false;
    bool answered_ = false; // the shown request was answered from this block
    bool deciding_ = false;
    QVBoxLayout* box_;
    QWidget* content_ = nullptr;
    QPointer<QWidget> leaving_; // the old content, shown dead while the block fades out
    bool fadingOut_ = false;
    HoldToConfirm* hold_ = nullptr;
    PindleButton* deny_ = nullptr;
    AnswerGuard* guard_ = nullptr;
    MonoChip* call_ = nullptr;
    Prose* prose_ = nullptr;
    Paragraph* unread_ = nullptr;
    bool planRead_ = false;
    QRegion seenRows_; // the plan's rows shown on the screen so far, open whole

    QTimer* planLook_;
    QString shownKey_;
};

} // namespace vetra
