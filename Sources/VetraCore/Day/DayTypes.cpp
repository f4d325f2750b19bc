#include "VetraCore/Day/DayTypes.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"

#include <limits>

namespace vetra {

namespace {

constexpr EnumRow<DaySourceId> kDaySourceIds[] = {
    {DaySourceId::today, "today"},       {DaySourceId::reminders, "reminders"}, {DaySourceId::calendar, "calendar"},
    {DaySourceId::google, "google"},     {DaySourceId::obsidian, "obsidian"},   {DaySourceId::github, "github"}};
// The words beside an item or a status line. The desktop's own calendar store is named as the
// desktop's, not after the program that shows it (GNOME Calendar, Evolution, KOrganizer...).
constexpr EnumRow<DaySourceId> kDaySourceLabels[] = {
    {DaySourceId::today, "Typed here"},       {DaySourceId::reminders, "Reminders"},
    {DaySourceId::calendar, "Desktop Calendar"}, {DaySourceId::google, "Google Calendar"},
    {DaySourceId::obsidian, "Obsidian"},      {DaySourceId::github, "GitHub"}};
constexpr EnumRow<DaySourceState> kDaySourceStates[] = {{DaySourceState::ok, "ok"},
                                                        {DaySourceState::denied, "denied"},
                                                        {DaySourceState::off, "off"},
                                                        {DaySourceState::error, "error"},
                                                        {DaySourceState::unavailable, "unavailable"}};
constexpr EnumRow<DayWriteBack> kDayWriteBacks[] = {
    {DayWriteBack::reminder, "reminder"}, {DayWriteBack::checkbox, "checkbox"}, {DayWriteBack::none, "none"}};
constexpr EnumRow<DayPriority> kDayPriorities[] = {
    {DayPriority::p0, "p0"}, {DayPriority::p1, "p1"}, {DayPriority::p2, "p2"}};
// "macos" is the desktop calendar's origin as the day's JSON has always written it.
constexpr EnumRow<DayEventOrigin> kDayEventOrigins[] = {{DayEventOrigin::desktop, "macos"},
                                                        {DayEventOrigin::google, "google"}};
constexpr EnumRow<MeetingKind> kMeetingKinds[] = {{MeetingKind::meet, "meet"},
                                                  {MeetingKind::zoom, "zoom"},
                                                  {MeetingKind::teams, "teams"},
                                                  {MeetingKind::webex, "webex"},
                                                  {MeetingKind::other, "other"}};

double readDayTime(const QString& text) {
    const auto ms = Clock::parseISO(text);
    return ms ? *ms : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

QString rawValue(DaySourceId v) { return rawText(kDaySourceIds, v); }
QString rawValue(DaySourceState v) { return rawText(kDaySourceStates, v); }
QString rawValue(DayWriteBack v) { return rawText(kDayWriteBacks, v); }
QString rawValue(DayPriority v) { return rawText(kDayPriorities, v); }
QString rawValue(DayEventOrigin v) { return rawText(kDayEventOrigins, v); }
QString rawValue(MeetingKind v) { return rawText(kMeetingKinds, v); }
std::optional<DaySourceId> parseDaySourceId(const QString& raw) { return parseText(kDaySourceIds, raw); }
std::optional<DaySourceState> parseDaySourceState(const QString& raw) { return parseText(kDaySourceStates, raw); }
std::optional<DayWriteBack> parseDayWriteBack(const QString& raw) { return parseText(kDayWriteBacks, raw); }
std::optional<DayPriority> parseDayPriority(const QString& raw) { return parseText(kDayPriorities, raw); }
std::optional<DayEventOrigin> parseDayEventOrigin(const QString& raw) { return parseText(kDayEventOrigins, raw); }
std::optional<MeetingKind> parseMeetingKind(const QString& raw) { return parseText(kMeetingKinds, raw); }

namespace DaySources {
QList<DaySourceId> all() { return enumCases(kDaySourceIds); }
QString label(DaySourceId id) { return rawText(kDaySourceLabels, id); }
} // namespace DaySources

double DayEvent::startMs() const { return readDayTime(start); }
double DayEvent::endMs() const { return readDayTime(end); }

DaySourceStatus::DaySourceStatus(DaySourceId id, DaySourceState state, QString detail, qint64 count, bool retryable,
                                 std::optional<bool> fixInSetup)
    : id(id), label(DaySources::label(id)), state(state), detail(std::move(detail)), count(count),
      retryable(retryable), fixInSetup(fixInSetup) {}

DayView DayView::empty() {
    DayView v;
    v.refreshing = true;
    return v;
}

QList<DayEvent> DayView::upcoming() const {
    QList<DayEvent> all;
    all.reserve(events.size() + tomorrow.size() + later.size());
    all << events << tomorrow << later;
    return all;
}

std::optional<DaySourceStatus> DayView::source(DaySourceId id) const {
    for (const DaySourceStatus& s : sources)
        if (s.id == id) return s;
    return std::nullopt;
}

JSONValue JSONCodec<DayEvent>::encode(const DayEvent& e) {
    return JSONObjectBuilder()
        .set("id", e.id)
        .set("title", e.title)
        .set("start", e.start)
        .set("end", e.end)
        .set("allDay", e.allDay)
        .setIfPresent("location", e.location)
        .set("calendar", e.calendar)
        .setIfPresent("link", e.link)
        .set("origin", e.origin)
        .set("sourceLabel", e.sourceLabel)
        .setIfPresent("meetingUrl", e.meetingUrl)
        .setIfPresent("meetingKind", e.meetingKind)
        .setIfPresent("attendees", e.attendees)
        .setIfPresent("free", e.free)
        .setIfPresent("uid", e.uid)
        .setIfPresent("mirrored", e.mirrored)
        .build();
}

std::optional<DayEvent> JSONCodec<DayEvent>::decode(const JSONValue& v) {
    JSONFields in(v);
    DayEvent e;
    in.required("id", e.id);
    in.required("title", e.title);
    in.required("start", e.start);
    in.required("end", e.end);
    in.required("allDay", e.allDay);
    in.optional("location", e.location);
    in.required("calendar", e.calendar);
    in.optional("link", e.link);
    in.required("origin", e.origin);
    in.required("sourceLabel", e.sourceLabel);
    in.optional("meetingUrl", e.meetingUrl);
    in.optional("meetingKind", e.meetingKind);
    in.optional("attendees", e.attendees);
    in.optional("free", e.free);
    in.optional("uid", e.uid);
    in.optional("mirrored", e.mirrored);
    return in.finish(e);
}

JSONValue JSONCodec<DayItem>::encode(const DayItem& i) {
    return JSONObjectBuilder()
        .set("id", i.id)
        .set("source", i.source)
        .set("sourceLabel", i.sourceLabel)
        .set("title", i.title)
        .set("note", i.note)
        .setIfPresent("due", i.due)
        .set("done", i.done)
        .setIfPresent("link", i.link)
        .set("writeBack", i.writeBack)
        .set("estimateMin", i.estimateMin)
        .set("priority", i.priority)
        .set("urgent", i.urgent)
        .build();
}

std::optional<DayItem> JSONCodec<DayItem>::decode(const JSONValue& v) {
    JSONFields in(v);
    DayItem i;
    in.required("id", i.id);
    in.required("source", i.source);
    in.required("sourceLabel", i.sourceLabel);
    in.required("title", i.title);
    in.required("note", i.note);
    in.optional("due", i.due);
    in.required("done", i.done);
    in.optional("link", i.link);
    in.required("writeBack", i.writeBack);
    in.required("estimateMin", i.estimateMin);
    in.required("priority", i.priority);
    in.required("urgent", i.urgent);
    return in.finish(i);
}

JSONValue JSONCodec<DaySourceStatus>::encode(const DaySourceStatus& s) {
    return JSONObjectBuilder()
        .set("id", s.id)
        .set("label", s.label)
        .set("state", s.state)
        .set("detail", s.detail)
        .set("count", s.count)
        .set("retryable", s.retryable)
        .setIfPresent("fixInSetup", s.fixInSetup)
        .setIfPresent("read", s.read ? std::nullopt : std::optional<bool>(false))
        .build();
}

std::optional<DaySourceStatus> JSONCodec<DaySourceStatus>::decode(const JSONValue& v) {
    JSONFields in(v);
    DaySourceStatus s;
    in.required("id", s.id);
    in.required("label", s.label);
    in.required("state", s.state);
    in.required("detail", s.detail);
    in.required("count", s.count);
    in.required("retryable", s.retryable);
    in.optional("fixInSetup", s.fixInSetup);
    std::optional<bool> read;
    in.optional("read", read);
    s.read = read.value_or(true);
    return in.finish(s);
}

JSONValue JSONCodec<DayView>::encode(const DayView& v) {
    return JSONObjectBuilder()
        .set("items", v.items)
        .set("events", v.events)
        .set("tomorrow", v.tomorrow)
        .set("later", v.later)
        .set("sources", v.sources)
        .set("fetchedAt", v.fetchedAt)
        .set("refreshing", v.refreshing)
        .build();
}

std::optional<DayView> JSONCodec<DayView>::decode(const JSONValue& v) {
    JSONFields in(v);
    DayView d;
    in.required("items", d.items);
    in.required("events", d.events);
    in.required("tomorrow", d.tomorrow);
    in.required("later", d.later);
    in.required("sources", d.sources);
    in.required("fetchedAt", d.fetchedAt);
    in.required("refreshing", d.refreshing);
    return in.finish(d);
}

} // namespace vetra
