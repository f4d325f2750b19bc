#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// One day of a user's public contribution calendar.
struct ContribDay {
    QString date; // "yyyy-MM-dd"
    qint64 count = 0;
    int level = 0; // 0...4
    bool operator==(const ContribDay&) const = default;
};

// The cached calendar of one user.
struct GitHubCalendar {
    QString user;
    QList<ContribDay> days; // ascending by date
    double fetched = 0;     // ms since 1970
    bool operator==(const GitHubCalendar&) const = default;
};

struct GitHubStreaks {
    qint64 current = 0;
    qint64 longest = 0;
    bool operator==(const GitHubStreaks&) const = default;
};

// Why a calendar could not be read; worded by the service.
class GitHubError : public std::exception {
public:
    enum class Kind { noSuchUser, unreadable };
    explicit GitHubError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return kind_ == Kind::noSuchUser ? "no such user" : "unreadable"; }

private:
    Kind kind_;
};

template <> struct JSONCodec<ContribDay> {
    static JSONValue encode(const ContribDay& d);
    static std::optional<ContribDay> decode(const JSONValue& v);
};
template <> struct JSONCodec<GitHubCalendar> {
    static JSONValue encode(const GitHubCalendar& c);
    static std::optional<GitHubCalendar> decode(const JSONValue& v);
};

// The rules over a contribution calendar and its reading from the web. Dates are
// "yyyy-MM-dd" texts read in UTC, so a date means one calendar day wherever the computer is.
namespace GitHubContrib {

inline constexpr double maxAge = 1'800'000;
// The public hosts, fixed in the code; tests pass a local server to fetch().
inline const QString webHost = QStringLiteral("https://github.com");
inline const QString fallbackHost = QStringLiteral("https://github-contributions-api.jogruber.de");

QString addDays(const QString& date, qint64 n);
int level(qint64 count, qint64 max);
GitHubStreaks streaks(const QList<ContribDay>& days, const QString& today);
qint64 yearTotal(const QList<ContribDay>& days, const QString& today);
qint64 count(const QList<ContribDay>& days, const QString& date);
QList<QList<std::optional<ContribDay>>> grid(const QList<ContribDay>& days, const QString& today, int weeks);
QString label(const ContribDay& day);
QString grouped(qint64 n);
std::optional<QString> streakKept(const std::optional<QList<ContribDay>>& before, const QList<ContribDay>& after,
                                  const QString& today);
QString ago(double t, double now);
bool validDate(const QString& date);

// The user name in what was typed (a name, "@name" or a profile address); GitHub's rule:
// ASCII letters, digits and single inner hyphens, 1 to 39 characters.
std::optional<QString> username(const QString& raw);
// The addresses of a checked name, percent-encoded all the same.
QString pageURL(const QString& user, const QString& host = webHost);
QString fallbackURL(const QString& user, const QString& host = fallbackHost);
QString profileURL(const QString& user, const QString& host = webHost);
std::optional<QList<ContribDay>> parseHTML(const QString& html);
std::optional<QList<ContribDay>> decodeFallback(const QByteArray& data);
qint64 countInLabel(const QString& text);
int clampLevel(int level, qint64 count);

// The user's days from the contributions page; with `fallback` (the user's choice: it sends
// the name to a third party), from the public contributions service when the page cannot be
// used. Throws GitHubError or the transport's HTTPTransportError.
QCoro::Task<QList<ContribDay>> fetch(QString user, HTTPClient& http, bool fallback, QString webHost = GitHubContrib::webHost,
                                     QString fallbackHost = GitHubContrib::fallbackHost);

} // namespace GitHubContrib

// The five colours of the graph's levels.
namespace GitHubPalette {
const QStringList& steps(bool dark, bool mono);
} // namespace GitHubPalette

} // namespace vetra
