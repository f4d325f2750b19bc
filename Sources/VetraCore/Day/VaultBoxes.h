#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Support/Clock.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>

namespace vetra {

// One Markdown file of the notes vault.
struct VaultFile {
    QString path; // absolute, links resolved
    QString rel;  // below the vault folder, "/"-separated
    double mtimeMs = 0;
    qint64 size = -1; // bytes; -1 when unknown
    bool operator==(const VaultFile&) const = default;
};

// One task-list line of a note.
struct Checkbox {
    qint64 line = 0;
    bool checked = false;
    QString raw;
    QString text;
    std::optional<QString> due; // "YYYY-MM-DD" as written
    bool operator==(const Checkbox&) const = default;
};

template <> struct JSONCodec<Checkbox> {
    static JSONValue encode(const Checkbox& c);
    static std::optional<Checkbox> decode(const JSONValue& v);
};

// The open checkboxes of the notes vault as to-do lines of the day: listing the vault, picking
// the notes worth reading, parsing their boxes, and ticking one box in a note's text.
namespace VaultBoxes {

struct Listing {
    QList<VaultFile> files;
    std::optional<QString> error;
    bool operator==(const Listing&) const = default;
};

struct Source {
    QString rel;
    QString vaultName;
    QString editedNote;
    bool isDailyNote = false;
};

const QSet<QString>& skipDirs();
inline constexpr int maxFiles = 3000;
inline constexpr int maxDepth = 8;
inline constexpr qint64 maxBytes = 524288;

// The Markdown files under the folder, depth first in code-point order of names. Links are
// followed only where they resolve inside the vault, so a link cannot pull in files from
// elsewhere on the disk (and a link cycle ends at the depth limit).
Listing listMarkdown(const QString& root);
QString dailyNoteStamp(double now, const LocalCal& cal);
QList<VaultFile> filesWorthReading(const QList<VaultFile>& files, double now, int days, const LocalCal& cal);
QString plainText(const QString& text);
QList<Checkbox> parse(const QString& text);
QString checkboxId(const QString& rel, const QString& text);
QString obsidianLink(const QString& vault, const QString& rel);
QString stem(const QString& rel);
qint64 estimate(const QString& text);
QString editedNote(double mtimeMs, double now);
QList<DayItem> mapItems(const QList<Checkbox>& boxes, const Source& source, double now, const LocalCal& cal);
QString detail(qint64 items, qint64 scanned);
// The content with the first open box of that text ticked; nothing when none is left.
std::optional<QString> tick(const QString& content, const QString& text);

// Where a day item's box lives, as the scan saw the note.
struct Target {
    QString path;
    QString text;
    double mtimeMs = 0;
    qint64 size = -1;
    bool operator==(const Target&) const = default;
};

// Ticks the box in its note on disk: only inside the vault folder, only when the note is as
// the scan saw it and stays so until it is replaced, keeping the note's mode, atomically.
// Nothing on success, else the sentence for the user.
std::optional<QString> tickNote(const Target& target, const QString& vaultRoot);

// Sentences of tickNote.
QString outsideVaultSentence();
QString changedSentence();

} // namespace VaultBoxes

} // namespace vetra
