// The desktop's calendar store for real: Evolution Data Server, started by bus activation on a
// private session bus in a temporary home (Tests/Tools/with-eds.sh). Events and to-dos are
// written with libecal the way another calendar app would.
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Platform/EdsCalendarStore.h"

#include "../Day/DayRig.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/DayRules.h"
#include "VetraCore/Scheduler/TimePeek.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/App/AppServicesDeps.h"
#include "VetraNative/App/Boot/DayBoot.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Day/Views/RemindersTile.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/System/Visibility.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <csignal>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTimeZone>

#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

using namespace vetra;
using namespace vetra::test;

namespace {

// Another app's hands on the same store: the personal calendar and task list over libecal.
class OtherApp {
public:
    OtherApp() {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        EXPECT_TRUE(registry_) << (error ? error->message : "");
        g_clear_error(&error);
        calendar_ = connect(e_source_registry_ref_default_calendar(registry_), E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
        tasks_ = connect(e_source_registry_ref_default_task_list(registry_), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    }
    ~OtherApp() {
        g_clear_object(&calendar_);
        g_clear_object(&tasks_);
        g_clear_object(&registry_);
    }

    QString addEvent(const QString& title, double start, double minutes, const char* rrule = nullptr) {
        ICalComponent* ev = i_cal_component_new_vevent();
        i_cal_component_set_summary(ev, title.toUtf8().constData());
        ICalTime* s = utc(start);
        ICalTime* e = utc(start + minutes * 60000);
        i_cal_component_set_dtstart(ev, s);
        i_cal_component_set_dtend(ev, e);
        g_object_unref(s);
        g_object_unref(e);
        if (rrule) {
            ICalRecurrence* r = i_cal_recurrence_new_from_string(rrule);
            i_cal_component_take_property(ev, i_cal_property_new_rrule(r));
            g_object_unref(r);
        }
        return create(calendar_, ev);
    }

    // An event whose times are written as the wall time of another zone, the way a calendar
    // app abroad writes them: DTSTART;TZID=...:local time, the zone's definition stored beside.
    QString addEventInZone(const QString& title, double start, double minutes, const char* zoneName) {
        ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneName);
        EXPECT_TRUE(zone) << zoneName;
        GError* error = nullptr;
        EXPECT_TRUE(e_cal_client_add_timezone_sync(calendar_, zone, nullptr, &error)) << (error ? error->message : "");
        g_clear_error(&error);
        const QTimeZone there{QByteArray(zoneName)};
        const auto wall = [&](double ms) {
            return QDateTime::fromMSecsSinceEpoch(qint64(ms), there).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        };
        const QString tzid = QString::fromUtf8(i_cal_timezone_get_tzid(zone));
        const QString text = QStringLiteral("BEGIN:VEVENT\r\nSUMMARY:%1\r\nDTSTART;TZID=%2:%3\r\nDTEND;TZID=%2:%4\r\n"
                                            "END:VEVENT\r\n")
                                 .arg(title, tzid, wall(start), wall(start + minutes * 60000));
        ICalComponent* ev = i_cal_component_new_from_string(text.toUtf8().constData());
        EXPECT_TRUE(ev);
        return create(calendar_, ev);
    }

    // An all-day event on the local day of `day`.
    QString addAllDay(const QString& title, double day) {
        ICalComponent* ev = i_cal_component_new_vevent();
        i_cal_component_set_summary(ev, title.toUtf8().constData());
        const LocalCal::Parts p = LocalCal::current().parts(day);
        ICalTime* s = i_cal_time_new_null_time();
        i_cal_time_set_date(s, int(p.year), int(p.month + 1), int(p.day));
        i_cal_time_set_is_date(s, TRUE);
        ICalTime* e = i_cal_time_clone(s);
        i_cal_time_adjust(e, 1, 0, 0, 0);
        i_cal_component_set_dtstart(ev, s);
        i_cal_component_set_dtend(ev, e);
        g_object_unref(s);
        g_object_unref(e);
        return create(calendar_, ev);
    }

    // Moves an event to another start, keeping its length in minutes.
    void move(const QString& uid, double start, double minutes) {
        ICalComponent* comp = nullptr;
        GError* error = nullptr;
        ASSERT_TRUE(e_cal_client_get_object_sync(calendar_, uid.toUtf8().constData(), nullptr, &comp, nullptr, &error))
            << (error ? error->message : "");
        ICalTime* s = utc(start);
        ICalTime* e = utc(start + minutes * 60000);
        i_cal_component_set_dtstart(comp, s);
        i_cal_component_set_dtend(comp, e);
        g_object_unref(s);
        g_object_unref(e);
        EXPECT_TRUE(e_cal_client_modify_object_sync(calendar_, comp, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                    &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(comp);
    }

    // Gives a to-do a new title, as an app editing it does.
    void renameTodo(const QString& uid, const QString& title) {
        ICalComponent* comp = nullptr;
        GError* error = nullptr;
        ASSERT_TRUE(e_cal_client_get_object_sync(tasks_, uid.toUtf8().constData(), nullptr, &comp, nullptr, &error))
            << (error ? error->message : "");
        i_cal_component_set_summary(comp, title.toUtf8().constData());
        EXPECT_TRUE(e_cal_client_modify_object_sync(tasks_, comp, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                    &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(comp);
    }

    // Removes every event of the calendar, so a case meets only its own.
    void clearEvents() { clear(calendar_); }
    // The same for the task list: the store lives as long as the run, every repeat of it.
    void clearTodos() { clear(tasks_); }

    QString addTodo(const QString& title) {
        ICalComponent* todo = i_cal_component_new_vtodo();
        i_cal_component_set_summary(todo, title.toUtf8().constData());
        return create(tasks_, todo);
    }

    // The status of a to-do and whether it carries a completion time.
    std::pair<ICalPropertyStatus, bool> todoState(const QString& uid) {
        ICalComponent* comp = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_object_sync(tasks_, uid.toUtf8().constData(), nullptr, &comp, nullptr, &error)) {
            g_clear_error(&error);
            return {I_CAL_STATUS_NONE, false};
        }
        const ICalPropertyStatus status = i_cal_component_get_status(comp);
        ICalProperty* completed = i_cal_component_get_first_property(comp, I_CAL_COMPLETED_PROPERTY);
        const bool has = completed != nullptr;
        g_clear_object(&completed);
        g_object_unref(comp);
        return {status, has};
    }

    // What the store shows of an event it saved: title and whether it has an alarm.
    std::optional<QString> todoDue(const QString& uid, bool* alarm) {
        ICalComponent* comp = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_object_sync(tasks_, uid.toUtf8().constData(), nullptr, &comp, nullptr, &error)) {
            g_clear_error(&error);
            return std::nullopt;
        }
        ICalTime* due = i_cal_component_get_due(comp);
        gchar* text = i_cal_time_as_ical_string(due);
        const QString out = QString::fromUtf8(text);
        g_free(text);
        g_object_unref(due);
        ICalComponent* a = i_cal_component_get_first_component(comp, I_CAL_VALARM_COMPONENT);
        *alarm = a != nullptr;
        g_clear_object(&a);
        g_object_unref(comp);
        return out;
    }

    QString calendarUid() const { return QString::fromUtf8(e_source_get_uid(e_client_get_source(E_CLIENT(calendar_)))); }
    QString tasksUid() const { return QString::fromUtf8(e_source_get_uid(e_client_get_source(E_CLIENT(tasks_)))); }

private:
    static void clear(ECalClient* client) {
        GSList* comps = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_object_list_sync(client, "#t", &comps, nullptr, &error)) {
            g_clear_error(&error);
            return;
        }
        QSet<QString> uids;
        for (GSList* l = comps; l; l = l->next)
            uids.insert(QString::fromUtf8(i_cal_component_get_uid(static_cast<ICalComponent*>(l->data))));
        e_client_util_free_object_slist(comps);
        for (const QString& uid : std::as_const(uids)) {
            e_cal_client_remove_object_sync(client, uid.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
                                            E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
            g_clear_error(&error);
        }
    }
    static ICalTime* utc(double ms) {
        return i_cal_time_new_from_timet_with_zone(time_t(ms / 1000), FALSE, i_cal_timezone_get_utc_timezone());
    }
    static ECalClient* connect(ESource* source, ECalClientSourceType type) {
        GError* error = nullptr;
        EClient* client = e_cal_client_connect_sync(source, type, guint32(-1), nullptr, &error);
        EXPECT_TRUE(client) << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(source);
        return E_CAL_CLIENT(client);
    }
    static QString create(ECalClient* client, ICalComponent* comp) {
        gchar* uid = nullptr;
        GError* error = nullptr;
        EXPECT_TRUE(e_cal_client_create_object_sync(client, comp, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(comp);
        const QString out = QString::fromUtf8(uid);
        g_free(uid);
        return out;
    }

    ESourceRegistry* registry_ = nullptr;
    ECalClient* calendar_ = nullptr;
    ECalClient* tasks_ = nullptr;
};

template <class T> T edsAwait(QCoro::Task<T> task) { return *run(std::move(task)).value; }

// Counts the store's change notices: another app's write is read once its notice has come.
struct EdsNotices {
    int count = 0;
    Subscription sub;
    explicit EdsNotices(CalendarStore& store) : sub(store.onChange([this] { ++count; })) {}
    bool waitPast(int seen) { return waitFor([&] { return count > seen; }, 10000); }
};

double edsTodayMidnight() { return LocalCal::current().startOfDay(Clock::now()); }

} // namespace

TEST(EdsCalendar, ABusWithoutTheServiceIsUnavailableAtOnce) {
    // A bus of its own, with no service files: the calendar service can neither run nor start.
    TempDir dir;
    const QString config = dir.write(
        QStringLiteral("bus.conf"),
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n");
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return daemon.canReadLine() || (daemon.waitForReadyRead(50) && daemon.canReadLine()); }));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        EdsCalendarStore store(address);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(edsAwait(store.status()), EdsEventMap::unavailableStatus);
        // At once, not after a bus call's 25 s time-out; the bound leaves a loaded machine
        // room.
        EXPECT_LT(took.elapsed(), 10000);
        EXPECT_TRUE(edsAwait(store.events(edsTodayMidnight(), edsTodayMidnight() + 86400000)).isEmpty());
        EXPECT_FALSE(edsAwait(store.setCompleted(QStringLiteral("a/b"), true)));
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
}

// libecal is opened when the store first connects: on a machine without it the store reads as
// unavailable, like one without the service, while the service itself answers on this bus.
TEST(EdsCalendar, WithoutLibecalTheStoreIsUnavailableAndNothingCrashes) {
    EdsCalendarStore missing(QString(), nullptr, "libecal-2.0.so.0-not-installed");
    for (int round = 0; round < 2; ++round) { // the second call does not look for it again
        EXPECT_EQ(edsAwait(missing.status()), EdsEventMap::unavailableStatus);
        EXPECT_TRUE(edsAwait(missing.events(edsTodayMidnight(), edsTodayMidnight() + 86400000)).isEmpty());
        EXPECT_TRUE(edsAwait(missing.openTodos(std::nullopt, std::nullopt)).isEmpty());
        EXPECT_TRUE(edsAwait(missing.lists()).isEmpty());
        EXPECT_FALSE(edsAwait(missing.setCompleted(QStringLiteral("a/b"), true)));
    }
    EdsCalendarStore installed;
    EXPECT_EQ(edsAwait(installed.status()), 3) << "the installed libecal opens on the same bus";
}

// The store looks for its service from its own thread over Qt's shared session connection,
// while the main thread makes blocking calls of its own there. Qt's blocking call stores the
// connection's last error with no lock, so the look must not be one: the error the main
// thread's own failed call left stays as it was.
TEST(EdsCalendar, TheLookForTheServiceLeavesTheSharedConnectionToTheMainThread) {
    QDBusConnection shared = QDBusConnection::sessionBus();
    ASSERT_TRUE(shared.isConnected());
    shared.call(QDBusMessage::createMethodCall(QStringLiteral("org.nowhere.Missing"), QStringLiteral("/"),
                                               QStringLiteral("org.nowhere.Missing"), QStringLiteral("Ask")),
                QDBus::Block, 5000);
    ASSERT_EQ(shared.lastError().type(), QDBusError::ServiceUnknown);
    EdsCalendarStore store;
    EXPECT_EQ(edsAwait(store.status()), 3) << "the service answers on this bus";
    EXPECT_EQ(shared.lastError().type(), QDBusError::ServiceUnknown) << shared.lastError().name().toStdString();
}

TEST(EdsCalendar, EventsWrittenElsewhereAppearWithEveryInstance) {
    EdsCalendarStore store;
    ASSERT_EQ(edsAwait(store.status()), 3) << "Evolution Data Server answers";
    OtherApp other;
    other.clearEvents(); // the instances counted below are this case's alone
    EdsNotices notices(store);
    const double midnight = edsTodayMidnight();
    const QString single = other.addEvent(QStringLiteral("Planning"), midnight + 9.5 * 3600000, 30);
    const QString daily = other.addEvent(QStringLiteral("Standup"), midnight + 10 * 3600000, 15, "FREQ=DAILY;COUNT=3");
    // The removals above are told as well: the read waits for the notice that carries both writes.
    QList<RawEvent> events;
    const auto holds = [&](const QString& uid) {
        return std::any_of(events.cbegin(), events.cend(), [&](const RawEvent& e) { return e.uid == uid; });
    };
    ASSERT_TRUE(waitFor([&] {
        if (notices.count == 0) return false;
        events = edsAwait(store.events(midnight, LocalCal::current().addDays(midnight, 4)));
        return holds(single) && holds(daily);
    }));
    QSet<QString> ids;
    int standups = 0;
    for (const RawEvent& e : events) {
        ids.insert(e.id);
        if (e.title == u"Standup") {
            ++standups;
            EXPECT_EQ(e.uid, daily);
        }
    }
    EXPECT_EQ(standups, 3) << "a recurring event comes as its instances";
    EXPECT_EQ(ids.size(), events.size()) << "each with an id of its own";
    const auto planning = std::find_if(events.cbegin(), events.cend(), [](const RawEvent& e) { return e.title == u"Planning"; });
    ASSERT_NE(planning, events.cend());
    EXPECT_EQ(planning->start, Gcal::iso(midnight + 9.5 * 3600000));
    EXPECT_EQ(planning->end, Gcal::iso(midnight + 10 * 3600000));
    EXPECT_EQ(planning->calendar, QStringLiteral("Personal"));
    EXPECT_EQ(EdsEventMap::parseRef(planning->id)->uid, single);
    EXPECT_EQ(EdsEventMap::parseRef(planning->id)->source, other.calendarUid());
    EXPECT_EQ(planning->declined, false);
}

TEST(EdsCalendar, ABurstOfChangesIsToldOnce) {
    EdsCalendarStore store;
    EdsEventReader reader(store);
    ASSERT_EQ(edsAwait(reader.status(EdsEventReader::events)), 3);
    OtherApp other;
    // Whatever the start-up settles first is over before the burst.
    test::waitFor([] { return false; }, 2500);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> notices, told;
    const Subscription raw = store.onChange([&] { notices << clock.elapsed(); });
    const Subscription sub = reader.onChange([&] { told << clock.elapsed(); });
    for (int i = 0; i < 3; ++i) {
        other.addEvent(QStringLiteral("Burst %1").arg(i), edsTodayMidnight() + (12 + i) * 3600000.0, 30);
        test::waitFor([] { return false; }, 500);
    }
    ASSERT_TRUE(waitFor([&] { return notices.size() >= 3 && !told.isEmpty() && clock.elapsed() > told.last() + 2000; }, 15000));
    // The service's notices come as the writes do; the reader tells once per burst, 1.5 s after
    // a burst's last notice. (On a loaded machine a notice can come late enough to start a
    // burst of its own; the count follows the notices as they came.)
    int bursts = 1;
    for (qsizetype i = 1; i < notices.size(); ++i)
        if (notices[i] - notices[i - 1] > EdsEventReader::settleMs) ++bursts;
    EXPECT_EQ(told.size(), bursts);
    for (qint64 t : told) {
        qint64 lastBefore = -1;
        for (qint64 n : notices)
            if (n <= t) lastBefore = n;
        EXPECT_GE(t - lastBefore, EdsEventReader::settleMs - 50) << "told only once the burst has settled";
    }
}

TEST(EdsCalendar, TicksAndAdditionsReachTheStore) {
    EdsCalendarStore store;
    ASSERT_EQ(edsAwait(store.status()), 3);
    OtherApp other;
    EdsNotices notices(store);
    const QString uid = other.addTodo(QStringLiteral("Pay rent"));
    // A notice still on its way from an earlier case's writes can come first; the read waits
    // for the one that carries this write.
    QList<StoreTodo> open;
    // This case's own to-do, by its uid: an earlier repeat's "Pay rent" is still in the store.
    const auto rent = [&uid](const StoreTodo& t) {
        const auto ref = EdsEventMap::parseRef(t.id);
        return t.title == u"Pay rent" && ref && ref->uid == uid;
    };
    ASSERT_TRUE(waitFor([&] {
        if (notices.count == 0) return false;
        open = edsAwait(store.openTodos(std::nullopt, std::nullopt));
        return std::any_of(open.cbegin(), open.cend(), rent);
    }));
    const auto todo = std::find_if(open.cbegin(), open.cend(), rent);
    ASSERT_NE(todo, open.cend());
    EXPECT_EQ(todo->listId, other.tasksUid());
    EXPECT_FALSE(todo->due.has_value());

    EXPECT_EQ(edsAwait(store.setCompleted(todo->id, true)), QStringLiteral("Pay rent"));
    const auto [status, stamped] = other.todoState(uid);
    EXPECT_EQ(status, I_CAL_STATUS_COMPLETED);
    EXPECT_TRUE(stamped) << "done with the time it was done";
    for (const StoreTodo& t : edsAwait(store.openTodos(std::nullopt, std::nullopt))) EXPECT_NE(t.id, todo->id);
    EXPECT_EQ(edsAwait(store.setCompleted(todo->id, false)), QStringLiteral("Pay rent"));
    EXPECT_EQ(other.todoState(uid).first, I_CAL_STATUS_NEEDSACTION);
    EXPECT_FALSE(other.todoState(uid).second);

    const double at = edsTodayMidnight() + 15 * 3600000.0;
    const auto added = edsAwait(store.addTodo({QStringLiteral("Call the bank"), at, true, std::nullopt}));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->container, QStringLiteral("Personal"));
    bool alarm = false;
    EXPECT_EQ(other.todoDue(EdsEventMap::parseRef(added->id)->uid, &alarm), QStringLiteral("%1").arg(Gcal::iso(at).remove(QLatin1Char('-')).remove(QLatin1Char(':'))));
    EXPECT_TRUE(alarm);
    const auto dated = edsAwait(store.addTodo({QStringLiteral("Renew passport"), std::nullopt, false, std::nullopt}));
    ASSERT_TRUE(dated);
    EXPECT_EQ(other.todoDue(EdsEventMap::parseRef(dated->id)->uid, &alarm), LocalCal::current().dayString(Clock::now()).remove(QLatin1Char('-')))
        << "a to-do without a date is due today";
    EXPECT_FALSE(alarm);

    const auto event = edsAwait(store.addEvent({QStringLiteral("Review"), at, 30}));
    ASSERT_TRUE(event);
    const QList<RawEvent> events = edsAwait(store.events(edsTodayMidnight(), edsTodayMidnight() + 86400000));
    const auto review = std::find_if(events.cbegin(), events.cend(), [&](const RawEvent& e) { return e.id == event->id; });
    ASSERT_NE(review, events.cend());
    EXPECT_EQ(review->end, Gcal::iso(at + 1800000));
    EXPECT_EQ(edsAwait(store.lists()).size(), 1);
    EXPECT_EQ(edsAwait(store.defaultListId()), other.tasksUid());
}

// The service tells a view of what a calendar holds, and of each change, a while after the
// fact: a tick made in the meantime must not be undone in the store by a notice that carries the
// to-do as it was before the tick.
TEST(EdsCalendar, ATickOutlivesTheNoticesOfWhatCameBeforeIt) {
    OtherApp other;
    for (const bool addedFirst : {true, false, true, false}) {
        SCOPED_TRACE(addedFirst ? "added before the store opened" : "added as the store opened");
        QString uid;
        // Before the store's view lists the task list, or once it has begun to.
        if (addedFirst) uid = other.addTodo(QStringLiteral("Water the plants"));
        EdsCalendarStore store;
        ASSERT_EQ(edsAwait(store.status()), 3);
        if (!addedFirst) uid = other.addTodo(QStringLiteral("Water the plants"));
        const QString id = EdsEventMap::refId({other.tasksUid(), uid, QString()});
        ASSERT_TRUE(edsAwait(store.setCompleted(id, true)));
        ASSERT_EQ(other.todoState(uid).first, I_CAL_STATUS_COMPLETED);
        // Every read from the tick on, through the notices still owed, shows it ticked.
        QElapsedTimer watched;
        watched.start();
        int shownOpen = 0;
        while (watched.elapsed() < 4000) {
            const QList<StoreTodo> open = edsAwait(store.openTodos(std::nullopt, std::nullopt));
            shownOpen += std::any_of(open.cbegin(), open.cend(), [&](const StoreTodo& t) { return t.id == id; });
            test::waitFor([] { return false; }, 50);
        }
        EXPECT_EQ(shownOpen, 0) << "a notice of the to-do as it was undid the tick in the store";
        other.clearTodos();
    }
}

TEST(EdsCalendar, TheDayOverTheRealStore) {
    EdsCalendarStore store;
    EdsEventReader reader(store);
    ASSERT_EQ(edsAwait(reader.status(EdsEventReader::events)), 3);
    OtherApp other;
    // The day shows a few to-dos only: what earlier cases and repeats left would crowd out
    // the one written below.
    other.clearEvents();
    other.clearTodos();
    // The events earlier cases left in the calendar reach a new reader as changes of its own at
    // first; they are over before the writes, so a change told below is one of these writes.
    test::waitFor([] { return false; }, 2500);
    const double now = Clock::now();
    const double meeting = now + 30 * 60000;
    int told = 0;
    const Subscription heard = reader.onChange([&] { ++told; });
    other.addEvent(QStringLiteral("Design review"), meeting, 30);
    other.addTodo(QStringLiteral("Send the slides"));
    ASSERT_TRUE(waitFor([&] { return told > 0; })) << "the day hears of the other app's writes";
    DayService::Deps d;
    d.reader = &reader;
    DayService day(d);
    const DayView v = edsAwait(day.refresh(true));
    ASSERT_EQ(v.source(DaySourceId::calendar)->state, DaySourceState::ok);
    const QList<DayEvent> upcoming = v.upcoming();
    const auto review = std::find_if(upcoming.cbegin(), upcoming.cend(), [](const DayEvent& e) { return e.title == u"Design review"; });
    QStringList titles;
    for (const DayEvent& e : upcoming) titles << e.title;
    ASSERT_NE(review, upcoming.cend()) << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(day.headsUpArmedMs()) << "the meeting's heads-up is armed";
    const auto slides = std::find_if(v.items.cbegin(), v.items.cend(), [](const DayItem& i) { return i.title == u"Send the slides"; });
    ASSERT_NE(slides, v.items.cend());
    const DayCompleteResult done = edsAwait(day.complete(slides->id));
    EXPECT_TRUE(done.ok) << done.message.toStdString();
    EXPECT_EQ(done.message, QStringLiteral("Ticked off in your tasks: Send the slides"));
    for (const DayItem& i : done.view->items) EXPECT_NE(i.title, QStringLiteral("Send the slides"));
}

TEST(EdsCalendar, WakingReArmsTheHeadsUp) {
    // A stand-in for logind on the private bus tells of sleep and waking.
    QDBusConnection standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    ASSERT_TRUE(standIn.registerService(QStringLiteral("org.freedesktop.login1")));
    DBusScreenSleep screens(QDBusConnection::sessionBus(), std::nullopt);
    Visibility::Deps vd;
    vd.screens = &screens;
    Visibility visibility(vd);
    DayRig rig([&](DayService::Deps& d) {
        d.watchWake = [&](std::function<void()> fn) { return visibility.addWakeListener(std::move(fn)); };
    });
    rig.service->start();
    const double meeting = rig.clock + 60 * 60000;
    rig.store.storedEvents = {DayRig::rawEvent("m", meeting, 30)};
    rig.refresh();
    EXPECT_NEAR(*rig.service->headsUpArmedMs(), 50 * 60000, 1000);
    const auto sleep = [&](bool on) {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"));
        m.setArguments({on});
        standIn.send(m);
    };
    sleep(true);
    rig.clock += 45 * 60000; // the machine slept while the timer did not count
    sleep(false);
    ASSERT_TRUE(waitFor([&] { return rig.service->headsUpArmedMs() && *rig.service->headsUpArmedMs() < 6 * 60000; }));
    EXPECT_NEAR(*rig.service->headsUpArmedMs(), 5 * 60000, 1000);
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

// The reminders service over the real store: what it adds shows as due today, a tick takes it
// off, and another app's write is read once, when the burst has settled.
TEST(EdsCalendar, RemindersServiceAddsTicksAndSeesAChangeOnce) {
    EdsCalendarStore store;
    EdsEventReader reader(store);
    RemindersService service(reader, [] { return Clock::now(); }, [] { return true; });
    service.start();
    QCoro::waitFor(service.load(true));
    ASSERT_EQ(service.view()->access, RemindersAccess::granted);
    const auto added = QCoro::waitFor(service.add(ReminderDraft{QStringLiteral("Water the plants"), std::nullopt, false, std::nullopt}));
    ASSERT_TRUE(added.ok) << added.message.value_or(QString()).toStdString();
    const auto listed = [&](const QString& title) {
        for (const ReminderItem& r : service.view()->today)
            if (r.title == title) return r.id;
        return QString();
    };
    const QString id = listed(QStringLiteral("Water the plants"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(service.complete(id, true)).ok);
    EXPECT_TRUE(listed(QStringLiteral("Water the plants")).isEmpty());
    // Whatever the writes above stirred settles first.
    test::waitFor([] { return false; }, 2500);
    int loads = 0;
    const QMetaObject::Connection counted = QObject::connect(&service, &RemindersService::changed, [&] {
        if (!service.loading()) ++loads;
    });
    OtherApp other;
    other.addTodo(QStringLiteral("Someone else's"));
    ASSERT_TRUE(waitFor([&] { return loads >= 1; }, 15000));
    test::waitFor([] { return false; }, EdsEventReader::settleMs + 1000);
    EXPECT_EQ(loads, 1);
    QObject::disconnect(counted);
}

// The day and the reminders as the app's services build them over the real store, with nothing
// started: what the assistant tells the day to remember goes through the reminders, which read
// the lists again at once (the Reminders and Today tiles show it), and their write has the day
// gather anew, so the day lists it too.
TEST(EdsCalendar, TheAppsDayAddsThroughTheAppsRemindersAndHearsTheirWrites) {
    TileContext ctx;
    const std::shared_ptr<Connections> hub = ConnectionsHub::forApp();
    AppServices::Deps deps;
    deps.ctx = &ctx;
    AppServices::dayForApp(deps, *hub);
    AppServices services(std::move(deps));
    ASSERT_NE(services.day(), nullptr);
    RemindersService& reminders = *services.reminders();
    DayService& day = *services.day();
    const QString said = QCoro::waitFor(day.addReminder(QStringLiteral("water the fern today")));
    EXPECT_TRUE(said.startsWith(QStringLiteral("Added \""))) << said.toStdString();
    const auto fern = [](const QString& title) { return title.contains(QStringLiteral("fern"), Qt::CaseInsensitive); };
    ASSERT_TRUE(reminders.view());
    bool listed = false;
    for (const ReminderItem& r : reminders.view()->today) listed = listed || fern(r.title);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(waitFor(
        [&] {
            for (const DayItem& item : day.view().items)
                if (fern(item.title)) return true;
            return false;
        },
        30000))
        << "the day gathers again after the reminders' write";
}

// The pill's live line over the real day and store, each way a meeting can come to lie within
// the line's lead of ten minutes: it takes the meeting, as the scheduler's peek over the same
// day names it.
TEST(EdsCalendar, TheLiveLineTakesEveryMeetingInItsLead) {
    EdsCalendarStore store;
    EdsEventReader reader(store);
    ASSERT_EQ(edsAwait(reader.status(EdsEventReader::events)), 3);
    OtherApp other;
    other.clearEvents();
    constexpr double minute = 60000;
    struct Case {
        const char* name;
        // Writes the case's events before the app starts and once it runs; gives the
        // meeting's uid.
        std::function<QString(OtherApp&, const QString& title, double now)> before;
        std::function<void(OtherApp&, const QString& title, const QString& uid, double now)> after;
        // The meeting's lead begins this long after the start: the line stays free until then.
        double leadIn = 0;
        // The zone the app runs in, when not the machine's.
        const char* hostZone = nullptr;
    };
    const std::vector<Case> cases{
        {"written before the start, 9½ min ahead",
         [](OtherApp& o, const QString& t, double now) { return o.addEvent(t, now + 9.5 * minute, 30); }, {}},
        {"written while the app runs",
         [](OtherApp&, const QString&, double) { return QString(); },
         [](OtherApp& o, const QString& t, const QString&, double now) { o.addEvent(t, now + 9.5 * minute, 30); }},
        {"its lead begins while the app runs",
         [](OtherApp& o, const QString& t, double now) { return o.addEvent(t, now + 10 * minute + 8000, 30); }, {},
         8000},
        {"moved into its lead",
         [](OtherApp& o, const QString& t, double now) { return o.addEvent(t, now + 60 * minute, 30); },
         [](OtherApp& o, const QString&, const QString& uid, double now) { o.move(uid, now + 9.5 * minute, 30); }},
        {"written in another zone",
         [](OtherApp& o, const QString& t, double now) {
             return o.addEventInZone(t, now + 9.5 * minute, 30, "America/New_York");
         },
         {}},
        {"in a zone half an hour off the hour",
         [](OtherApp& o, const QString& t, double now) {
             return o.addEventInZone(t, now + 9.5 * minute, 30, "Asia/Kolkata");
         },
         {}},
        {"the app in a zone half an hour off the hour",
         [](OtherApp& o, const QString& t, double now) { return o.addEvent(t, now + 9.5 * minute, 30); }, {}, 0,
         "Asia/Kolkata"},
        {"beside an all-day event",
         [](OtherApp& o, const QString& t, double now) {
             o.addAllDay(t + QStringLiteral(" holiday"), now);
             return o.addEvent(t, now + 9.5 * minute, 30);
         },
         {}},
    };
    // A day and a live line per case, kept to the end: a day still gathering when it goes
    // would wake into nothing.
    struct Rig {
        explicit Rig(DayService::Deps d) : day(std::move(d)), live(over(day)) {}
        // The line over an idle time engine and the day's upcoming meetings.
        static IslandLiveService::Sources over(DayService& day) {
            IslandLiveService::Sources s;
            s.time = [] { return std::optional<TimeState>(TimeState{}); };
            s.events = [&day] { return day.view().upcoming(); };
            return s;
        }
        DayService day;
        IslandLiveService live;
        std::optional<LiveLine> shown;
    };
    std::vector<std::unique_ptr<Rig>> rigs;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> zone;
        if (c.hostZone) zone.emplace("TZ", QByteArray(c.hostZone));
        tzset();
        const QString title = QStringLiteral("Design review %1").arg(++n);
        EdsNotices notices(store);
        const QString uid = c.before(other, title, Clock::now());
        if (!uid.isEmpty()) {
            ASSERT_TRUE(notices.waitPast(0));
        }

        DayService::Deps d;
        d.reader = &reader;
        d.firstRefreshMs = 0;
        rigs.push_back(std::make_unique<Rig>(std::move(d)));
        Rig* rig = rigs.back().get();
        rig->live.setIsland({[](const std::optional<LiveLine>&) {}, [] { return false; },
                             [rig](const std::optional<LiveLine>& l) { rig->shown = l; }});
        DayBoot::linkLiveLine(rig->day, rig->live);
        const double started = Clock::now();
        rig->day.start();
        rig->live.start();
        ASSERT_TRUE(waitFor([&] { return rig->day.view().fetchedAt > 0; }));
        if (c.after) c.after(other, title, uid, Clock::now());
        const std::optional<LiveLine>& shown = rig->shown;
        const auto takes = [&] { return shown && shown->kind == IslandLive::Kind::meeting && shown->title == title; };
        if (c.leadIn > 0) {
            waitFor([&] { return Clock::now() > started + c.leadIn - 3000; }, int(c.leadIn));
            EXPECT_FALSE(takes()) << "not before its lead";
        }
        if (!waitFor(takes, int(c.leadIn) + 20000)) {
            ADD_FAILURE() << "the line shows " << (shown ? shown->text.toStdString() + " " + shown->title.value_or("").toStdString() : "nothing")
            << "; the day has " << [&] {
                   QStringList seen;
                   for (const DayEvent& e : rig->day.view().upcoming()) seen << e.title + QLatin1Char('@') + e.start;
                   return seen.join(QStringLiteral(", ")).toStdString();
               }() << " at " << Gcal::iso(Clock::now()).toStdString();
            other.clearEvents();
            zone.reset();
            tzset();
            continue;
        }
        EXPECT_TRUE(shown->text == u"in 10 min" || shown->text == u"in 9 min") << shown->text.toStdString();
        const double now = Clock::now();
        const LocalCal cal = LocalCal::current();
        std::optional<double> startsAt;
        for (const DayEvent& e : rig->day.view().upcoming())
            if (e.title == title) startsAt = e.startMs();
        EXPECT_TRUE(startsAt) << "the day lists the meeting the line shows";
        // The peek plans over today's events only: within ten minutes of midnight the meeting
        // is tomorrow's, and the peek leaves it to tomorrow.
        const bool today = startsAt && cal.startOfDay(*startsAt) == cal.startOfDay(now);
        const auto next = TimePeek::resolveNext(now, DayRules::busyBlocks(rig->day.view()), {}, cal);
        if (today) {
            EXPECT_TRUE(next && next->title == title)
                << "the scheduler's peek names the same meeting, not " << (next ? next->title.toStdString() : "none");
        } else {
            EXPECT_FALSE(next && next->title == title) << "the peek names tomorrow's meeting";
        }
        other.clearEvents();
        zone.reset();
        tzset();
    }
    // The last clearing's notice reaches every day; each ends its gathering before it goes.
    waitFor([] { return false; }, EdsEventReader::settleMs + 1000);
    EXPECT_TRUE(waitFor([&] {
        return std::none_of(rigs.cbegin(), rigs.cend(), [](const auto& r) { return r->day.gathering(); });
    }));
}

namespace {
// The calendar server held still, as SIGSTOP holds it, for the life of the guard.
class Stopped {
public:
    explicit Stopped(pid_t pid) : pid_(pid) { EXPECT_EQ(::kill(pid_, SIGSTOP), 0); }
    ~Stopped() { resume(); }
    void resume() {
        if (pid_ > 1) ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_;
};
} // namespace

// The calendar server stopped, not gone, while the Reminders tile adds what was typed: the
// add waits its while, then the tile's foot says what failed and what to do, and the phrase
// stays in the field. Once the server goes on it takes the add it held, which the list shows.
TEST(EdsCalendar, AReminderAddedWhileTheCalendarServerIsStoppedIsSaidUnderTheField) {
    EdsCalendarStore store;
    EdsEventReader reader(store);
    RemindersService service(reader, [] { return Clock::now(); }, [] { return true; });
    service.start();
    QCoro::waitFor(service.load(true));
    ASSERT_EQ(service.view()->access, RemindersAccess::granted);
    // A first add opens the task list, which starts the server.
    ASSERT_TRUE(QCoro::waitFor(service.add(ReminderDraft{QStringLiteral("Water the plants"), std::nullopt, false, std::nullopt})).ok);
    const auto owner = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.gnome.evolution.dataserver.Calendar8"));
    ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
    ASSERT_GT(owner.value(), 1u);
    TileContext ctx;
    RemindersTile tile(service);
    const std::unique_ptr<QWidget> foot(tile.foot(ctx));
    Stopped stopped(pid_t(owner.value()));

    tile.setDraft(QStringLiteral("Call the dentist"));
    tile.add(ctx);
    ASSERT_TRUE(waitFor([&] { return tile.addProblem().has_value(); }, 60000)) << "the add never ended";
    EXPECT_EQ(*tile.addProblem(), RemindersService::silentSentence());
    EXPECT_EQ(tile.draft(), QStringLiteral("Call the dentist"));
    QStringList shown;
    for (const QLabel* l : foot->findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains(RemindersService::silentSentence())) << shown.join(u'|').toStdString();
    QStringList typed;
    for (const QLineEdit* e : foot->findChildren<QLineEdit*>()) typed << e->text();
    EXPECT_EQ(typed, QStringList{QStringLiteral("Call the dentist")});

    stopped.resume();
    const auto listed = [&](const QString& title) {
        if (!service.view()) return false;
        for (const ReminderItem& r : service.view()->today)
            if (r.title == title) return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return listed(QStringLiteral("Call the dentist")); }, 60000))
        << "the held add never reached the list once the server went on";
    // A changed phrase takes the words away.
    tile.setDraft(QStringLiteral("Call the dentist at nine"));
    EXPECT_FALSE(tile.addProblem().has_value());
    // Ticked off, so the cases after this one meet the lists as they found them.
    for (int left = 0; left < 4 && service.view() && !service.view()->today.isEmpty(); ++left)
        EXPECT_TRUE(QCoro::waitFor(service.complete(service.view()->today.first().id, true)).ok);
}
