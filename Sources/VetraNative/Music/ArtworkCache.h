#pragma once

#include "VetraCore/Music/YouTube.h"
#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QCache>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace vetra {

// The music views' pictures, kept in memory only: the video site's posters ("p:" + id) and
// thumbnails ("l:" large, "s:" small), and the artwork players name ("a:" + address). One
// cache costed in decoded bytes (32 MiB in all) and holding at most 80 pictures, the least
// recently used going first; a failed load stores nothing. Downloads go
// through the app's web client and stop at 5 MiB; local "file:" artwork is read directly,
// off the main thread, with the same limit. Main thread only.
class ArtworkCache {
public:
    static constexpr qint64 maxBytes = 32ll * 1024 * 1024;
    static constexpr int maxCount = 80;
    static constexpr qint64 maxDownload = 5ll * 1024 * 1024;
    // Decoded pictures are held to this many pixels on their longer side.
    static constexpr int maxSide = 1024;

    ArtworkCache(HTTPClient& http, std::function<YouTubeHosts()> hosts);
    ~ArtworkCache();
    // The app's cache over the shared web client and the stored video-site host.
    static ArtworkCache& shared();

    // The cached picture under a key, or a null image.
    QImage cached(const QString& key) const;
    // The largest poster the site has for a video (maxres, sd, hq, mq in turn).
    QCoro::Task<QImage> poster(QString videoId);
    // A thumbnail: "mqdefault" when large, "default" when small.
    QCoro::Task<QImage> image(QString videoId, bool large);
    // The artwork at a player's address: file, http or https.
    QCoro::Task<QImage> cover(QString url);

    qint64 bytes() const { return cache_.totalCost(); }
    int count() const { return int(cache_.count()); }

private:
    QCoro::Task<QImage> fetch(QString url);
    QCoro::Task<QImage> decode(QByteArray bytes);
    void store(const QString& key, const QImage& image);

    HTTPClient& http_;
    std::function<YouTubeHosts()> hosts_;
    QCache<QString, QImage> cache_;
    // The keys from least to most recently used: the byte cap alone would keep hundreds of
    // thumbnails, and the cache lets go of the oldest past its count.
    mutable QStringList used_;
    SerialQueue queue_;
    // False once the cache is gone: a load that answers afterwards touches nothing of it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The wash behind the record and the video: a copy of the artwork 48 pixels wide, blurred
// (sigma 5, edges held) and more saturated (1.4), so it costs little however large the
// artwork. Copies are kept by the picture's identity; past 20 the keeping starts again.
// A picture without pixels is given back as it is. Main thread only.
namespace ArtBackdrop {
QImage blurred(const QImage& image);
int cachedCount();
} // namespace ArtBackdrop

} // namespace vetra
