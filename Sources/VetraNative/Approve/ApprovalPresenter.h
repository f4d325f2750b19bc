#pragma once

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Panel/PeekAsk.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

class QImage;

namespace vetra {

// How an approval request looks to the user: the ask card on the pill and the block on the
// session's page in the panel. The approval service holds the requests and takes the
// answers; everything the user reads about a request (titles, buttons, colour, toasts) is
// said here, once. Both faces answer through the service's one call with the request's
// number, so an answer given on one is seen by the other.
namespace ApprovalPresenter {

// The pink of an agent that needs the user, on the card and in the block.
QString color();
// The theme ink the panel's block is drawn in, the same pink.
QString blockInk();

// Where a card's choices lead; each runs on the main thread and may be empty.
struct Answers {
    std::function<void(bool allow)> decide; // Approve or Deny
    std::function<void()> terminal;         // a click on the card: answer in the terminal
    std::function<void()> dropped;          // the card went without a choice
    std::function<void()> read;             // the session's page in the panel, where it is read whole
};

// What a request asks of the user: leave to run a tool, the approval of a plan, or answers to
// its questions. A plan is approved only where it is read (the session's page, with a hold),
// and questions are answered in the agent's terminal: neither card approves on a click.
enum class Asks { run, plan, questions };
Asks asks(const ApproveWire::Request& request);

// The card asking to allow `request`, named `cardId`, shown for `ms`: Approve and Deny for a
// tool; for a plan, its heading with Deny and "Read plan" (its page); for questions, the first
// with "Options" (its page) and "Answer in" the terminal. Every text the agent
// supplied is shown as it really is, in the order a shell reads it, and kept apart from our
// own words: a hidden direction mark, or the bidirectional algorithm itself, could
// otherwise show the user something else than what runs. The agent's tool and folder in a
// title are shortened and, unless they are plain names, quoted. A click on it leads to
// `terminal`, the app the agent runs in ("its terminal" when that is not known). The title
// names `folder`, the folder of the session the request belongs to, which the agent may have
// left for one inside it; without one, the request's own folder.
PeekAsk card(const ApproveWire::Request& request, const QString& cardId, double ms, const Answers& answers,
             std::shared_ptr<const QImage> image, const QString& terminal = {}, const QString& folder = {});
// The card of an agent that waits in its terminal for an answer only the terminal takes;
// `terminalName` is the app it runs in and `folder` its session's, as for `card`.
PeekAsk waitCard(const ApproveWire::Request& request, const std::function<void()>& terminal,
                 std::shared_ptr<const QImage> image, const QString& terminalName = {}, const QString& folder = {});
// What a toast says when the pill takes no card: for a wait, and for a request while the
// panel is open. Both name the app the agent runs in (`terminal`, "its terminal" when that
// is not known), as the card does, and the wait its session's folder (`folder`).
QString waitToast(const ApproveWire::Request& request, const QString& terminal = {}, const QString& folder = {});
QString busyToast(const ApproveWire::Request& request, const QString& terminal = {});

// The block on a session's page: its title, its hold's words, the words of a request
// answered elsewhere, and the toast after an answer given there.
QString blockTitle(AgentsLayout::Ask kind, const std::optional<QString>& tool);
// The whole of what the block's request would run, revealed and held left to right: the
// queued approval's own text when there is one (`asked`, as the agent sent it, its middle
// cut when it was too long to carry), else the call the transcript shows.
QString blockCall(const std::optional<std::string>& asked, const std::optional<QString>& call);
QString holdTitle(AgentsLayout::Ask kind);
QString goneTitle();
QString answeredToast(bool allow);

} // namespace ApprovalPresenter

} // namespace vetra
