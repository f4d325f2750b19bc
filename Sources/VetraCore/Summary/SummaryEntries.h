#pragma once

#include "VetraCore/Summary/Summary.h"

namespace vetra {

// The summary list as entries: the "Needs you" label with its rows or the calm line, then
// "Going on" and "Done recently" when they have rows, and the line that shows or hides the
// older done rows. A session listed twice shows once, in the first section that lists it.
struct SummaryEntry {
    enum class Kind { label, row, more, calm };
    enum class Section { needs, going, done };
    Kind kind = Kind::calm;
    Section section = Section::needs;
    qsizetype count = 0; // a label's count, the more line's hidden rows
    bool open = false;   // the more line: the older rows show
    Summary::Item item;  // a row's item

    QString id() const;
    static QList<SummaryEntry> list(const Summary::Board& board, bool open);
    bool operator==(const SummaryEntry&) const = default;
};

QString rawValue(SummaryEntry::Section section);

namespace Summary {
// The frozen board of off-screen pictures: an approval waiting, an agent at work, a focus
// session 7 minutes in, a song, a 12-minute call and a download under way.
Input demo(double now, const LocalCal& cal);
} // namespace Summary

} // namespace vetra
