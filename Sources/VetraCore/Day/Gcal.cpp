#include "VetraCore/Day/Gcal.h"

#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <QHash>
#include <unicode/timezone.h>
#include <vector>

namespace vetra {

// ---------------------------------------------------------------------------------------------
// Wire types

JSONValue JSONCodec<GcalCalendarEntry>::encode(const GcalCalendarEntry& e) {
    return JSONObjectBuilder()
        .set("id", e.id)
        .setIfPresent("summary", e.summary)
        .setIfPresent("summaryOverride", e.summaryOverride)
        .setIfPresent("primary", e.primary)
        .setIfPresent("selected", e.selected)
        .setIfPresent("hidden", e.hidden)
        .setIfPresent("deleted", e.deleted)
        .setIfPresent("accessRole", e.accessRole)
        .setIfPresent("backgroundColor", e.backgroundColor)
        .setIfPresent("timeZone", e.timeZone)
        .build();
}

std::optional<GcalCalendarEntry> JSONCodec<GcalCalendarEntry>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalCalendarEntry e;
    in.required("id", e.id);
    in.optional("summary", e.summary);
    in.optional("summaryOverride", e.summaryOverride);
    in.optional("primary", e.primary);
    in.optional("selected", e.selected);
    in.optional("hidden", e.hidden);
    in.optional("deleted", e.deleted);
    in.optional("accessRole", e.accessRole);
    in.optional("backgroundColor", e.backgroundColor);
    in.optional("timeZone", e.timeZone);
    return in.finish(e);
}

JSONValue JSONCodec<GoogleCalendarChoice>::encode(const GoogleCalendarChoice& c) {
    return JSONObjectBuilder()
        .set("id", c.id)
        .set("name", c.name)
        .set("primary", c.primary)
        .set("chosen", c.chosen)
        .setIfPresent("color", c.color)
        .build();
}

std::optional<GoogleCalendarChoice> JSONCodec<GoogleCalendarChoice>::decode(const JSONValue& v) {
    JSONFields in(v);
    GoogleCalendarChoice c;
    in.required("id", c.id);
    in.required("name", c.name);
    in.required("primary", c.primary);
    in.required("chosen", c.chosen);
    in.optional("color", c.color);
    return in.finish(c);
}

JSONValue JSONCodec<GcalTime>::encode(const GcalTime& t) {
    return JSONObjectBuilder()
        .setIfPresent("dateTime", t.dateTime)
        .setIfPresent("date", t.date)
        .setIfPresent("timeZone", t.timeZone)
        .build();
}

std::optional<GcalTime> JSONCodec<GcalTime>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalTime t;
    in.optional("dateTime", t.dateTime);
    in.optional("date", t.date);
    in.optional("timeZone", t.timeZone);
    return in.finish(t);
}

JSONValue JSONCodec<GcalAttendee>::encode(const GcalAttendee& a) {
    return JSONObjectBuilder()
        .setIfPresent("email", a.email)
        .setIfPresent("self", a.self)
        .setIfPresent("resource", a.resource)
        .setIfPresent("organizer", a.organizer)
        .setIfPresent("responseStatus", a.responseStatus)
        .build();
}

std::optional<GcalAttendee> JSONCodec<GcalAttendee>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalAttendee a;
    in.optional("email", a.email);
    in.optional("self", a.self);
    in.optional("resource", a.resource);
    in.optional("organizer", a.organizer);
    in.optional("responseStatus", a.responseStatus);
    return in.finish(a);
}

JSONValue JSONCodec<GcalEvent::Conference::EntryPoint>::encode(const GcalEvent::Conference::EntryPoint& p) {
    return JSONObjectBuilder().setIfPresent("entryPointType", p.entryPointType).setIfPresent("uri", p.uri).build();
}

std::optional<GcalEvent::Conference::EntryPoint>
JSONCodec<GcalEvent::Conference::EntryPoint>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalEvent::Conference::EntryPoint p;
    in.optional("entryPointType", p.entryPointType);
    in.optional("uri", p.uri);
    return in.finish(p);
}

