#include "VetraNative/Music/ArtworkCache.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraNative/Layers/ColorFilters.h"
#include "VetraNative/Layers/GaussianBlur.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QUrl>

namespace vetra {

namespace {

QImage decodeBounded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > ArtworkCache::maxSide)
        reader.setScaledSize(size.scaled(ArtworkCache::maxSide, ArtworkCache::maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ArtworkCache::ArtworkCache(HTTPClient& http, std::function<YouTubeHosts()> hosts)
    : http_(http), hosts_(std::move(hosts)), queue_(QStringLiteral("pindle.artwork")) {
    cache_.setMaxCost(maxBytes);
}

ArtworkCache::~ArtworkCache() { *alive_ = false; }

ArtworkCache& ArtworkCache::shared() {
    static ArtworkCache cache(NetworkHTTP::shared(), [] {
        if (const auto fake = Env::standIn(QStringLiteral("VETRA_FAKE_YOUTUBE"))) return YouTubeHosts::fromSetting(fake);
        const auto stored = VetraStore::shared().value(QStringLiteral("musicYouTubeHost"));
        return YouTubeHosts::fromSetting(stored ? stored->string() : std::nullopt);
    });
    return cache;
}

QImage ArtworkCache::cached(const QString& key) const {
    const QImage* image = cache_.object(key);
    if (!image) return QImage();
    used_.removeOne(key);
    used_.append(key);
    return *image;
}

void ArtworkCache::store(const QString& key, const QImage& image) {
    if (image.isNull()) return;
    cache_.insert(key, new QImage(image), std::max<qint64>(image.sizeInBytes(), 1));
    used_.removeOne(key);
    used_.append(key);
    // Keys the byte cap has already let go of leave the order too.
    used_.removeIf([this](const QString& k) { return !cache_.contains(k); });
    while (cache_.count() > maxCount && !used_.isEmpty()) cache_.remove(used_.takeFirst());
}

QCoro::Task<QImage> ArtworkCache::decode(QByteArray bytes) {
    std::function<QImage()> work = [bytes] { return decodeBounded(bytes); };
    std::function<void(std::function<void()>)> post = [this](std::function<void()> w) { queue_.async(std::move(w)); };
    const std::optional<QImage> image = co_await awaitPosted<QImage>(post, std::move(work));
    co_return image.value_or(QImage());
}

QCoro::Task<QImage> ArtworkCache::fetch(QString url) {
    HTTPRequest request;
    request.method = QStringLiteral("GET");
    request.url = url;
    request.timeout = 20;
    request.maxBody = maxDownload;
    std::optional<HTTPResponse> response;
    const auto alive = alive_;
    try {
        response = co_await http_.send(request);
    } catch (const HTTPTransportError&) {
        co_return QImage();
    }
    if (!*alive || response->status != 200) co_return QImage();
    const QByteArray body = response->body;
    const QImage image = co_await decode(body);
    co_return image;
}

QCoro::Task<QImage> ArtworkCache::poster(QString videoId) {
    const QString key = QStringLiteral("p:") + videoId;
    if (const QImage hit = cached(key); !hit.isNull()) co_return hit;
    if (!YouTube::isVideoId(videoId)) co_return QImage();
    const QString base = hosts_().images + QStringLiteral("/vi/") + videoId + u'/';
    const auto alive = alive_;
    for (const char* name : {"maxresdefault", "sddefault", "hqdefault", "mqdefault"}) {
        const QString url = base + QLatin1String(name) + QStringLiteral(".jpg");
        const QImage image = co_await fetch(url);
        if (!*alive) co_return QImage();
        if (image.isNull()) continue;
        store(key, image);
        co_return image;
    }
    co_return QImage();
}

QCoro::Task<QImage> ArtworkCache::image(QString videoId, bool large) {
    const QString key = (large ? QStringLiteral("l:") : QStringLiteral("s:")) + videoId;
    if (const QImage hit = cached(key); !hit.isNull()) co_return hit;
    if (!YouTube::isVideoId(videoId)) co_return QImage();
    const QString url = hosts_().images + QStringLiteral("/vi/") + videoId + (large ? QStringLiteral("/mqdefault.jpg") : QStringLiteral("/default.jpg"));
    const auto alive = alive_;
    const QImage image = co_await fetch(url);
    if (!*alive) co_return QImage();
    store(key, image);
    co_return image;
}

QCoro::Task<QImage> ArtworkCache::cover(QString url) {
    const QString key = QStringLiteral("a:") + url;
    if (const QImage hit = cached(key); !hit.isNull()) co_return hit;
    const QUrl parsed(url);
    const auto alive = alive_;
    QImage image;
    if (parsed.isLocalFile()) {
        const QString path = parsed.toLocalFile();
        std::function<QImage()> work = [path] {
            // Only a plain file: a pipe or a device would never end.
            if (!QFileInfo(path).isFile()) return QImage();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > maxDownload) return QImage();
            return decodeBounded(file.read(maxDownload));
        };
        std::function<void(std::function<void()>)> post = [this](std::function<void()> w) { queue_.async(std::move(w)); };
        const std::optional<QImage> read = co_await awaitPosted<QImage>(post, std::move(work));
        image = read.value_or(QImage());
    } else if (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http")) {
        image = co_await fetch(url);
    }
    if (!*alive) co_return QImage();
    store(key, image);
    co_return image;
}

namespace ArtBackdrop {

namespace {
QHash<qint64, QImage>& washes() {
    static QHash<qint64, QImage> kept;
    return kept;
}
// Saturation about the luminance, as colour controls do it.
ColorMatrix saturation(double s) {
    const double lr = 0.2125, lg = 0.7154, lb = 0.0721;
    ColorMatrix m;
    m.r = {lr * (1 - s) + s, lg * (1 - s), lb * (1 - s), 0};
    m.g = {lr * (1 - s), lg * (1 - s) + s, lb * (1 - s), 0};
    m.b = {lr * (1 - s), lg * (1 - s), lb * (1 - s) + s, 0};
    return m;
}
} // namespace

QImage blurred(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return image;
    auto& kept = washes();
    if (const auto hit = kept.constFind(image.cacheKey()); hit != kept.constEnd()) return *hit;
    const int h = std::max(1, int(std::lround(48.0 * image.height() / image.width())));
    const QImage small = image.scaled(48, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (small.isNull()) return image;
    QImage out = applyColorMatrix(gaussianBlur(small, 5, BlurEdges::Clamp), saturation(1.4));
    if (out.isNull()) return image;
    if (kept.size() > 20) kept.clear();
    kept.insert(image.cacheKey(), out);
    return out;
}

int cachedCount() { return int(washes().size()); }

} // namespace ArtBackdrop

} // namespace vetra
