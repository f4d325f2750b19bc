#pragma once

#include "VetraCore/Support/HTTPClient.h"

#include <memory>
#include <optional>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vetra {

// One icon file per site host in `dir`, fetched once from the web and kept across runs.
// A host that failed is not asked again in this run. A fetch still waiting on the web when
// the cache goes ends with nothing and touches neither the cache nor its folder. Main thread
// only.
class FaviconCache {
public:
    static constexpr int maxBytes = 999999;
    static constexpr double defaultTimeout = 8; // seconds without progress per request

    FaviconCache(QString dir, HTTPClient& http, double timeout = defaultTimeout);
    ~FaviconCache();
    FaviconCache(const FaviconCache&) = delete;
    FaviconCache& operator=(const FaviconCache&) = delete;

    static QString name(const QString& host);
    // The stored icon's path, or nothing.
    std::optional<QString> file(const QString& host) const;
    // The stored icon, else one fetched now (the given icon address first, else the page's
    // icon links, then /favicon.ico); nothing when none could be had.
    QCoro::Task<std::optional<QString>> fetch(QString site, std::optional<QString> icon);
    void forget(const QString& host);

private:
    QString dir_;
    HTTPClient& http_;
    QSet<QString> failed_;
    QSet<QString> inFlight_;
    double timeout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