JSONValue JSONCodec<GcalEvent::Conference>::encode(const GcalEvent::Conference& c) {
    return JSONObjectBuilder().setIfPresent("entryPoints", c.entryPoints).build();
}

std::optional<GcalEvent::Conference> JSONCodec<GcalEvent::Conference>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalEvent::Conference c;
    in.optional("entryPoints", c.entryPoints);
    return in.finish(c);
}

JSONValue JSONCodec<GcalEvent>::encode(const GcalEvent& e) {
    return JSONObjectBuilder()
        .set("id", e.id)
        .setIfPresent("status", e.status)
        .setIfPresent("summary", e.summary)
        .setIfPresent("location", e.location)
        .setIfPresent("description", e.description)
        .setIfPresent("start", e.start)
        .setIfPresent("end", e.end)
        .setIfPresent("iCalUID", e.iCalUID)
        .setIfPresent("recurringEventId", e.recurringEventId)
        .setIfPresent("attendees", e.attendees)
        .setIfPresent("hangoutLink", e.hangoutLink)
        .setIfPresent("conferenceData", e.conferenceData)
        .setIfPresent("htmlLink", e.htmlLink)
        .setIfPresent("eventType", e.eventType)
        .setIfPresent("transparency", e.transparency)
        .build();
}

std::optional<GcalEvent> JSONCodec<GcalEvent>::decode(const JSONValue& v) {
    JSONFields in(v);
    GcalEvent e;
    in.required("id", e.id);
    in.optional("status", e.status);
    in.optional("summary", e.summary);
    in.optional("location", e.location);
    in.optional("description", e.description);
    in.optional("start", e.start);
    in.optional("end", e.end);
    in.optional("iCalUID", e.iCalUID);
    in.optional("recurringEventId", e.recurringEventId);
    in.optional("attendees", e.attendees);
    in.optional("hangoutLink", e.hangoutLink);
    in.optional("conferenceData", e.conferenceData);
    in.optional("htmlLink", e.htmlLink);
    in.optional("eventType", e.eventType);
    in.optional("transparency", e.transparency);
    return in.finish(e);
}

// ---------------------------------------------------------------------------------------------
// Failures

namespace {

constexpr EnumRow<GcalFailureKind> kGcalFailureKinds[] = {
    {GcalFailureKind::not_connected, "not_connected"},
    {GcalFailureKind::no_scope, "no_scope"},
    {GcalFailureKind::api_disabled, "api_disabled"},
    {GcalFailureKind::consent_revoked, "consent_revoked"},
    {GcalFailureKind::offline, "offline"},
    {GcalFailureKind::rate_limited, "rate_limited"},
    {GcalFailureKind::server, "server"},
    {GcalFailureKind::unknown, "unknown"}};

constexpr EnumRow<GcalFailureKind> kGcalFailureSentences[] = {
    {GcalFailureKind::not_connected, "Google is not connected. Connect it in Setup."},
    {GcalFailureKind::no_scope, "Google is connected for mail only. Tap Add Calendar in Setup."},
    {GcalFailureKind::api_disabled, "The Google Calendar API is off in your Cloud project. Turn it on in the "
                                    "Google Cloud Console (step 2 of the Google row's steps in Setup), then Retry."},
    {GcalFailureKind::consent_revoked, "Google access was withdrawn. Connect again in Setup."},
    {GcalFailureKind::offline, "No network, so Google Calendar could not be reached."},
    {GcalFailureKind::rate_limited, "Google Calendar is rate limiting Pindle. Try again in a minute."},
    {GcalFailureKind::server, "Google Calendar had a server error. Try again shortly."},
    {GcalFailureKind::unknown, "Google Calendar could not be read."}};

QByteArray gcalWhat(GcalFailureKind kind, const std::optional<QString>& detail) {
    QString text = QStringLiteral("google calendar: ") + rawValue(kind);
    if (detail) text += QStringLiteral(" (") + *detail + QLatin1Char(')');
    return text.toUtf8();
}

} // namespace

