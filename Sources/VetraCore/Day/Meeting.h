#pragma once

#include "VetraCore/Day/DayTypes.h"

#include <QList>
#include <optional>
#include <QString>
#include <utility>

namespace vetra {

// Video-meeting links in the free text of calendar events, and the words of their join buttons.
namespace Meeting {

struct Link {
    QString url;
    MeetingKind kind = MeetingKind::other;
    bool operator==(const Link&) const = default;
};

// The first text (in argument order, absent and empty ones skipped) that holds a link decides;
// within it the providers are tried in a fixed order, and the first provider found anywhere wins.
// "&amp;" reads as "&"; trailing full stops, commas and semicolons are cut.
std::optional<Link> findLink(const QList<std::optional<QString>>& texts);
// The provider of a text already known to be a meeting link; `other` when none matches.
MeetingKind kindOf(const QString& url);
// "Join Meet", "Join Zoom", "Join Teams", "Join Webex", else "Join".
QString joinLabel(std::optional<MeetingKind> kind);

} // namespace Meeting

} // namespace vetra
