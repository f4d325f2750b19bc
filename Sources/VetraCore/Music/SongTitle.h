#pragma once

#include <QString>

namespace vetra {

// A video's title and channel turned into the song title and artist the music tile shows:
// bracketed noise ("(Official Video)", "[Lyrics]", "【MV】") and a tail after the last bar
// go, "Artist - Song" splits, and a channel's " - Topic" or "VEVO" is dropped.
namespace SongTitle {
struct Clean {
    QString title;
    QString artist;
    bool operator==(const Clean&) const = default;
};
Clean clean(const QString& title, const QString& channel);
QString artist(const QString& channel);
} // namespace SongTitle

} // namespace vetra
