#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Day/TodayAdd.h"
#include "VetraCore/Panel/Tile.h"

#include <memory>
#include <optional>
#include <QObject>
#include <QSet>

namespace vetra {

class DayService;

// What the Today tile keeps between rebuilds: the ticks in flight, the quick-add text, the
// event form while it is open. Everything else is the day service's published day.
class TodayState : public QObject {
    Q_OBJECT
public:
    QSet<QString> ticked;
    QString draft;
    std::optional<EventDraft> form;
    std::optional<QString> justAdded;

    void changed() { emit stateChanged(); }

signals:
    void stateChanged();
};

// The Today tile: the calendar notice, the all-day line, the meeting that matters now with
// its Join button, later meetings, the day's to-dos with ticks that write back to their
// source, and a quick add for to-dos and events.
class TodayTile : public Tile {
public:
    TodayTile();
    static std::shared_ptr<Tile> make();

    const TileSpec& spec() const override { return spec_; }
    QString meta() const override;
    QWidget* body(TileContext& ctx) override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;
    bool escape(TileContext& ctx) override;

    // "2 meetings": today's busy timed events not yet over.
    static QString metaText(const QList<DayEvent>& events, double now);
    // The sentence of the calendar notice, and whether it offers to allow access: a missing
    // calendar service has its own sentence and nothing to allow.
    struct CalendarNotice {
        QString text;
        bool allow = false;
        bool operator==(const CalendarNotice&) const = default;
    };
    static std::optional<CalendarNotice> calendarNotice(const DayView& view);

    TodayState& state() { return *state_; }

private:
    TileSpec spec_;
    std::unique_ptr<TodayState> state_;
};

// The body over a day service, exposed for tests and screenshots.
QWidget* makeTodayBody(DayService& service, TodayState& state, TileContext& ctx, QWidget* parent = nullptr);

} // namespace vetra