QString rawValue(GcalFailureKind kind) { return rawText(kGcalFailureKinds, kind); }
std::optional<GcalFailureKind> parseGcalFailureKind(const QString& raw) { return parseText(kGcalFailureKinds, raw); }

GcalError::GcalError(GcalFailureKind kind, std::optional<QString> detail)
    : kind_(kind), detail_(std::move(detail)), what_(gcalWhat(kind_, detail_)) {}

QString GcalError::sentence() const { return Gcal::sentence(kind_); }

namespace Gcal {

QList<GcalFailureKind> allFailureKinds() { return enumCases(kGcalFailureKinds); }
QString sentence(GcalFailureKind kind) { return QString::fromUtf8(enumText(kGcalFailureSentences, kind)); }
bool setupFix(GcalFailureKind kind) {
    return kind == GcalFailureKind::not_connected || kind == GcalFailureKind::no_scope ||
           kind == GcalFailureKind::consent_revoked;
}

QString api() { return QStringLiteral("https://www.googleapis.com/calendar/v3"); }

namespace {

const JSRegex& gcalRateRe() {
    static const JSRegex re(QStringLiteral("rateLimitExceeded|userRateLimitExceeded|quotaExceeded"), QStringLiteral("i"));
    return re;
}
const JSRegex& gcalDisabledRe() {
    static const JSRegex re(QStringLiteral("accessNotConfigured|SERVICE_DISABLED"), QStringLiteral("i"));
    return re;
}
const JSRegex& gcalScopeRe() {
    static const JSRegex re(
        QStringLiteral("insufficientPermissions|ACCESS_TOKEN_SCOPE_INSUFFICIENT|insufficient authentication scopes"),
        QStringLiteral("i"));
    return re;
}

// A text member of an object, absent for any other kind.
std::optional<QString> gcalTextOf(const std::optional<JSONValue>& v) { return v ? v->string() : std::nullopt; }

// The "reason" of the first element of an array member.
std::optional<QString> gcalFirstReason(const JSONValue& object, const QString& key) {
    const auto list = object[key];
    if (!list || list->items().isEmpty()) return std::nullopt;
    const JSONValue& first = list->items().first();
    if (first.kind() != JSONValue::Kind::Object) return std::nullopt;
    return gcalTextOf(first[QStringLiteral("reason")]);
}

} // namespace

QString reasonOf(const QString& body) {
    const auto parsed = JSONValue::parse(body);
    if (!parsed || parsed->kind() != JSONValue::Kind::Object || !(*parsed)[QStringLiteral("error")])
        return body.left(80);
    const JSONValue error = *(*parsed)[QStringLiteral("error")];
    if (error.kind() != JSONValue::Kind::Object) return QString();
    QStringList parts;
    for (const auto& part : {gcalFirstReason(error, QStringLiteral("errors")), gcalFirstReason(error, QStringLiteral("details")),
                             gcalTextOf(error[QStringLiteral("status")])})
        if (part && !part->isEmpty()) parts << *part;
    if (const auto message = gcalTextOf(error[QStringLiteral("message")]); message && !message->isEmpty())
        parts << message->left(80);
    return parts.join(QLatin1Char(' '));
}

GcalError classifyHttp(int status, const QString& body) {
    const QString reason = reasonOf(body);
    if (status == 401) return GcalError(GcalFailureKind::consent_revoked, reason);
    if (status == 429) return GcalError(GcalFailureKind::rate_limited, reason);
    if (gcalRateRe().test(reason)) return GcalError(GcalFailureKind::rate_limited, reason);
    if (status == 403) {
        if (gcalDisabledRe().test(reason)) return GcalError(GcalFailureKind::api_disabled, reason);
        if (gcalScopeRe().test(reason)) return GcalError(GcalFailureKind::no_scope, reason);
        return GcalError(GcalFailureKind::unknown, QStringLiteral("403 ") + reason);
    }
    if (status > 499) return GcalError(GcalFailureKind::server, reason);
    return GcalError(GcalFailureKind::unknown, QString::number(status) + QLatin1Char(' ') + reason);
}

GcalError failureOf(const std::optional<QString>& kind, const std::optional<QString>& message) {
    const QString k = kind.value_or(QString());
    if (k == QStringLiteral("no_client") || k == QStringLiteral("not_connected"))
        return GcalError(GcalFailureKind::not_connected);
    if (k == QStringLiteral("consent_revoked") || k == QStringLiteral("token_expired"))
        return GcalError(GcalFailureKind::consent_revoked);
    if (k == QStringLiteral("offline")) return GcalError(GcalFailureKind::offline);
    if (k == QStringLiteral("rate_limited")) return GcalError(GcalFailureKind::rate_limited);
    if (k == QStringLiteral("server")) return GcalError(GcalFailureKind::server);
    if (!message) return GcalError(GcalFailureKind::unknown);
    return GcalError(GcalFailureKind::unknown, Text::graphemePrefix(*message, 80));
}

GcalError failureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const GcalError& e) {
        return e;
    } catch (const GmailError& e) {
        return failureOf(rawValue(e.kind()), e.detail());
    } catch (const HTTPTransportError&) {
        return GcalError(GcalFailureKind::offline);
    } catch (const std::exception& e) {
        return GcalError(GcalFailureKind::unknown, Text::graphemePrefix(QString::fromUtf8(e.what()), 80));
    } catch (...) {
        return GcalError(GcalFailureKind::unknown, QStringLiteral("unknown error"));
    }
}

