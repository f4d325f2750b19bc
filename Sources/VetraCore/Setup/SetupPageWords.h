#pragma once

#include "VetraCore/Calls/CallShow.h"
#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"
#include "VetraCore/Usage/ClaudeUsage.h"
#include "VetraCore/Usage/CodexUsage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The sentences and small decisions of the preference pages, as pure functions of what the
// pages read, so that every wording and every rule can be checked without a window.
namespace vetra::SetupPageWords {

// A choice of a segmented control or a select: its value and its label.
struct Option {
    QString value;
    QString label;
    bool operator==(const Option&) const = default;
};

// ---- usage cards ----
QList<Option> planOptions(const std::optional<ClaudeUsage::Report>& latest);
QString exactNote(bool on, std::optional<double> at, const std::optional<QString>& problem, double now);
QString codexReadingNote(const std::optional<CodexUsage::Snapshot>& snapshot, bool installed, double now);
QString codexLiveNote(bool on, std::optional<double> at, const std::optional<QString>& problem, double now);

// ---- the notch page ----
struct NotchLook {
    bool mascot = true; // the mascot look, else the professional one
};
QString styleNote(NotchStyle style);
QString widthNote(PillWidth width);
QString agentsNote(bool mascot);
QString barsSitNote(const PillPlacement& placement, bool mascot);
// The sharing note ends with the meeting shortcut's glyphs, or words pointing at Shortcuts.
QString sharingNote(const QString& meetingAccelerator);
QString musicNote(bool mascot);
QString sourcesNote(bool mascot);

// ---- your day ----
// The note under the day's rows on the YouTube connection (`name`, its `detail`), by whether a
// sound server answered (none: not read yet): where none did, it says songs cannot play aloud.
QString youtubeNote(const QString& name, const QString& detail, std::optional<bool> soundServer);
QString callPillNote(CallPill pill);

// ---- the motion card ----
struct MotionRow {
    QString field; // the MotionSettings field name
    QString title;
    QString note;
    QString symbol;
    QList<Option> options;
};
// The nine rows in the card's order; "Opens after" only while the notch opens on hover.
QList<MotionRow> motionRows(const MotionSettings& motion);
// The bound value with one field set to a raw value (unknown values change nothing).
MotionSettings withMotion(MotionSettings motion, const QString& field, const QString& raw);

// ---- the time-check row ----
struct HoursSpan {
    QString start;
    QString end;
    bool operator==(const HoursSpan&) const = default;
};
// "09:00-22:00" → 09:00 and 22:00; a text without "-" gives itself twice; empty the defaults.
HoursSpan hoursOf(const QString& activeHours);
QStringList wholeHours();

// ---- the wellbeing page ----
QList<Option> minuteOptions(const QList<int>& minutes);
QString goalText(int goal);

// ---- the desktops card ----
struct DesktopRow {
    QString uuid;
    QString title;
    QString note;
    bool switchable = false; // a desktop, not a full-screen space
    bool on = false;
    bool locked = false; // the last chosen desktop of its display
    int index = -1;      // place among the display's desktops
};
struct DesktopDisplay {
    QString heading; // empty with a single display
    QList<DesktopRow> rows;
};
QList<DesktopDisplay> desktopRows(const DesktopChoice& choice, const QList<Desktops::Display>& displays,
                                  const std::optional<QString>& notchDisplay,
                                  const std::function<QString(const QString& display)>& name);
QString desktopsNote(DesktopChoice::Mode mode, bool overFullscreen);

// ---- the shortcut recorder ----
struct Press {
    enum class Kind { cancel, clear, swallow, refuse, save };
    Kind kind = Kind::swallow;
    QString text; // the refusal sentence or the accelerator to save
    bool operator==(const Press&) const = default;
};
// What one key press while recording `id` does. `keyName` is the accelerator of the press
// (nothing for a key without a name); `escape` and `erase` say the plain key was Escape or
// Backspace/Delete; `grabbable` asks the desktop whether another program holds the keys.
Press recordPress(ShortcutId id, const std::optional<QString>& accelerator, bool anyModifier, bool escape,
                  bool erase, const ShortcutConfig& config, const std::function<bool(const QString&)>& grabbable);
// The sentence of keys another program holds.
QString heldElsewhere(const QString& accelerator);

// ---- the workspace page ----
// Whether strings dropped on the row of `target` move a tile, and which.
std::optional<QString> droppedTile(const QStringList& dropped, const QString& target, const QStringList& known);

// ---- the report page ----
// The note over the report's rows, or nothing when every input was read.
std::optional<QString> degradedNote(const QStringList& degraded);

} // namespace vetra::SetupPageWords
