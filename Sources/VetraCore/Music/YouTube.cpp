#include "VetraCore/Music/YouTube.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"

#include <QSet>
#include <QUrl>

namespace vetra {

namespace {

constexpr int kWalkDepth = 40;
// A results page is about a megabyte; anything far past that is not one.
constexpr qint64 kMaxPage = 8 * 1024 * 1024;

bool loopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

YouTube::Post defaultPost() {
    return [](std::function<void()> work) {
        static SerialQueue queue(QStringLiteral("pindle.youtube"));
        queue.async(std::move(work));
    };
}

std::optional<JSONValue> at(const std::optional<JSONValue>& v, const QString& key) {
    if (!v) return std::nullopt;
    return (*v)[key];
}

// The object reached by a chain of keys, where an array step takes its first element.
std::optional<JSONValue> follow(std::optional<JSONValue> v, const QStringList& keys) {
    for (const QString& key : keys) {
        v = at(v, key);
        if (!v) return std::nullopt;
        if (v->kind() == JSONValue::Kind::Array) {
            if (v->items().isEmpty()) return std::nullopt;
            v = v->items().first();
        }
        if (v->kind() != JSONValue::Kind::Object && key != keys.last()) return std::nullopt;
    }
    return v;
}

Suggestion fromRenderer(const JSONValue& r, const QString& id, const QString& firstByline, const QString& fallbackByline) {
    Suggestion s;
    s.videoId = id;
    s.title = YouTube::textOf(r[QStringLiteral("title")]);
    s.channel = YouTube::textOf(r[firstByline]);
    if (s.channel.isEmpty()) s.channel = YouTube::textOf(r[fallbackByline]);
    s.seconds = YouTube::lengthSeconds(YouTube::textOf(r[QStringLiteral("lengthText")]));
    return s;
}

void walkSearch(const JSONValue& node, int depth, QList<Suggestion>& out, QSet<QString>& seen) {
    if (depth > kWalkDepth || out.size() >= YouTube::searchMax) return;
    if (node.kind() == JSONValue::Kind::Array) {
        for (const JSONValue& item : node.items()) walkSearch(item, depth + 1, out, seen);
        return;
    }
    if (node.kind() != JSONValue::Kind::Object) return;
    if (const auto r = node[QStringLiteral("videoRenderer")]; r && r->kind() == JSONValue::Kind::Object) {
        if (const auto id = (*r)[QStringLiteral("videoId")]; id && id->string()) {
            Suggestion s = fromRenderer(*r, *id->string(), QStringLiteral("ownerText"), QStringLiteral("longBylineText"));
            if (YouTube::isVideoId(s.videoId) && !s.title.isEmpty() && !seen.contains(s.videoId)) {
                seen.insert(s.videoId);
                out << s;
            }
            return;
        }
    }
    for (const JSONValue& value : node.members()) walkSearch(value, depth + 1, out, seen);
}

void walkRelated(const JSONValue& node, int depth, QList<Suggestion>& mix, QList<Suggestion>& side) {
    if (depth > kWalkDepth) return;
    if (node.kind() == JSONValue::Kind::Array) {
        for (const JSONValue& item : node.items()) walkRelated(item, depth + 1, mix, side);
        return;
    }
    if (node.kind() != JSONValue::Kind::Object) return;
    const auto stringId = [](const std::optional<JSONValue>& r, const QString& key) -> std::optional<QString> {
        if (!r || r->kind() != JSONValue::Kind::Object) return std::nullopt;
        const auto id = (*r)[key];
        return id ? id->string() : std::nullopt;
    };
    const auto panel = node[QStringLiteral("playlistPanelVideoRenderer")];
    if (const auto id = stringId(panel, QStringLiteral("videoId"))) {
        mix << fromRenderer(*panel, *id, QStringLiteral("shortBylineText"), QStringLiteral("longBylineText"));
        return;
    }
    const auto compact = node[QStringLiteral("compactVideoRenderer")];
    if (const auto id = stringId(compact, QStringLiteral("videoId"))) {
        side << fromRenderer(*compact, *id, QStringLiteral("longBylineText"), QStringLiteral("shortBylineText"));
        return;
    }
    const auto lockup = node[QStringLiteral("lockupViewModel")];
    if (const auto id = stringId(lockup, QStringLiteral("contentId"))) {
        const auto type = stringId(lockup, QStringLiteral("contentType"));
        if (type && *type == QLatin1String("LOCKUP_CONTENT_TYPE_VIDEO")) {
            const auto m = follow(lockup, {QStringLiteral("metadata"), QStringLiteral("lockupMetadataViewModel")});
            Suggestion s;
            s.videoId = *id;
            if (m && m->kind() == JSONValue::Kind::Object) {
                s.title = YouTube::textOf((*m)[QStringLiteral("title")]);
                s.channel = YouTube::textOf(follow(m, {QStringLiteral("metadata"), QStringLiteral("contentMetadataViewModel"),
                                                       QStringLiteral("metadataRows"), QStringLiteral("metadataParts"),
                                                       QStringLiteral("text")}));
            }
            side << s;
            return;
        }
    }
    for (const JSONValue& value : node.members()) walkRelated(value, depth + 1, mix, side);
}

} // namespace

YouTubeHosts YouTubeHosts::fromSetting(const std::optional<QString>& origin) {
    YouTubeHosts hosts;
    if (!origin) return hosts;
    const QUrl url(origin->trimmed());
    const bool bare = url.path().isEmpty() || url.path() == QLatin1String("/");
    if (!url.isValid() || url.host().isEmpty() || !bare) return hosts;
    const bool https = url.scheme() == QLatin1String("https");
    const bool local = url.scheme() == QLatin1String("http") && loopbackHost(url.host());
    if (!https && !local) return hosts;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return hosts;
    QUrl root = url;
    root.setPath(QString());
    hosts.web = root.toString(QUrl::FullyEncoded);
    if (local) hosts.images = hosts.web;
    return hosts;
}

YouTube::YouTube(HTTPClient& http, YouTubeHosts hosts, std::function<double()> now, Post post)
    : http_(http), hosts_(std::move(hosts)), now_(now ? std::move(now) : std::function<double()>(&Clock::now)),
      post_(post ? std::move(post) : defaultPost()) {}

bool YouTube::isVideoId(const QString& text) {
    if (text.size() != 11) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

QString YouTube::textOf(const std::optional<JSONValue>& value) {
    if (!value || value->kind() != JSONValue::Kind::Object) return {};
    if (const auto s = (*value)[QStringLiteral("simpleText")]; s && s->string()) return *s->string();
    if (const auto s = (*value)[QStringLiteral("content")]; s && s->string()) return *s->string();
    if (const auto runs = (*value)[QStringLiteral("runs")]; runs && runs->kind() == JSONValue::Kind::Array) {
        QString out;
        for (const JSONValue& run : runs->items())
            if (const auto t = run[QStringLiteral("text")]; t && t->string()) out += *t->string();
        return out;
    }
    return {};
}

std::optional<double> YouTube::lengthSeconds(const QString& text) {
    static const JSRe form(QStringLiteral("^\\d+(:\\d{2}){1,2}$"));
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
    while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
    const QString t = text.mid(a, b - a);
    if (!form.test(t)) return std::nullopt;
    double total = 0;
    for (const QString& part : t.split(u':')) {
        bool ok = false;
        const double n = part.toDouble(&ok);
        total = total * 60 + (ok ? n : 0);
    }
    return total;
}

QList<Suggestion> YouTube::parseSearch(const QString& page) {
    static const QString start = QStringLiteral("var ytInitialData = ");
    const qsizetype from = page.indexOf(start);
    if (from < 0) return {};
    const qsizetype body = from + start.size();
    const qsizetype end = page.indexOf(QStringLiteral(";</script>"), body);
    if (end < 0) return {};
    const auto json = JSONValue::parse(page.mid(body, end - body));
    if (!json) return {};
    QList<Suggestion> out;
    QSet<QString> seen;
    walkSearch(*json, 0, out, seen);
    return out;
}

QList<Suggestion> YouTube::parseRelated(const JSONValue& json, const QString& exclude) {
    QList<Suggestion> mix, side;
    walkRelated(json, 0, mix, side);
    QSet<QString> seen{exclude};
    QList<Suggestion> out;
    for (const QList<Suggestion>* list : {&mix, &side}) {
        for (const Suggestion& s : *list) {
            if (out.size() >= relatedMax) return out;
            if (!isVideoId(s.videoId) || s.title.isEmpty() || seen.contains(s.videoId)) continue;
            seen.insert(s.videoId);
            out << s;
        }
    }
    return out;
}

QMap<QString, QString> YouTube::headers() const {
    return {{QStringLiteral("User-Agent"), userAgent}, {QStringLiteral("Accept-Language"), QStringLiteral("en-US,en;q=0.9")}};
}

QCoro::Task<std::optional<QString>> YouTube::resultsPage(QString query) {
    QByteArray encoded = QUrl::toPercentEncoding(query, QByteArrayLiteral("!*'()"));
    HTTPRequest request;
    request.method = QStringLiteral("GET");
    request.url = hosts_.web + QStringLiteral("/results?search_query=") + QString::fromLatin1(encoded) +
                  QStringLiteral("&sp=EgIQAQ%253D%253D");
    request.headers = headers();
    request.timeout = 12;
    const std::optional<HTTPResponse> page = co_await fetch(std::move(request));
    if (!page) co_return std::nullopt;
    co_return page->text();
}

QCoro::Task<std::optional<HTTPResponse>> YouTube::fetch(HTTPRequest request) {
    request.maxBody = kMaxPage;
    std::optional<HTTPResponse> response;
    try {
        response = co_await http_.send(request);
    } catch (const HTTPTransportError&) {
        co_return std::nullopt;
    }
    if (!response->ok()) co_return std::nullopt;
    co_return response;
}

QCoro::Task<QList<Suggestion>> YouTube::search(QString query) {
    if (query.trimmed().isEmpty()) co_return QList<Suggestion>{};
    const std::optional<QString> page = co_await resultsPage(query);
    if (!page) co_return QList<Suggestion>{};
    const QString text = *page;
    std::function<QList<Suggestion>()> parse = [text] { return parseSearch(text); };
    const std::optional<QList<Suggestion>> hits = co_await awaitPosted<QList<Suggestion>>(post_, std::move(parse));
    co_return hits.value_or(QList<Suggestion>{});
}

QCoro::Task<std::optional<QString>> YouTube::resolve(QString request) {
    const QString key = request.trimmed().toLower();
    if (key.isEmpty()) co_return std::nullopt;
    if (const auto hit = resolved_.constFind(key); hit != resolved_.constEnd()) {
        const QString id = *hit;
        resolvedOrder_.removeOne(key);
        resolvedOrder_.append(key);
        co_return id;
    }
    const std::optional<QString> page = co_await resultsPage(request);
    if (!page) co_return std::nullopt;
    static const JSRe member(QStringLiteral("\"videoId\":\"([A-Za-z0-9_-]{11})\""));
    const auto match = member.exec(*page);
    if (!match || !(*match)[1]) co_return std::nullopt;
    const QString id = *(*match)[1];
    if (!resolved_.contains(key)) {
        resolvedOrder_.append(key);
        if (resolvedOrder_.size() > resolvedCacheSize) resolved_.remove(resolvedOrder_.takeFirst());
    }
    resolved_.insert(key, id);
    co_return id;
}

QCoro::Task<std::optional<QList<Suggestion>>> YouTube::related(QString videoId) {
    if (!isVideoId(videoId)) co_return QList<Suggestion>{};
    if (const auto hit = related_.constFind(videoId); hit != related_.constEnd() && now_() - hit->at < relatedTTL)
        co_return hit->tracks;
    const JSONValue body = JSONValue::object(
        {{QStringLiteral("context"),
          JSONValue::object({{QStringLiteral("client"),
                              JSONValue::object({{QStringLiteral("clientName"), "WEB"},
                                                 {QStringLiteral("clientVersion"), "2.20240924.00.00"},
                                                 {QStringLiteral("hl"), "en"}})}})},
         {QStringLiteral("videoId"), videoId},
         {QStringLiteral("playlistId"), QStringLiteral("RD") + videoId}});
    HTTPRequest request = HTTPRequest::json(QStringLiteral("POST"), hosts_.web + QStringLiteral("/youtubei/v1/next?prettyPrint=false"),
                                            headers(), body, 8);
    const std::optional<HTTPResponse> answer = co_await fetch(std::move(request));
    if (!answer) co_return std::nullopt;
    const QByteArray bytes = answer->body;
    std::function<QList<Suggestion>()> parse = [bytes, videoId] {
        return parseRelated(JSONValue::parse(bytes).value_or(JSONValue()), videoId);
    };
    const std::optional<QList<Suggestion>> parsed = co_await awaitPosted<QList<Suggestion>>(post_, std::move(parse));
    const QList<Suggestion> tracks = parsed.value_or(QList<Suggestion>{});
    if (!related_.contains(videoId)) relatedOrder_.append(videoId);
    related_.insert(videoId, RelatedEntry{now_(), tracks});
    if (relatedOrder_.size() > relatedCacheSize) related_.remove(relatedOrder_.takeFirst());
    co_return tracks;
}

} // namespace vetra
