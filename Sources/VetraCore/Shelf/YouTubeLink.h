#pragma once

#include <optional>
#include <QSet>
#include <QString>

namespace vetra {

// A link to one video of the video site: its id and where playback starts.
struct YouTubeLink {
    QString videoId;
    double start = 0; // seconds

    // The site's five hosts (without "www."): main, mobile, music, embed and short links.
    static const QSet<QString>& hosts();
    static QString shortHost() { return QStringLiteral("youtu.be"); }
    // The link in `text` (the whole text, trimmed), or nothing.
    static std::optional<YouTubeLink> parse(const QString& text);
    // A start parameter ("90", "1m30s", "1h2m3s") in seconds; 0 when unreadable.
    static double seconds(const QString& text);
    // Exactly 11 of A-Z a-z 0-9 _ -.
    static bool isVideoId(const QString& text);

    bool operator==(const YouTubeLink&) const = default;
};

} // namespace vetra
