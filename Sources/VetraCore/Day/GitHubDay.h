#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Support/HTTPClient.h"

#include <optional>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vetra {

// The user's open work on GitHub as to-do lines of the day: pull requests waiting for their
// review, their own open pull requests and issues assigned to them.
namespace GitHubDay {

enum class Kind { authored, review, assigned };
QString rawValue(Kind kind);
std::optional<Kind> parseKind(const QString& raw);

struct SearchItem {
    std::optional<qint64> id;
    std::optional<qint64> number;
    std::optional<QString> title;
    std::optional<QString> html_url;
    std::optional<QString> updated_at;
    std::optional<bool> draft;
    std::optional<QString> repository_url;
    bool operator==(const SearchItem&) const = default;
};

struct SearchResponse {
    std::optional<qint64> total_count;
    std::optional<QList<SearchItem>> items;
    bool operator==(const SearchResponse&) const = default;
};

struct Outcome {
    bool ok = false;
    QList<DayItem> items;
    std::optional<QString> reason;
    bool rateLimited = false;
    bool operator==(const Outcome&) const = default;
};

// GitHub's REST API; only tests pass another base to gather().
QString api();

QList<std::pair<Kind, QString>> queries(const QString& user);
std::optional<QString> repoOf(const std::optional<QString>& repositoryUrl);
QList<DayItem> mapItems(const SearchResponse& response, Kind kind);
QList<DayItem> dedupe(const QList<DayItem>& items);
// Three searches, one after another; never throws. Items link to GitHub's pages only over https.
QCoro::Task<Outcome> gather(QString user, std::optional<QString> token, HTTPClient& http, QString base = api());

} // namespace GitHubDay

template <> struct JSONCodec<GitHubDay::SearchItem> {
    static JSONValue encode(const GitHubDay::SearchItem& i);
    static std::optional<GitHubDay::SearchItem> decode(const JSONValue& v);
};
template <> struct JSONCodec<GitHubDay::SearchResponse> {
    static JSONValue encode(const GitHubDay::SearchResponse& r);
    static std::optional<GitHubDay::SearchResponse> decode(const JSONValue& v);
};

} // namespace vetra
