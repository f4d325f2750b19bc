#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vetra {

// Wording shared by presence notices, the pill, the summary board and the agents screen.
namespace PresenceWords {

// Length to which waiting texts are clipped.
inline constexpr int subMax = 120;

// The second line of a waiting notice.
QString waitNotice(const LiveSession& session);
// The text on one line, cut at a word with "…" when longer than `max` characters.
QString clip(const QString& text, int max);
// Names of the files the session's edit steps touched, newest first, each once.
QStringList changedFiles(const QList<LiveTailItem>& tail);
// The working sessions, which the pill shows, in the given order.
QList<LiveSession> pillSessions(const QList<LiveSession>& sessions);
// Thinking, running a tool, or waiting for anything but a reply.
bool isWorking(const LiveSession& session);

} // namespace PresenceWords

} // namespace vetra