// ---------------------------------------------------------------------------------------------
// Calendar list and choice

namespace {
bool usableEntry(const GcalCalendarEntry& e) {
    return !e.deleted.value_or(false) && e.accessRole.value_or(QString()) != QStringLiteral("freeBusyReader");
}
} // namespace

QList<GcalCalendarEntry> chooseCalendars(const QList<GcalCalendarEntry>& entries,
                                         const std::optional<QStringList>& chosen) {
    QList<GcalCalendarEntry> out;
    for (const GcalCalendarEntry& e : entries) {
        if (!usableEntry(e)) continue;
        const bool take = chosen ? chosen->contains(e.id)
                                 : (e.primary.value_or(false) ||
                                    (e.selected.value_or(false) && !e.hidden.value_or(false)));
        if (take) out.append(e);
    }
    return out;
}

QString calendarName(const GcalCalendarEntry& entry) {
    QString name = entry.id;
    if (entry.summaryOverride && !entry.summaryOverride->isEmpty())
        name = *entry.summaryOverride;
    else if (entry.summary && !entry.summary->isEmpty())
        name = *entry.summary;
    return jsTrimmed(name);
}

QList<GoogleCalendarChoice> calendarChoices(const QList<GcalCalendarEntry>& entries,
                                            const std::optional<QStringList>& chosen) {
    QStringList chosenIds;
    for (const GcalCalendarEntry& e : chooseCalendars(entries, chosen)) chosenIds << e.id;
    QList<GoogleCalendarChoice> out;
    for (const GcalCalendarEntry& e : entries) {
        if (!usableEntry(e)) continue;
        out.append({e.id, calendarName(e), e.primary.value_or(false), chosenIds.contains(e.id), e.backgroundColor});
    }
    std::stable_sort(out.begin(), out.end(), [](const GoogleCalendarChoice& a, const GoogleCalendarChoice& b) {
        if (a.primary != b.primary) return a.primary;
        return JSFormat::localeCompare(a.name, b.name) < 0;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Zones, the window and the mapping

namespace {

constexpr double kGcalDayMs = 86400000.0;

// The zone named by an IANA identifier, or nothing when ICU does not know the name.
std::shared_ptr<const icu::TimeZone> gcalKnownZone(const QString& tz) {
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const icu::TimeZone>> cache;
    std::lock_guard lock(mutex);
    if (const auto it = cache.constFind(tz); it != cache.cend()) return *it;
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz.toStdString())));
    icu::UnicodeString id;
    zone->getID(id);
    if (id == icu::UnicodeString("Etc/Unknown")) zone.reset();
    if (cache.size() > 64) cache.clear();
    cache.insert(tz, zone);
    return zone;
}

// The day a date names, or none where no Date could hold it (Date.UTC gives NaN there); the
// bound also keeps the day arithmetic of a seventeen-digit year from overflowing.
std::optional<qint64> dayNumber(const Ymd& d) {
    constexpr qint64 far = 1'000'000;
    if (std::abs(d.year) > far || std::abs(d.month) > far || std::abs(d.day) > far) return std::nullopt;
    return Clock::daysFromCivil(d.year, d.month, d.day);
}

QString shiftedDate(const QString& date, qint64 days) {
    const auto day = dayNumber(ymd(date));
    return day ? JSDate::iso(double(*day + days) * kGcalDayMs).left(10) : QString();
}

} // namespace

