#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Support/Clock.h"

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// A task handed to the day planner.
struct PlanTask {
    QString id;
    QString title;
    qint64 estimateMin = 0;
    DayPriority priority = DayPriority::p2;
    std::optional<QString> due;
    std::optional<QStringList> deps;
    bool operator==(const PlanTask&) const = default;
};

// A busy span handed to the day planner.
struct BusyBlock {
    QString start;
    QString end;
    std::optional<QString> title;
    bool operator==(const BusyBlock&) const = default;
};

template <> struct JSONCodec<PlanTask> {
    static JSONValue encode(const PlanTask& t);
    static std::optional<PlanTask> decode(const JSONValue& v);
};
template <> struct JSONCodec<BusyBlock> {
    static JSONValue encode(const BusyBlock& b);
    static std::optional<BusyBlock> decode(const JSONValue& v);
};

// Pure rules over the day values: display order, source sentences, the planner's inputs, the
// spoken summary and small event rules.
namespace DayRules {

// Urgent first, then priority, then dated before undated (due times compared as instants, a
// wall time without a zone read in `cal`), then undated titles alphabetically. Stable.
QList<DayItem> orderItems(const QList<DayItem>& items, const LocalCal& cal);
QList<DayItem> orderItems(const QList<DayItem>& items);
QString eventCount(qint64 n, const QString& suffix);
QString remindersDetail(const EdsEventMap::Selection& selection, qint64 shown);
QString googleDetail(qint64 today, qint64 tomorrow, qint64 calendars, qint64 skipped);
QList<PlanTask> planTasks(const DayView& view);
QList<BusyBlock> busyBlocks(const DayView& view);
QString whatsOnToday(const DayView& view, const LocalCal& cal);
std::optional<DayEvent> nextJoinable(const QList<DayEvent>& events, double now);
QString joinWhen(const DayEvent& event, double now, const std::function<QString(double)>& clock);
std::optional<double> nextBoundary(const std::optional<DayEvent>& event, double now);
bool showsBlock(const DaySourceStatus& status);
QString calendarMeta(const DayView& view);
QString calendarGroupDetail(const DayView& view);
QString people(std::optional<qint64> count);
QString eventWhere(const DayEvent& event);

} // namespace DayRules

} // namespace vetra
