#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <QList>
#include <QString>

namespace vetra {

// Order, colours and "did anything visible change" for lists of sessions.
namespace Ranking {

// Working first, then waiting, idle, asleep, finished; latest activity first; stable.
void sort(QList<LiveSession>& sessions);
// The place of an activity in that order: 0 for working (thinking or a tool) to 4 for finished.
int rank(LiveActivity activity);
// Keeps colours distinct down the list while the palette lasts.
void assignColors(QList<LiveSession>& sessions);
// True when the two lists look the same to the user.
bool same(const QList<LiveSession>& a, const QList<LiveSession>& b);
// Changes whenever the end of the session's tail changes.
QString tailMark(const LiveSession& session);

} // namespace Ranking

} // namespace vetra
