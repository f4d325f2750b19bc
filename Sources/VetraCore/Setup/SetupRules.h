#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupRows.h"

// How each setup row stands, what it is called, and the counts and focus the setup screens
// read. Pure functions: no state, no clock, no files; recomputed on every call.
namespace vetra::Setup {

// The one sentence of each screen that names a computer without a microphone: Pindle cannot
// hear, and takes typed requests instead.
inline const QString noMicrophone =
    QStringLiteral("There is no microphone on this computer, so Pindle cannot hear you. Type to it instead.");
inline const QString nothingToHear =
    QStringLiteral("Nothing to hear with: there is no microphone on this computer. Type your requests instead.");

RowStatus rowStatus(RowId row, const State& state);
// One calendar-style permission, named as the user reads it ("Calendar", "Reminders").
RowStatus permissionStatus(const QString& name, const PermissionFact& fact);
RowStatus alexaStatus(const State& state);
// A desktop source of the day (the calendar store's calendars or its tasks) as one fact: the
// setup row, the welcome's permission and the capability report all read the day's own
// answer through these, so none of them can say otherwise. Nothing read yet is unknown.
PermissionFact desktopSourceFact(const std::optional<DaySourceStatus>& source);
// The welcome's grant of that fact; nothing while it is unknown.
std::optional<PermissionGrant> grantOf(const PermissionFact& fact);
QString rowName(RowId row, const State& state);
bool isWorking(const RowStatus& status);
std::optional<GroupId> groupOf(const QString& rowText);
Count groupCount(const GroupDef& group, const State& state);
Count overallCount(const State& state);
// The home folder written as "~", only at a folder boundary: "/home/al/x" stays whole for
// the home "/home/a".
QString shortPath(const QString& path, const QString& home);
Focus parseFocus(const std::optional<QString>& text);

// The sentence of a check whose source never answered within its time-out.
inline const QString notAvailableYet = QStringLiteral("Not available yet.");
// The desktop's calendar service is there and allowed, and nothing has read it yet.
inline const QString notReadYet =
    QStringLiteral("Reminders and Calendar are allowed, not read yet: Test reads them.");

} // namespace vetra::Setup