double tzOffsetMs(double ms, const QString& tz) {
    const auto zone = gcalKnownZone(tz);
    if (!zone) return 0;
    const double at = std::floor(ms / 1000.0) * 1000.0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(at, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return static_cast<double>(raw) + dst;
}

Ymd ymd(const QString& date) {
    QList<qint64> numbers;
    for (const QString& piece : date.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok, 10);
        numbers << (ok ? n : 0);
    }
    Ymd out;
    if (numbers.size() >= 1) out.year = numbers[0];
    if (numbers.size() >= 2) out.month = numbers[1];
    if (numbers.size() >= 3) out.day = numbers[2];
    return out;
}

double zonedMidnight(const QString& date, const QString& tz) {
    const auto day = dayNumber(ymd(date));
    if (!day) return std::numeric_limits<double>::quiet_NaN();
    const double x = double(*day) * kGcalDayMs;
    const double guess = x - tzOffsetMs(x, tz);
    return x - tzOffsetMs(guess, tz);
}

QString zonedDate(double ms, const QString& tz) {
    const LocalCal cal = gcalKnownZone(tz) ? LocalCal(tz.toUtf8()) : LocalCal::current();
    const LocalCal::Parts p = cal.parts(ms);
    return QStringLiteral("%1-%2-%3")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month + 1, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'));
}

QString iso(double ms) {
    QString text = JSDate::iso(ms);
    if (text.endsWith(QStringLiteral(".000Z"))) text = text.left(text.size() - 5) + QLatin1Char('Z');
    return text;
}

QString systemTimeZone() { return QString::fromUtf8(LocalCal::current().timeZoneId()); }

Window dayWindow(double now, const QString& tz) {
    const QString d = zonedDate(now, tz);
    return {zonedMidnight(d, tz), zonedMidnight(shiftedDate(d, 1), tz), zonedMidnight(shiftedDate(d, 2), tz),
            zonedMidnight(shiftedDate(d, calendarDays), tz)};
}

std::optional<Meeting::Link> meetingOf(const GcalEvent& event) {
    const QString https = QStringLiteral("https://");
    if (event.hangoutLink && event.hangoutLink->startsWith(https)) return Meeting::Link{*event.hangoutLink, MeetingKind::meet};
    if (event.conferenceData && event.conferenceData->entryPoints)
        for (const auto& p : *event.conferenceData->entryPoints)
            if (p.entryPointType == QStringLiteral("video") && p.uri && p.uri->startsWith(https))
                return Meeting::Link{*p.uri, Meeting::kindOf(*p.uri)};
    return Meeting::findLink({event.location, event.description});
}

