#pragma once

#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Support/HTTPClient.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <utility>

namespace vetra {

class GoogleAuth;

// Where the calendar client gets its bearer tokens. Both throw the sign-in's errors.
class GcalAuth {
public:
    virtual ~GcalAuth() = default;
    // A token that is good for at least another minute; never opens the browser sign-in.
    virtual QCoro::Task<QString> accessToken() = 0;
    // A new token from the refresh token, whatever the age of the current one.
    virtual QCoro::Task<QString> forceRefresh() = 0;
};

// The app's Google sign-in as a calendar token source.
class GoogleGcalAuth : public GcalAuth {
public:
    explicit GoogleGcalAuth(GoogleAuth& google) : google_(google) {}
    QCoro::Task<QString> accessToken() override;
    QCoro::Task<QString> forceRefresh() override;

private:
    GoogleAuth& google_;
};

// Reads the user's Google calendars and their events from the Calendar v3 REST interface. Keeps
// no state; every failure leaves it as a GcalError. Its coroutines run on the awaiting thread.
class GcalClient {
public:
    // `api` is the base address; only tests pass another one (a local fake server).
    GcalClient(GcalAuth& auth, HTTPClient& http, int concurrency, QString api = Gcal::api());

    QCoro::Task<QList<GcalCalendarEntry>> calendars() const;
    QCoro::Task<QList<GcalEvent>> events(QString calendarId, double timeMin, double timeMax, QString tz) const;
    struct WindowResult {
        QList<DayEvent> events;
        qint64 skipped = 0;
    };
    // The events of all calendars, at most `concurrency` read at once, in calendar-list order.
    // A calendar failing as `unknown` is skipped and counted; any other failure fails the whole.
    QCoro::Task<WindowResult> window(QList<GcalCalendarEntry> calendars, double from, double to, QString tz) const;

    // "key=value&..." with each value percent-encoded (alphanumerics and "-._~" kept).
    static QString query(const QList<std::pair<QString, QString>>& pairs);

    // At most this many pages are read of the calendar list and of one calendar's events.
    static constexpr int calendarListPages = 10;
    static constexpr int eventPages = 5;

private:
    QCoro::Task<JSONValue> call(QString path, bool refreshed) const;

    GcalAuth& auth_;
    HTTPClient& http_;
    int concurrency_;
    QString api_;
};

} // namespace vetra
