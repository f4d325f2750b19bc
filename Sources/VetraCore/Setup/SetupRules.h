#pragma once

#include "VetraCore/Setup/SetupRows.h"

// How each setup row stands, what it is called, and the counts and focus the setup screens
// read. Pure functions: no state, no clock, no files; recomputed on every call.
namespace vetra::Setup {

RowStatus rowStatus(RowId row, const State& state);
// One calendar-style permission, named as the user reads it ("Calendar", "Reminders").
RowStatus permissionStatus(const QString& name, const PermissionFact& fact);
RowStatus alexaStatus(const State& state);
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

} // namespace vetra::Setup
