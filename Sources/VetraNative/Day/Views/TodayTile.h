#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Day/TodayAdd.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraNative/Day/RemindersService.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QSet>

namespace vetra {

class DayService;
class TileContext;

// What the Today tile keeps between rebuilds and what it does: the ticks in flight, the
// quick-add text, the event form while it is open and the to-do added last (kept in view).
// Everything it lists is the day service's published day; what the user does goes to the
// day service and the reminders service. Main thread only.
class TodayState : public QObject {
    Q_OBJECT
public:
    struct Deps {
        DayService* day = nullptr; // required
        // Saves a reminder as the reminders service does; without, nothing is saved.
        std::function<QCoro::Task<RemindersService::Result>(ReminderDraft)> addReminder;
        std::function<double()> now; // the wall clock when absent
    };
    explicit TodayState(Deps deps);

    QSet<QString> ticked;
    QString draft;
    std::optional<EventDraft> form;
    std::optional<QString> justAdded;

    DayService& day() const { return *deps_.day; }
    double now() const { return deps_.now(); }

    // Ticks a to-do off at its source; the row shows done until the answer is in.
    void tick(const DayItem& item, TileContext& ctx);
    // Saves the quick-add text as a reminder: one due today joins the list at once (and is
    // kept in view), one due later is confirmed in a toast.
    void addTodo(TileContext& ctx);
    // Asks for the calendar or task lists again (EdsEventReader::events or ::reminders).
    void allow(int kind, TileContext& ctx);
    void setDraft(const QString& text);

    // The event form: a new event for later today in quarter hours.
    void openEvent();
    void closeEvent();
    void saveEvent(TileContext& ctx);
    void setFormTitle(const QString& title);
    void stepStart(int quarters);
    void setStartHour(int hour12);
    void setMinutes(qint64 minutes);

    void changed() { emit stateChanged(); }

signals:
    // A tick, the form opening or closing, a to-do kept in view.
    void stateChanged();
    // The open form's title, start or length.
    void formEdited();
    void draftChanged();
    void justAddedChanged();

private:
    Deps deps_;
};

// The Today tile: the calendar notice, the all-day line, the meeting that matters now with
// its Join button, later meetings, the day's to-dos with ticks that write back to their
// source, and a quick add for to-dos and events.
class TodayTile : public Tile {
public:
    explicit TodayTile(TodayState::Deps deps);
    // Over the run's day, adding to-dos through the run's reminders.
    static std::shared_ptr<Tile> make(DayService& day, RemindersService& reminders);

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
    // What the body shows: the skeleton before the first gathering, the preview while the
    // calendar is blocked and nothing else is there, the list, or a clear day.
    enum class Layout { loading, preview, list, clear };
    static Layout layout(const DayView& view, double now);
    // The focal meeting's line ("Room 4, 3 people") and a later meeting's ("45 min, Room 4"):
    // the place, or the calendar where there is none, leaving out what is empty.
    static QString focalDetail(const DayEvent& e);
    static QString eventSub(const DayEvent& e);

    TodayState& state() { return *state_; }

private:
    TileSpec spec_;
    std::unique_ptr<TodayState> state_;
};

// The body over a tile's state, exposed for tests and screenshots.
QWidget* makeTodayBody(TodayState& state, TileContext& ctx, QWidget* parent = nullptr);

} // namespace vetra
