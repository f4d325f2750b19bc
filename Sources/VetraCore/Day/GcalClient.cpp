#include "VetraCore/Day/GcalClient.h"

#include "VetraCore/Mail/GoogleAuth.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"

#include <memory>
#include <vector>

namespace vetra {

QCoro::Task<QString> GoogleGcalAuth::accessToken() {
    QString token = co_await google_.accessToken(false);
    co_return token;
}
QCoro::Task<QString> GoogleGcalAuth::forceRefresh() {
    QString token = co_await google_.forceRefresh();
    co_return token;
}

GcalClient::GcalClient(GcalAuth& auth, HTTPClient& http, int concurrency, QString api)
    : auth_(auth), http_(http), concurrency_(concurrency), api_(std::move(api)) {}

QString GcalClient::query(const QList<std::pair<QString, QString>>& pairs) {
    QStringList parts;
    for (const auto& [key, value] : pairs) parts << key + QLatin1Char('=') + Text::percentEncodeAlnum(value, u"-._~");
    return parts.join(QLatin1Char('&'));
}

namespace {

// One decoded page of a list answer: its items (none when missing) and the next page's token.
template <class T> struct GcalPage {
    QList<T> items;
    std::optional<QString> next;
};

template <class T> GcalPage<T> gcalDecodePage(const JSONValue& body) {
    JSONFields in(body);
    std::optional<QList<T>> items;
    std::optional<QString> next;
    in.optional("items", items);
    in.optional("nextPageToken", next);
    if (!in.ok()) throw GcalError(GcalFailureKind::unknown, QStringLiteral("bad JSON"));
    return {items.value_or(QList<T>()), next};
}

} // namespace

QCoro::Task<JSONValue> GcalClient::call(QString path, bool refreshed) const {
    QString token;
    try {
        token = co_await auth_.accessToken();
    } catch (...) {
        throw Gcal::failureOf(std::current_exception());
    }
    HTTPRequest request;
    request.method = QStringLiteral("GET");
    request.url = api_ + path;
    request.headers.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + token);
    request.timeout = 30;
    HTTPResponse response;
    try {
        response = co_await http_.send(request);
    } catch (const HTTPTransportError& e) {
        throw GcalError(GcalFailureKind::offline, e.code());
    } catch (...) {
        throw GcalError(GcalFailureKind::offline);
    }
    if (response.status == 401 && !refreshed) {
        try {
            co_await auth_.forceRefresh();
        } catch (...) {
            throw Gcal::failureOf(std::current_exception());
        }
        JSONValue again = co_await call(path, true);
        co_return again;
    }
    if (!response.ok()) throw Gcal::classifyHttp(response.status, response.text());
    const auto json = JSONValue::parse(response.body);
    if (!json || json->kind() != JSONValue::Kind::Object) throw GcalError(GcalFailureKind::unknown, QStringLiteral("bad JSON"));
    co_return *json;
}

QCoro::Task<QList<GcalCalendarEntry>> GcalClient::calendars() const {
    QList<GcalCalendarEntry> all;
    std::optional<QString> token;
    for (int page = 0; page < calendarListPages; ++page) {
        QList<std::pair<QString, QString>> pairs{{QStringLiteral("maxResults"), QStringLiteral("250")}};
        if (token) pairs.append({QStringLiteral("pageToken"), *token});
        const JSONValue body = co_await call(QStringLiteral("/users/me/calendarList?") + query(pairs), false);
        const auto decoded = gcalDecodePage<GcalCalendarEntry>(body);
        all << decoded.items;
        token = decoded.next;
        if (!token) break;
    }
    co_return all;
}

QCoro::Task<QList<GcalEvent>> GcalClient::events(QString calendarId, double timeMin, double timeMax, QString tz) const {
    QList<GcalEvent> all;
    std::optional<QString> token;
    const QString path = QStringLiteral("/calendars/") + Text::percentEncodeAlnum(calendarId, u"-_.!~*'()") +
                         QStringLiteral("/events?");
    for (int page = 0; page < eventPages; ++page) {
        QList<std::pair<QString, QString>> pairs{
            {QStringLiteral("timeMin"), JSDate::iso(timeMin)},
            {QStringLiteral("timeMax"), JSDate::iso(timeMax)},
            {QStringLiteral("singleEvents"), QStringLiteral("true")},
            {QStringLiteral("orderBy"), QStringLiteral("startTime")},
            {QStringLiteral("showDeleted"), QStringLiteral("false")},
            {QStringLiteral("maxResults"), QStringLiteral("250")},
            {QStringLiteral("timeZone"), tz},
            {QStringLiteral("fields"),
             QStringLiteral("items(id,status,summary,location,description,start,end,iCalUID,recurringEventId,"
                            "attendees(self,resource,responseStatus),hangoutLink,conferenceData(entryPoints("
                            "entryPointType,uri)),htmlLink,eventType,transparency),nextPageToken")}};
        if (token) pairs.append({QStringLiteral("pageToken"), *token});
        const JSONValue body = co_await call(path + query(pairs), false);
        const auto decoded = gcalDecodePage<GcalEvent>(body);
        all << decoded.items;
        token = decoded.next;
        if (!token) break;
    }
    co_return all;
}

namespace {

// What the readers of one window share: the next calendar to read, the results by position,
// and the first failure that ends the window.
struct GcalWindowState {
    QList<GcalCalendarEntry> calendars;
    qsizetype next = 0;
    std::vector<std::optional<QList<DayEvent>>> results;
    qint64 skipped = 0;
    std::optional<GcalError> failure;
};

QCoro::Task<void> gcalWindowReader(const GcalClient* client, std::shared_ptr<GcalWindowState> state, double from,
                                   double to, QString tz) {
    while (!state->failure && state->next < state->calendars.size()) {
        const qsizetype at = state->next++;
        const GcalCalendarEntry entry = state->calendars[at];
        try {
            const QList<GcalEvent> events = co_await client->events(entry.id, from, to, tz);
            state->results[size_t(at)] = Gcal::mapEvents(events, entry, tz);
        } catch (...) {
            const GcalError failure = Gcal::failureOf(std::current_exception());
            if (failure.kind() == GcalFailureKind::unknown)
                ++state->skipped;
            else if (!state->failure)
                state->failure = failure;
        }
    }
}

} // namespace

QCoro::Task<GcalClient::WindowResult> GcalClient::window(QList<GcalCalendarEntry> calendars, double from, double to,
                                                         QString tz) const {
    auto state = std::make_shared<GcalWindowState>();
    state->calendars = std::move(calendars);
    state->results.resize(size_t(state->calendars.size()));
    // Each reader takes the next calendar as soon as its read ends, so never more than
    // `concurrency` reads are in flight and none waits for a slower neighbour.
    const qsizetype readers = std::min<qsizetype>(state->calendars.size(), std::max(concurrency_, 0));
    std::vector<QCoro::Task<void>> running;
    for (qsizetype i = 0; i < readers; ++i) running.push_back(gcalWindowReader(this, state, from, to, tz));
    for (auto& reader : running) co_await reader;
    if (state->failure) throw *state->failure;
    WindowResult out;
    out.skipped = state->skipped;
    for (const auto& events : state->results)
        if (events) out.events << *events;
    co_return out;
}

} // namespace vetra
