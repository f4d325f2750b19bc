#pragma once

#include "VetraCore/Notch/MascotMode.h"
#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// What the agents screen derives from a session to draw it: its brand mark, its pair of
// colour tokens, the app that hosts it, and whether it waits on the user.
namespace SessionLook {

struct Tone {
    QString ground, ink;
    bool operator==(const Tone&) const = default;
};

BrandMark::Kind brand(const LiveSession& session);
// The card's fill and accent tokens: by the session's colour word in the mascot look,
// "surface" and "ink-blue" for everyone in the professional look.
Tone tone(const LiveSession& session, MascotMode look);
// The host's app name when it has one; "Cursor" for a conversation inside the editor;
// else "its terminal".
QString hostName(const LiveSession& session);
// A Cursor session without a process: a conversation inside the Cursor editor.
bool opensInCursor(const LiveSession& session);
// Waiting for anything but a reply (a wait without a reason counts).
bool needsYou(const LiveSession& session);

// The words and colours of the state chip. `tileInk` stands for the surrounding tile's ink.
struct Chip {
    QString text;
    QString fill, ink;
    bool operator==(const Chip&) const = default;
};
inline const QString tileInk = QStringLiteral("@tile");
Chip chip(const LiveSession& session);

// The text of a tool step or tool line with the tool's name and one space taken off its
// front, when it starts so.
QString withoutToolName(const QString& text, const std::optional<QString>& tool);

} // namespace SessionLook

// The symbol name for an agent tool's name, compared whole and without case.
namespace ToolGlyph {
QString name(const std::optional<QString>& tool);
}

// The rules of the agents screen's layouts.
namespace AgentsLayout {
// Width of every card of the overview's row, for an area `width` wide, n ≥ 1 sessions and
// the usage card shown or not.
double cardWidth(double width, int sessions, bool usageShown);

// The order of the cards in the row after the store hands over `sessions` (in its order)
// while the row shows `shown`. Sessions that keep their activity's rank keep their order
// among themselves, however recent their latest activity: with several agents at work each
// write would otherwise send the cards sliding past one another. A session that is new or
// changed rank takes the place the store gives it (the latest activity first); the ranks
// come in the store's order, working first.
QList<LiveSession> rowOrder(const QList<LiveSession>& sessions, const QList<LiveSession>& shown);

// The steps the timeline draws, newest first: the last 16 of the tail, the agent's latest
// words standing in for the newest text step (or put in front when there is none).
QList<LiveTailItem> timeline(const LiveSession& session);

// What the ask block of the detail page shows.
enum class Ask { none, questions, plan, approval };
Ask ask(const LiveSession& session);
// Claude Code and Codex requests can be answered from the panel; other agents' cannot.
bool answersHere(AgentKind agent);

// "Changed 1 file" / "Changed 6 files", and the first four names with " +2" after.
QString changedHeading(int count);
QString changedNames(const QStringList& names);
// A long text folds to `limit` lines behind "Show more".
bool proseIsLong(const QString& text, int limit);
} // namespace AgentsLayout

} // namespace vetra
