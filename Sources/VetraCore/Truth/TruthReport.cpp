#include "VetraCore/Truth/TruthReport.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"

#include <cmath>

namespace vetra {
namespace Truth {

namespace {

constexpr EnumRow<State> kStates[] = {
    {State::live, "live"}, {State::demo, "demo"}, {State::not_set_up, "not_set_up"}, {State::unavailable, "unavailable"}};

constexpr EnumRow<Id> kIds[] = {{Id::agents, "agents"},     {Id::usage, "usage"}, {Id::tasks, "tasks"},
                                {Id::calendar, "calendar"}, {Id::notes, "notes"}, {Id::mail, "mail"},
                                {Id::home, "home"},         {Id::music, "music"}, {Id::github, "github"},
                                {Id::voice, "voice"},       {Id::stt, "stt"},     {Id::sync, "sync"}};

constexpr EnumRow<Id> kNames[] = {{Id::agents, "Agents"},     {Id::usage, "Usage"},
                                  {Id::tasks, "Reminders"},   {Id::calendar, "Calendar"},
                                  {Id::notes, "Notes"},       {Id::mail, "Mail"},
                                  {Id::home, "Home"},         {Id::music, "Music"},
                                  {Id::github, "GitHub"},     {Id::voice, "Voice"},
                                  {Id::stt, "Speech to text"}, {Id::sync, "Sync"}};

constexpr EnumRow<Fix::Kind> kFixKinds[] = {{Fix::Kind::connection, "connection"},
                                            {Fix::Kind::card, "card"},
                                            {Fix::Kind::url, "url"},
                                            {Fix::Kind::retry, "retry"}};

} // namespace

QString rawValue(State state) { return rawText(kStates, state); }
std::optional<State> parseState(const QString& text) { return parseText(kStates, text); }
QString rawValue(Id id) { return rawText(kIds, id); }
std::optional<Id> parseId(const QString& text) { return parseText(kIds, text); }
QString rawValue(Fix::Kind kind) { return rawText(kFixKinds, kind); }
std::optional<Fix::Kind> parseFixKind(const QString& text) { return parseText(kFixKinds, text); }

const QList<Id>& allIds() {
    static const QList<Id> ids = enumCases(kIds);
    return ids;
}

QString name(Id id) { return rawText(kNames, id); }

QString summary(const QList<Capability>& rows) {
    qint64 live = 0, demo = 0;
    for (const Capability& row : rows) {
        if (row.state == State::live) ++live;
        if (row.state == State::demo) ++demo;
    }
    QString line = QStringLiteral("%1 of %2 live").arg(live).arg(rows.size());
    if (demo != 0) line += QStringLiteral(", %1 on samples").arg(demo);
    return line;
}

QString shortPath(const QString& path, const QString& home) {
    if (path.isEmpty()) return {};
    if (!home.isEmpty() && path.startsWith(home)) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString ago(const std::optional<QString>& stamp, double now) {
    if (!stamp || stamp->isEmpty()) return QStringLiteral("never");
    const auto at = Clock::parseISO(*stamp);
    if (!at) return QStringLiteral("never");
    // Each step rounds, halves away from zero, the already whole value of the step before.
    const double minutes = std::round((now - *at) / 60000.0);
    if (!(minutes >= 1)) return QStringLiteral("just now");
    if (minutes < 60) return QStringLiteral("%1 min ago").arg(qint64(minutes));
    const double hours = std::round(minutes / 60.0);
    if (hours < 24) return QStringLiteral("%1h ago").arg(qint64(hours));
    const double days = std::round(hours / 24.0);
    return QStringLiteral("%1d ago").arg(qint64(days));
}

QString plural(qint64 count, const QString& word, const std::optional<QString>& pluralForm) {
    const QString noun = count == 1 ? word : pluralForm.value_or(word + QLatin1Char('s'));
    return QString::number(count) + QLatin1Char(' ') + noun;
}

} // namespace Truth

using namespace Truth;

JSONValue JSONCodec<Fix>::encode(const Fix& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("label"), v.label)
        .set(QStringLiteral("kind"), v.kind)
        .set(QStringLiteral("target"), v.target)
        .build();
}
std::optional<Fix> JSONCodec<Fix>::decode(const JSONValue& v) {
    JSONFields in(v);
    Fix out;
    in.required(QStringLiteral("label"), out.label);
    in.required(QStringLiteral("kind"), out.kind);
    in.required(QStringLiteral("target"), out.target);
    return in.finish(out);
}

JSONValue JSONCodec<Capability>::encode(const Capability& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("id"), v.id)
        .set(QStringLiteral("name"), v.name)
        .set(QStringLiteral("state"), v.state)
        .set(QStringLiteral("detail"), v.detail)
        .setIfPresent(QStringLiteral("need"), v.need)
        .setIfPresent(QStringLiteral("fix"), v.fix)
        .build();
}
std::optional<Capability> JSONCodec<Capability>::decode(const JSONValue& v) {
    JSONFields in(v);
    Capability out;
    in.required(QStringLiteral("id"), out.id);
    in.required(QStringLiteral("name"), out.name);
    in.required(QStringLiteral("state"), out.state);
    in.required(QStringLiteral("detail"), out.detail);
    in.optional(QStringLiteral("need"), out.need);
    in.optional(QStringLiteral("fix"), out.fix);
    return in.finish(out);
}

JSONValue JSONCodec<Report>::encode(const Report& v) {
    return JSONObjectBuilder()
        .set(QStringLiteral("rows"), v.rows)
        .set(QStringLiteral("summary"), v.summary)
        .set(QStringLiteral("generatedAt"), v.generatedAt)
        .set(QStringLiteral("degraded"), v.degraded)
        .build();
}
std::optional<Report> JSONCodec<Report>::decode(const JSONValue& v) {
    JSONFields in(v);
    Report out;
    in.required(QStringLiteral("rows"), out.rows);
    in.required(QStringLiteral("summary"), out.summary);
    in.required(QStringLiteral("generatedAt"), out.generatedAt);
    in.required(QStringLiteral("degraded"), out.degraded);
    return in.finish(out);
}

} // namespace vetra
