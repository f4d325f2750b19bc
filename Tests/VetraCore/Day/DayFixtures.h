#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Support/Clock.h"

#include <QString>

namespace vetra::test {

inline LocalCal berlin() { return LocalCal(QByteArrayLiteral("Europe/Berlin")); }
inline LocalCal auckland() { return LocalCal(QByteArrayLiteral("Pacific/Auckland")); }

// An instant from an ISO text with its zone ("2025-03-30T09:00:00+02:00").
inline double at(const char* iso) { return *Clock::parseISO(QString::fromLatin1(iso)); }

inline DayEvent timedEvent(const QString& id, double start, double end, const QString& title = QString()) {
    DayEvent e;
    e.id = id;
    e.title = title.isEmpty() ? id : title;
    e.start = JSDate::iso(start);
    e.end = JSDate::iso(end);
    e.calendar = QStringLiteral("Work");
    e.sourceLabel = QStringLiteral("Desktop Calendar, Work");
    return e;
}

inline DayItem dayItem(const QString& id, DayPriority priority = DayPriority::p2, bool urgent = false,
                       std::optional<QString> due = std::nullopt, const QString& title = QString()) {
    DayItem i;
    i.id = id;
    i.title = title.isEmpty() ? id : title;
    i.priority = priority;
    i.urgent = urgent;
    i.due = due;
    i.writeBack = DayWriteBack::none;
    return i;
}

} // namespace vetra::test
