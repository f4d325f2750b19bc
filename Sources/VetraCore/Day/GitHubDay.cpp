#include "VetraCore/Day/GitHubDay.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <QSet>

namespace vetra {

JSONValue JSONCodec<GitHubDay::SearchItem>::encode(const GitHubDay::SearchItem& i) {
    return JSONObjectBuilder()
        .setIfPresent("id", i.id)
        .setIfPresent("number", i.number)
        .setIfPresent("title", i.title)
        .setIfPresent("html_url", i.html_url)
        .setIfPresent("updated_at", i.updated_at)
        .setIfPresent("draft", i.draft)
        .setIfPresent("repository_url", i.repository_url)
        .build();
}

std::optional<GitHubDay::SearchItem> JSONCodec<GitHubDay::SearchItem>::decode(const JSONValue& v) {
    JSONFields in(v);
    GitHubDay::SearchItem i;
    in.optional("id", i.id);
    in.optional("number", i.number);
    in.optional("title", i.title);
    in.optional("html_url", i.html_url);
    in.optional("updated_at", i.updated_at);
    in.optional("draft", i.draft);
    in.optional("repository_url", i.repository_url);
    return in.finish(i);
}

JSONValue JSONCodec<GitHubDay::SearchResponse>::encode(const GitHubDay::SearchResponse& r) {
    return JSONObjectBuilder().setIfPresent("total_count", r.total_count).setIfPresent("items", r.items).build();
}

std::optional<GitHubDay::SearchResponse> JSONCodec<GitHubDay::SearchResponse>::decode(const JSONValue& v) {
    JSONFields in(v);
    GitHubDay::SearchResponse r;
    in.optional("total_count", r.total_count);
    in.optional("items", r.items);
    return in.finish(r);
}

namespace GitHubDay {

namespace {

constexpr EnumRow<Kind> kGitHubDayKinds[] = {
    {Kind::authored, "authored"}, {Kind::review, "review"}, {Kind::assigned, "assigned"}};
constexpr EnumRow<Kind> kGitHubDayWords[] = {{Kind::authored, "Your pull request"},
                                             {Kind::review, "Waiting on your review"},
                                             {Kind::assigned, "Assigned to you"}};

// The transport code the app's web client gives a request that ran out of time (Qt's
// QNetworkReply::TimeoutError).
const QString& timedOutCode() {
    static const QString code = QStringLiteral("4");
    return code;
}

const JSRegex& repoRe() {
    static const JSRegex re(QStringLiteral("/repos/([^/]+/[^/]+)/?$"));
    return re;
}

} // namespace

QString rawValue(Kind kind) { return rawText(kGitHubDayKinds, kind); }
std::optional<Kind> parseKind(const QString& raw) { return parseText(kGitHubDayKinds, raw); }

QString api() { return QStringLiteral("https://api.github.com"); }

QList<std::pair<Kind, QString>> queries(const QString& user) {
    return {{Kind::review, QStringLiteral("is:open is:pr review-requested:") + user + QStringLiteral(" archived:false")},
            {Kind::authored, QStringLiteral("is:open is:pr author:") + user + QStringLiteral(" archived:false")},
            {Kind::assigned, QStringLiteral("is:open is:issue assignee:") + user + QStringLiteral(" archived:false")}};
}

std::optional<QString> repoOf(const std::optional<QString>& repositoryUrl) {
    if (!repositoryUrl) return std::nullopt;
    const auto m = repoRe().first(*repositoryUrl);
    if (!m) return std::nullopt;
    return m->groups.value(1);
}

QList<DayItem> mapItems(const SearchResponse& response, Kind kind) {
    QList<DayItem> out;
    if (!response.items) return out;
    for (const SearchItem& r : *response.items) {
        if (!r.title || r.title->isEmpty() || !r.html_url || r.html_url->isEmpty()) continue;
        if (kind == Kind::review && r.draft.value_or(false)) continue;
        DayItem item;
        item.id = QStringLiteral("github:") + rawValue(kind) + QLatin1Char(':') +
                  (r.id ? QString::number(*r.id) : *r.html_url);
        item.source = DaySourceId::github;
        const auto repo = repoOf(r.repository_url);
        item.sourceLabel = repo && !repo->isEmpty() ? QStringLiteral("GitHub, ") + *repo : QStringLiteral("GitHub");
        item.title = jsTrimmed(*r.title);
        QStringList note{rawText(kGitHubDayWords, kind)};
        if (r.number && *r.number != 0) note << QStringLiteral("#%1").arg(*r.number);
        item.note = note.join(QLatin1Char(' '));
        // A page address from the server opens only over https.
        if (r.html_url->startsWith(QStringLiteral("https://"))) item.link = *r.html_url;
        item.writeBack = DayWriteBack::none;
        item.estimateMin = kind == Kind::authored ? 20 : (kind == Kind::review ? 45 : 50);
        item.priority = kind == Kind::authored ? DayPriority::p2 : DayPriority::p1;
        item.urgent = false;
        out.append(item);
    }
    return out;
}

QList<DayItem> dedupe(const QList<DayItem>& items) {
    QSet<QString> seen;
    QList<DayItem> out;
    for (const DayItem& i : items) {
        const QString key = i.link.value_or(i.id);
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(i);
    }
    return out;
}

QCoro::Task<Outcome> gather(QString user, std::optional<QString> token, HTTPClient& http, QString base) {
    Outcome outcome;
    const QString name = jsTrimmed(user);
    if (name.isEmpty()) {
        outcome.reason = QStringLiteral("No GitHub username set.");
        co_return outcome;
    }
    const auto keepFirst = [&](const QString& reason) {
        if (!outcome.reason) outcome.reason = reason;
    };
    for (const auto& [kind, q] : queries(name)) {
        HTTPRequest request;
        request.method = QStringLiteral("GET");
        request.url = base + QStringLiteral("/search/issues?per_page=20&q=") + Text::percentEncodeAlnum(q, u"-_.!~*'()");
        request.timeout = 8;
        request.headers.insert(QStringLiteral("Accept"), QStringLiteral("application/vnd.github+json"));
        request.headers.insert(QStringLiteral("X-GitHub-Api-Version"), QStringLiteral("2022-11-28"));
        request.headers.insert(QStringLiteral("User-Agent"), QStringLiteral("vetra-desktop"));
        if (token && !token->isEmpty()) request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        try {
            const HTTPResponse response = co_await http.send(request);
            if (response.ok()) {
                const auto json = response.json();
                std::optional<SearchResponse> decoded;
                if (json) decoded = fromJSON<SearchResponse>(*json);
                if (decoded && json->kind() == JSONValue::Kind::Object) {
                    outcome.items << mapItems(*decoded, kind);
                    outcome.ok = true;
                } else {
                    keepFirst(QStringLiteral("GitHub answered %1.").arg(response.status));
                }
            } else if (response.status == 401) {
                keepFirst(QStringLiteral("The GitHub token was refused."));
            } else if (response.status == 403 || response.status == 429) {
                keepFirst(QStringLiteral("GitHub is rate limiting right now."));
                outcome.rateLimited = true;
            } else {
                keepFirst(QStringLiteral("GitHub answered %1.").arg(response.status));
            }
        } catch (const HTTPTransportError& e) {
            if (e.code() == timedOutCode())
                keepFirst(QStringLiteral("GitHub did not answer in time."));
            else
                keepFirst(QStringLiteral("No route to GitHub."));
        } catch (...) {
            keepFirst(QStringLiteral("No route to GitHub."));
        }
    }
    outcome.items = dedupe(outcome.items);
    if (outcome.ok) outcome.reason.reset();
    co_return outcome;
}

} // namespace GitHubDay

} // namespace vetra
