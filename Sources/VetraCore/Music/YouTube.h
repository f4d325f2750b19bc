#pragma once

#include "VetraCore/Music/MusicRules.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// Where the video site is reached: its web origin (results page, "next" call, player API)
// and its picture origin. The web origin is a setting; only https, or plain http to this
// machine (a test's fake site), is taken, so a setting cannot send requests anywhere else in
// the clear.
struct YouTubeHosts {
    QString web = QStringLiteral("https://www.youtube.com");
    QString images = QStringLiteral("https://i.ytimg.com");

    // The hosts for a stored origin; the defaults for none or one that is not allowed. A
    // loopback origin serves its own pictures.
    static YouTubeHosts fromSetting(const std::optional<QString>& origin);
    bool operator==(const YouTubeHosts&) const = default;
};

// Finds songs on the video site without an API key, the way its own pages do: the results
// page's embedded data for search and for resolving a request to one video, and the
// site's "next" call for related songs. Pages are parsed off the main thread; the caches are
// main-thread only.
class YouTube {
public:
    static inline const QString userAgent = QStringLiteral(
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/125 Safari/537.36");
    static constexpr int searchMax = 12;
    static constexpr int relatedMax = 25;
    static constexpr double relatedTTL = 1'800'000;
    static constexpr int relatedCacheSize = 60;
    static constexpr int resolvedCacheSize = 200;

    using Post = std::function<void(std::function<void()>)>;
    // `now` is wall-clock milliseconds (the related cache's age); `post` runs parsing work off
    // the main thread (default: one queue of the process).
    explicit YouTube(HTTPClient& http, YouTubeHosts hosts = {}, std::function<double()> now = {}, Post post = {});

    const YouTubeHosts& hosts() const { return hosts_; }
    void setHosts(const YouTubeHosts& hosts) { hosts_ = hosts; }

    // At most 12 hits; none for a blank query or any failure.
    QCoro::Task<QList<Suggestion>> search(QString query);
    // The first video id of the results page for a request, cached by its trimmed, lower-cased
    // text (the 200 used last are kept).
    QCoro::Task<std::optional<QString>> resolve(QString request);
    // Songs related to a video (its radio mix first, then the side list), at most 25, cached
    // for 30 minutes; empty for an id that is no video id, nothing when the call failed.
    QCoro::Task<std::optional<QList<Suggestion>>> related(QString videoId);

    static bool isVideoId(const QString& text);
    static QList<Suggestion> parseSearch(const QString& page);
    static QList<Suggestion> parseRelated(const JSONValue& json, const QString& exclude);
    static QString textOf(const std::optional<JSONValue>& value);
    static std::optional<double> lengthSeconds(const QString& text);

    int resolvedCount() const { return int(resolvedOrder_.size()); }
    int relatedCount() const { return int(relatedOrder_.size()); }

private:
    struct RelatedEntry {
        double at = 0;
        QList<Suggestion> tracks;
    };
    QCoro::Task<std::optional<QString>> resultsPage(QString query);
    // The site's answer when it is a success; none for any failure.
    QCoro::Task<std::optional<HTTPResponse>> fetch(HTTPRequest request);
    QMap<QString, QString> headers() const;

    HTTPClient& http_;
    YouTubeHosts hosts_;
    std::function<double()> now_;
    Post post_;
    QHash<QString, QString> resolved_;
    QList<QString> resolvedOrder_; // least recently used first
    QHash<QString, RelatedEntry> related_;
    QList<QString> relatedOrder_; // first insertion order
};

} // namespace vetra
