#include "VetraCore/Shelf/FaviconCache.h"

#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace vetra {

namespace {

HTTPRequest faviconRequest(const QString& url, double timeout) {
    HTTPRequest r;
    r.method = QStringLiteral("GET");
    r.url = url;
    r.headers.insert(QStringLiteral("User-Agent"),
                     QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                    "Chrome/125 Safari/537.36"));
    r.timeout = timeout;
    // Neither a page nor an icon is read past 1 MB.
    r.maxBody = 1000000;
    return r;
}

} // namespace

FaviconCache::FaviconCache(QString dir, HTTPClient& http, double timeout)
    : dir_(std::move(dir)), http_(http), timeout_(timeout) {}

FaviconCache::~FaviconCache() { *alive_ = false; }

QString FaviconCache::name(const QString& host) {
    QString out;
    for (QChar c : host.toLower())
        if (c.isLetterOrNumber() || c == u'.' || c == u'-') out += c;
    return out + QStringLiteral(".icon");
}

std::optional<QString> FaviconCache::file(const QString& host) const {
    const QString path = QDir(dir_).filePath(name(host));
    if (QFile::exists(path)) return path;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> FaviconCache::fetch(QString site, std::optional<QString> icon) {
    const QUrl siteUrl(site);
    const QString host = siteUrl.host();
    if (host.isEmpty()) co_return std::nullopt;
    if (auto stored = file(host)) co_return stored;
    if (failed_.contains(host) || inFlight_.contains(host)) co_return std::nullopt;
    // A bare IPv6 literal cannot be written back as plain text: give none.
    if (host.contains(u':')) co_return std::nullopt;
    inFlight_.insert(host);
    // Each wait below may outlast the cache.
    const std::shared_ptr<bool> alive = alive_;
    const QString scheme = siteUrl.scheme().isEmpty() ? QStringLiteral("https") : siteUrl.scheme();
    QString root = scheme + QStringLiteral("://") + host;
    if (siteUrl.port() != -1) root += u':' + QString::number(siteUrl.port());
    root += u'/';
    const QString fallback = root + QStringLiteral("favicon.ico");

    QStringList candidates;
    if (icon) {
        candidates << *icon << fallback;
    } else {
        try {
            const HTTPResponse page = co_await http_.send(faviconRequest(root, timeout_));
            if (page.ok()) candidates = SiteRules::iconLinks(page.text(), QUrl(root));
        } catch (const HTTPTransportError&) {
        }
        if (!*alive) co_return std::nullopt;
        candidates << fallback;
    }
    for (int i = 0; i < qMin(4, int(candidates.size())); ++i) {
        // Only web addresses are asked for, whatever a page or a stored record says.
        if (!SiteRules::openable(candidates[i])) continue;
        HTTPResponse answer;
        try {
            answer = co_await http_.send(faviconRequest(candidates[i], timeout_));
        } catch (const HTTPTransportError&) {
            if (!*alive) co_return std::nullopt;
            continue;
        }
        if (!*alive) co_return std::nullopt;
        if (!answer.ok() || answer.body.size() > maxBytes || !SiteRules::isImage(answer.body)) continue;
        QDir().mkpath(dir_);
        const QString path = QDir(dir_).filePath(name(host));
        inFlight_.remove(host);
        if (writeFileAtomically(path, answer.body)) co_return path;
        failed_.insert(host);
        co_return std::nullopt;
    }
    failed_.insert(host);
    inFlight_.remove(host);
    co_return std::nullopt;
}

void FaviconCache::forget(const QString& host) { QFile::remove(QDir(dir_).filePath(name(host))); }

} // namespace vetra