QList<DayEvent> mapEvents(const QList<GcalEvent>& events, const GcalCalendarEntry& calendar, const QString& tz) {
    const QString name = calendarName(calendar);
    QList<DayEvent> out;
    for (const GcalEvent& g : events) {
        if (g.status == QStringLiteral("cancelled") || g.eventType == QStringLiteral("workingLocation")) continue;
        if (g.attendees) {
            const auto me = std::find_if(g.attendees->cbegin(), g.attendees->cend(),
                                         [](const GcalAttendee& a) { return a.self.value_or(false); });
            if (me != g.attendees->cend() && me->responseStatus == QStringLiteral("declined")) continue;
        }
        if (!g.start) continue;
        double start = 0, end = 0;
        bool allDay = false;
        if (g.start->date) {
            start = zonedMidnight(*g.start->date, tz);
            end = (g.end && g.end->date) ? zonedMidnight(*g.end->date, tz)
                                         : zonedMidnight(shiftedDate(*g.start->date, 1), tz);
            allDay = true;
        } else {
            const auto s = g.start->dateTime ? Clock::parseISO(*g.start->dateTime) : std::nullopt;
            if (!s) continue;
            start = *s;
            end = *s;
            if (g.end && g.end->dateTime) {
                const auto e = Clock::parseISO(*g.end->dateTime);
                if (!e) continue;
                end = *e;
            }
        }
        // A date no calendar day can be (a year of seventeen digits) makes no event.
        if (!JSDate::valid(start) || !JSDate::valid(end)) continue;
        DayEvent e;
        e.id = QStringLiteral("gcal:") + calendar.id + QLatin1Char(':') + g.id;
        e.title = jsTrimmed(g.summary && !g.summary->isEmpty() ? *g.summary : QStringLiteral("(No title)"));
        e.start = iso(start);
        e.end = iso(end);
        e.allDay = allDay;
        if (g.location) {
            const QString where = jsTrimmed(*g.location);
            if (!where.isEmpty()) e.location = where;
        }
        e.calendar = name;
        if (g.htmlLink && g.htmlLink->startsWith(QStringLiteral("https://"))) e.link = g.htmlLink;
        e.origin = DayEventOrigin::google;
        e.sourceLabel = calendar.primary.value_or(false) ? QStringLiteral("Google Calendar")
                                                         : QStringLiteral("Google Calendar, ") + name;
        if (const auto m = meetingOf(g)) {
            e.meetingUrl = m->url;
            e.meetingKind = m->kind;
        }
        qint64 people = 0;
        if (g.attendees)
            for (const GcalAttendee& a : *g.attendees)
                if (!a.resource.value_or(false)) ++people;
        if (people > 0) e.attendees = people;
        if (g.transparency == QStringLiteral("transparent")) e.free = true;
        e.uid = g.iCalUID;
        out.append(e);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Merge and split

QString jsNum(double x) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (!std::isfinite(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double t = std::trunc(x);
    if (std::fabs(t) >= 9.2e18) return QString::number(t, 'f', 0);
    return QString::number(static_cast<qint64>(t));
}

namespace {
// Runs of white space folded into one blank, by the white-space class of the regular
// expression engine ("\s": tab, line feed, form feed, carriage return and the space, line and
// paragraph separators), without building a matcher for every title.
bool gcalRegexSpace(QChar c) {
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
        return true;
    default:
        break;
    }
    const QChar::Category k = c.category();
    return k == QChar::Separator_Space || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

QString gcalFoldSpaces(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (gcalRegexSpace(c)) {
            if (!inRun) out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

QString shapeKeyAt(const DayEvent& e, double start, double end) {
    const QString title = gcalFoldSpaces(jsTrimmed(e.title).toLower());
    if (e.allDay) return title + QLatin1Char('|') + jsNum(start) + QStringLiteral("|all-day");
    return title + QLatin1Char('|') + jsNum(start) + QLatin1Char('|') + jsNum(end);
}
} // namespace

QString shapeKey(const DayEvent& event) { return shapeKeyAt(event, event.startMs(), event.endMs()); }

Merged mergeEvents(const QList<DayEvent>& desktop, const QList<DayEvent>& google) {
    return mergeEvents(QList<DayEvent>(desktop), QList<DayEvent>(google));
}

Merged mergeEvents(QList<DayEvent>&& desktop, QList<DayEvent>&& google) {
    // The kept events are pointed at, and moved once, in their final order.
    struct Entry {
        DayEvent* e = nullptr;
        double start = 0;
        bool mirrored = false;
    };
    std::vector<Entry> result;
    result.reserve(size_t(desktop.size() + google.size()));
    QHash<QString, qsizetype> byIdentity, byShape;
    byShape.reserve(google.size());
    qint64 merged = 0;
    const auto identityKey = [](const DayEvent& e, double start) {
        return jsTrimmed(*e.uid).toLower() + QLatin1Char('|') + jsNum(start);
    };
    for (DayEvent& e : google) {
        const double start = e.startMs();
        const QString shape = shapeKeyAt(e, start, e.endMs());
        std::optional<QString> identity;
        if (e.uid) identity = identityKey(e, start);
        if ((identity && byIdentity.contains(*identity)) || byShape.contains(shape)) {
            ++merged;
            continue;
        }
        const auto at = qsizetype(result.size());
        result.push_back({&e, start, false});
        if (identity) byIdentity.insert(*identity, at);
        byShape.insert(shape, at);
    }
    for (DayEvent& e : desktop) {
        const double start = e.startMs();
        qsizetype twin = -1;
        if (e.uid) twin = byIdentity.value(identityKey(e, start), -1);
        if (twin < 0) twin = byShape.value(shapeKeyAt(e, start, e.endMs()), -1);
        if (twin >= 0) {
            result[size_t(twin)].mirrored = true;
            ++merged;
            continue;
        }
        result.push_back({&e, start, false});
    }
    // Unreadable starts sort after every readable one, so the order stays a strict weak one.
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        const bool an = std::isnan(a.start), bn = std::isnan(b.start);
        if (an != bn) return bn;
        if (!an && a.start != b.start) return a.start < b.start;
        if (a.e->allDay != b.e->allDay) return a.e->allDay;
        return JSFormat::localeCompare(a.e->title, b.e->title) < 0;
    });
    Merged out;
    out.merged = merged;
    out.events.reserve(qsizetype(result.size()));
    for (const Entry& entry : result) {
        if (entry.mirrored) entry.e->mirrored = true;
        out.events.append(std::move(*entry.e));
    }
    return out;
}

namespace {
enum class GcalDayPart { today, tomorrow, later, none };

GcalDayPart gcalPartOf(const DayEvent& e, const Gcal::Window& window) {
    const double s = e.startMs();
    const double end = e.endMs();
    if (!std::isnan(end) && s < window.tomorrow && end > window.today) return GcalDayPart::today;
    if (s >= window.tomorrow && s < window.after) return GcalDayPart::tomorrow;
    if (s >= window.after && s < window.end) return GcalDayPart::later;
    return GcalDayPart::none;
}
} // namespace

Split splitDays(const QList<DayEvent>& events, const Window& window) { return splitDays(QList<DayEvent>(events), window); }

Split splitDays(QList<DayEvent>&& events, const Window& window) {
    // Each day's list is sized before it is filled: events are large, and growing three lists
    // a step at a time moves every one of them again and again.
    std::vector<GcalDayPart> parts;
    parts.reserve(size_t(events.size()));
    qsizetype counts[3] = {0, 0, 0};
    for (const DayEvent& e : events) {
        parts.push_back(gcalPartOf(e, window));
        if (parts.back() != GcalDayPart::none) ++counts[int(parts.back())];
    }
    Split out;
    out.today.reserve(counts[0]);
    out.tomorrow.reserve(counts[1]);
    out.later.reserve(counts[2]);
    for (qsizetype i = 0; i < events.size(); ++i) {
        DayEvent& e = events[i];
        switch (parts[size_t(i)]) {
        case GcalDayPart::today:
            out.today.append(std::move(e));
            break;
        case GcalDayPart::tomorrow:
            out.tomorrow.append(std::move(e));
            break;
        case GcalDayPart::later:
            out.later.append(std::move(e));
            break;
        case GcalDayPart::none:
            break;
        }
    }
    return out;
}

SplitCounts splitCounts(const QList<DayEvent>& events, const Window& window) {
    SplitCounts out;
    for (const DayEvent& e : events) {
        switch (gcalPartOf(e, window)) {
        case GcalDayPart::today:
            ++out.today;
            break;
        case GcalDayPart::tomorrow:
            ++out.tomorrow;
            break;
        case GcalDayPart::later:
            ++out.later;
            break;
        case GcalDayPart::none:
            break;
        }
    }
    return out;
}

} // namespace Gcal

} // namespace vetra
