// The desktop's calendar store for real: Evolution Data Server, started by bus activation on a
// private session bus in a temporary home (Tests/Tools/with-eds.sh). Events and to-dos are
// written with libecal the way another calendar app would.
#include "VetraNative/Platform/EdsCalendarStore.h"

#include "../Day/DayRig.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/EventKitReader.h"
#include "VetraNative/Panel/Tiles/Reminders/RemindersService.h"
#include "VetraNative/System/Visibility.h"
#include "VetraNative/Platform/ScreenSleep.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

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
        EXPECT_EQ(edsAwait(store.status()), EventKitMap::unavailableStatus);
        // At once, not after a bus call's 25 s time-out; the bound leaves a loaded machine
        // room.
        EXPECT_LT(took.elapsed(), 10000);
        EXPECT_TRUE(edsAwait(store.events(edsTodayMidnight(), edsTodayMidnight() + 86400000)).isEmpty());
        EXPECT_FALSE(edsAwait(store.setCompleted(QStringLiteral("a/b"), true)));
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
}

TEST(EdsCalendar, EventsWrittenElsewhereAppearWithEveryInstance) {
    EdsCalendarStore store;
    ASSERT_EQ(edsAwait(store.status()), 3) << "Evolution Data Server answers";
    OtherApp other;
    EdsNotices notices(store);
    const double midnight = edsTodayMidnight();
    const QString single = other.addEvent(QStringLiteral("Planning"), midnight + 9.5 * 3600000, 30);
    const QString daily = other.addEvent(QStringLiteral("Standup"), midnight + 10 * 3600000, 15, "FREQ=DAILY;COUNT=3");
    ASSERT_TRUE(notices.waitPast(0));
    test::waitFor([] { return false; }, 300);
    const QList<RawEvent> events = edsAwait(store.events(midnight, LocalCal::current().addDays(midnight, 4)));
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
    EXPECT_EQ(EventKitMap::parseRef(planning->id)->uid, single);
    EXPECT_EQ(EventKitMap::parseRef(planning->id)->source, other.calendarUid());
    EXPECT_EQ(planning->declined, false);
}

TEST(EdsCalendar, ABurstOfChangesIsToldOnce) {
    EdsCalendarStore store;
    EventKitReader reader(store);
    ASSERT_EQ(edsAwait(reader.status(EventKitReader::events)), 3);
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
        if (notices[i] - notices[i - 1] > EventKitReader::settleMs) ++bursts;
    EXPECT_EQ(told.size(), bursts);
    for (qint64 t : told) {
        qint64 lastBefore = -1;
        for (qint64 n : notices)
            if (n <= t) lastBefore = n;
        EXPECT_GE(t - lastBefore, EventKitReader::settleMs - 50) << "told only once the burst has settled";
    }
    EXPECT_LE(notices.last() - notices.first(), 1500) << "the three writes came as one burst";
    EXPECT_EQ(told.size(), 1);
}

TEST(EdsCalendar, TicksAndAdditionsReachTheStore) {
    EdsCalendarStore store;
    ASSERT_EQ(edsAwait(store.status()), 3);
    OtherApp other;
    EdsNotices notices(store);
    const QString uid = other.addTodo(QStringLiteral("Pay rent"));
    ASSERT_TRUE(notices.waitPast(0));
    const QList<StoreTodo> open = edsAwait(store.openTodos(std::nullopt, std::nullopt));
    const auto todo = std::find_if(open.cbegin(), open.cend(), [&](const StoreTodo& t) { return t.title == u"Pay rent"; });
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
    EXPECT_EQ(other.todoDue(EventKitMap::parseRef(added->id)->uid, &alarm), QStringLiteral("%1").arg(Gcal::iso(at).remove(QLatin1Char('-')).remove(QLatin1Char(':'))));
    EXPECT_TRUE(alarm);
    const auto dated = edsAwait(store.addTodo({QStringLiteral("Renew passport"), std::nullopt, false, std::nullopt}));
    ASSERT_TRUE(dated);
    EXPECT_EQ(other.todoDue(EventKitMap::parseRef(dated->id)->uid, &alarm), LocalCal::current().dayString(Clock::now()).remove(QLatin1Char('-')))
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

TEST(EdsCalendar, TheDayOverTheRealStore) {
    EdsCalendarStore store;
    EventKitReader reader(store);
    ASSERT_EQ(edsAwait(reader.status(EventKitReader::events)), 3);
    OtherApp other;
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
    ASSERT_NE(review, upcoming.cend());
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
    EventKitReader reader(store);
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
    test::waitFor([] { return false; }, EventKitReader::settleMs + 1000);
    EXPECT_EQ(loads, 1);
    QObject::disconnect(counted);
}
