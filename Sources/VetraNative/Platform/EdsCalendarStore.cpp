#include "VetraNative/Platform/EdsCalendarStore.h"

#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/FileWatcher.h"
#include "VetraCore/Support/PostedWork.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Platform/BusWait.h"
#include "VetraNative/Platform/GioCalls.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <map>
#include <sys/inotify.h>
#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

// Every function of libecal and the libraries it brings (libedataserver, libical-glib) the
// store calls, reached through libecal opened on the store's own thread when it first
// connects, not at start.
#define VETRA_EDS_CALLS(X)                                                                                   \
    X(e_cal_client_connect_sync)                                                                             \
    X(e_cal_client_create_object_sync)                                                                       \
    X(e_cal_client_generate_instances_sync)                                                                  \
    X(e_cal_client_get_default_timezone)                                                                     \
    X(e_cal_client_get_object_list_as_comps_sync)                                                            \
    X(e_cal_client_get_object_sync)                                                                          \
    X(e_cal_client_get_objects_for_uid_sync)                                                                 \
    X(e_cal_client_get_timezone_sync)                                                                        \
    X(e_cal_client_get_type)                                                                                 \
    X(e_cal_client_get_view_sync)                                                                            \
    X(e_cal_client_modify_object_sync)                                                                       \
    X(e_cal_client_set_default_timezone)                                                                     \
    X(e_cal_client_tzlookup_cb)                                                                              \
    X(e_cal_client_view_start)                                                                               \
    X(e_cal_client_view_stop)                                                                                \
    X(e_cal_component_datetime_free)                                                                         \
    X(e_cal_component_datetime_get_tzid)                                                                     \
    X(e_cal_component_datetime_get_value)                                                                    \
    X(e_cal_component_get_due)                                                                               \
    X(e_cal_component_get_icalcomponent)                                                                     \
    X(e_cal_component_get_priority)                                                                          \
    X(e_cal_component_get_type)                                                                              \
    X(e_cal_component_id_get_rid)                                                                            \
    X(e_cal_component_id_get_uid)                                                                            \
    X(e_cal_component_new_from_icalcomponent)                                                                \
    X(e_cal_component_set_completed)                                                                         \
    X(e_cal_component_set_percent_complete)                                                                  \
    X(e_cal_component_set_status)                                                                            \
    X(e_cal_recur_generate_instances_sync)                                                                   \
    X(e_cal_util_component_get_recurid_as_string)                                                            \
    X(e_cal_util_component_has_recurrences)                                                                  \
    X(e_cal_util_component_is_instance)                                                                      \
    X(e_client_get_backend_property_sync)                                                                    \
    X(e_client_util_free_object_slist)                                                                       \
    X(e_source_get_display_name)                                                                             \
    X(e_source_get_extension)                                                                                \
    X(e_source_get_parent)                                                                                   \
    X(e_source_get_type)                                                                                     \
    X(e_source_get_uid)                                                                                      \
    X(e_source_has_extension)                                                                                \
    X(e_source_registry_list_enabled)                                                                        \
    X(e_source_registry_new_sync)                                                                            \
    X(e_source_registry_ref_default_calendar)                                                                \
    X(e_source_registry_ref_default_task_list)                                                               \
    X(e_source_registry_ref_source)                                                                          \
    X(e_source_selectable_dup_color)                                                                         \
    X(e_source_selectable_get_type)                                                                          \
    X(i_cal_component_clone)                                                                                 \
    X(i_cal_component_get_description)                                                                       \
    X(i_cal_component_get_dtend)                                                                             \
    X(i_cal_component_get_dtstart)                                                                           \
    X(i_cal_component_get_first_property)                                                                    \
    X(i_cal_component_get_location)                                                                          \
    X(i_cal_component_get_next_property)                                                                     \
    X(i_cal_component_get_status)                                                                            \
    X(i_cal_component_get_summary)                                                                           \
    X(i_cal_component_get_type)                                                                              \
    X(i_cal_component_get_uid)                                                                               \
    X(i_cal_component_isa)                                                                                   \
    X(i_cal_component_new_valarm)                                                                            \
    X(i_cal_component_new_vevent)                                                                            \
    X(i_cal_component_new_vtodo)                                                                             \
    X(i_cal_component_set_dtend)                                                                             \
    X(i_cal_component_set_dtstart)                                                                           \
    X(i_cal_component_set_summary)                                                                           \
    X(i_cal_component_set_uid)                                                                               \
    X(i_cal_component_take_component)                                                                        \
    X(i_cal_component_take_property)                                                                         \
    X(i_cal_property_get_attendee)                                                                           \
    X(i_cal_property_get_dtend)                                                                              \
    X(i_cal_property_get_dtstart)                                                                            \
    X(i_cal_property_get_due)                                                                                \
    X(i_cal_property_get_parameter_as_string)                                                                \
    X(i_cal_property_get_priority)                                                                           \
    X(i_cal_property_get_recurrenceid)                                                                       \
    X(i_cal_property_get_url)                                                                                \
    X(i_cal_property_new_action)                                                                             \
    X(i_cal_property_new_description)                                                                        \
    X(i_cal_property_new_due)                                                                                \
    X(i_cal_property_new_trigger)                                                                            \
    X(i_cal_time_as_timet_with_zone)                                                                         \
    X(i_cal_time_get_date)                                                                                   \
    X(i_cal_time_get_time)                                                                                   \
    X(i_cal_time_get_timezone)                                                                               \
    X(i_cal_time_is_date)                                                                                    \
    X(i_cal_time_is_null_time)                                                                               \
    X(i_cal_time_is_utc)                                                                                     \
    X(i_cal_time_new_from_timet_with_zone)                                                                   \
    X(i_cal_time_new_null_time)                                                                              \
    X(i_cal_time_set_date)                                                                                   \
    X(i_cal_time_set_is_date)                                                                                \
    X(i_cal_timezone_get_builtin_timezone)                                                                   \
    X(i_cal_timezone_get_builtin_timezone_from_tzid)                                                         \
    X(i_cal_timezone_get_utc_timezone)                                                                       \
    X(i_cal_trigger_new_from_int)                                                                            \
    X(i_cal_trigger_set_time)

namespace vetra {

namespace {

struct EdsCalls {
    VETRA_EDS_CALLS(VETRA_LIBRARY_SLOT)
};

// All of libecal runs on a store's own thread, which keeps the functions it opened here.
thread_local const EdsCalls* edsOnThisThread = nullptr;

const EdsCalls& eds() { return *edsOnThisThread; }

// A checked cast of a GObject, as the library's own cast macros make it, over the type
// function opened with the library.
template <class T> T* edsAs(gpointer object, GType (*type)()) {
    return reinterpret_cast<T*>(gio().g_type_check_instance_cast(static_cast<GTypeInstance*>(object), type()));
}

std::optional<EdsCalls> edsLoad(const QByteArray& soname) {
    // libecal brings GIO, whose first work is done once for the process first.
    if (!GioLib::load()) return std::nullopt;
    SharedLibrary library(soname);
    EdsCalls calls;
    VETRA_EDS_CALLS(VETRA_LIBRARY_BIND)
    if (!library.whole()) {
        VLOG(QStringLiteral("calendar: libecal is not installed: ") + library.problem());
        return std::nullopt;
    }
    return calls;
}

// How long a call to the bus daemon may take before the service counts as not there.
constexpr int kEdsBusCheckMs = 150;

QString edsText(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

std::optional<QString> edsOptionalText(const char* s) {
    if (!s || !*s) return std::nullopt;
    return QString::fromUtf8(s);
}

// An instant of an iCalendar time: a date is the local midnight that starts it, a floating
// time a wall time of the local zone, anything else the instant it names.
std::optional<double> edsInstant(const ICalTime* t, ICalTimezone* zone = nullptr) {
    if (!t || eds().i_cal_time_is_null_time(t)) return std::nullopt;
    gint y = 0, m = 0, d = 0, h = 0, min = 0, s = 0;
    eds().i_cal_time_get_date(t, &y, &m, &d);
    if (eds().i_cal_time_is_date(t)) return LocalCal::current().tryMake(y, m - 1, d, 0, 0, 0);
    if (eds().i_cal_time_is_utc(t))
        return double(eds().i_cal_time_as_timet_with_zone(t, eds().i_cal_timezone_get_utc_timezone())) * 1000;
    ICalTimezone* own = eds().i_cal_time_get_timezone(t);
    if (!own) own = zone;
    if (own) return double(eds().i_cal_time_as_timet_with_zone(t, own)) * 1000;
    eds().i_cal_time_get_time(t, &h, &min, &s);
    return LocalCal::current().tryMake(y, m - 1, d, h, min, s);
}

ICalTime* edsUtcTime(double ms) {
    return eds().i_cal_time_new_from_timet_with_zone(static_cast<time_t>(std::floor(ms / 1000)), FALSE,
                                                     eds().i_cal_timezone_get_utc_timezone());
}

ICalTime* edsLocalDate(double ms) {
    const LocalCal::Parts p = LocalCal::current().parts(ms);
    ICalTime* t = eds().i_cal_time_new_null_time();
    eds().i_cal_time_set_date(t, int(p.year), int(p.month + 1), int(p.day));
    eds().i_cal_time_set_is_date(t, TRUE);
    return t;
}

// "#rrggbb" of a source's colour, or the fallback.
QString edsColor(ESource* source, const char* extension) {
    QString color = QStringLiteral("#6d9ef0");
    if (!eds().e_source_has_extension(source, extension)) return color;
    auto* selectable = edsAs<ESourceSelectable>(eds().e_source_get_extension(source, extension),
                                                eds().e_source_selectable_get_type);
    g_autofree gchar* value = eds().e_source_selectable_dup_color(selectable);
    const QColor parsed(edsText(value));
    if (value && parsed.isValid()) color = parsed.name(QColor::HexRgb).toLower();
    return color;
}

QString edsLocalZoneName() { return QString::fromUtf8(LocalCal::current().timeZoneId()); }

} // namespace

namespace {

// Whether the desktop's calendar service may hold anything to read: a calendar, task list or
// account the user added (a key file among the registry's sources), or an event, a task or a
// contact (birthdays) in the built-in local ones. The service keeps both in plain files in
// the folders GLib names, as it does: a desktop with none is answered without the library,
// the source registry or the calendar and address-book factories it would start, which
// load the whole mail stack and hold about a hundred megabytes between them.
// The folders where the service keeps what `desktopMayHoldCalendars` looks at.
QStringList desktopCalendarFolders() {
    const QString data = QString::fromUtf8(g_get_user_data_dir()) + QStringLiteral("/evolution/");
    return {QString::fromUtf8(g_get_user_config_dir()) + QStringLiteral("/evolution/sources"),
            data + QStringLiteral("calendar/system"), data + QStringLiteral("tasks/system"),
            data + QStringLiteral("addressbook/system")};
}

bool desktopMayHoldCalendars() {
    const QString config = QString::fromUtf8(g_get_user_config_dir()) + QStringLiteral("/evolution/sources");
    if (!QDir(config).entryList({QStringLiteral("*.source")}, QDir::Files).isEmpty()) return true;
    const QString data = QString::fromUtf8(g_get_user_data_dir()) + QStringLiteral("/evolution/");
    for (const auto& [file, mark] : {std::pair{QStringLiteral("calendar/system/calendar.ics"), "BEGIN:VEVENT"},
                                     std::pair{QStringLiteral("tasks/system/tasks.ics"), "BEGIN:VTODO"}}) {
        QFile f(data + file);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(mark)) return true;
    }
    return QFileInfo(data + QStringLiteral("addressbook/system/contacts.db")).size() > 0;
}

} // namespace

struct EdsCalendarStore::Worker : public QThread {
    struct Client {
        ESource* source = nullptr;
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        bool tasks = false;
        bool viewComplete = false;
        QStringList emails; // the user's own addresses on this calendar, lower case
        // What the view has told of the calendar: every component (a master and its detached
        // instances) by uid, held so a read needs no round trip to the service.
        QHash<QString, QList<ICalComponent*>> objects;
        // Our own writes, by uid, whose notice from the view has not come yet.
        QHash<QString, int> ownUnheard;
    };

    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::function<void()> changed; // posts one change notice to the GUI thread
    QString busAddress;             // empty: the session bus
    QByteArray library;             // libecal's versioned name

    // Set on the worker once the registry is there; read on the GUI thread.
    std::atomic<bool> connected{false};

    // Only touched on the worker thread: libecal's functions, once opened.
    std::optional<EdsCalls> calls;
    bool looked = false; // the library was looked for

    // Only touched on the worker thread.
    GDBusConnection* bus = nullptr;
    QString checkConnection; // Qt's connection to another bus than the session's, once made
    guint watch = 0;
    ESourceRegistry* registry = nullptr;
    std::map<QString, Client> clients;

    Worker() { setObjectName(QStringLiteral("app.pindle.calendar")); }
    ~Worker() override {
        post([this] {
            dropRegistry();
            if (watch) gio().g_bus_unwatch_name(watch);
            watch = 0;
            gioClear(&bus);
            g_main_loop_quit(loop);
        });
        wait();
        if (!checkConnection.isEmpty()) QDBusConnection::disconnectFromBus(checkConnection);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void run() override {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        // Let the sources that were cancelled or released finish on this context.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    void post(std::function<void()> block) {
        auto* held = new std::function<void()>(std::move(block));
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Runs `work` on the worker and answers on the awaiting (GUI) thread; `fallback` when the
    // worker went away first.
    template <class T> QCoro::Task<T> call(std::function<T()> work, T fallback) {
        const std::function<void(std::function<void()>)> poster = [this](std::function<void()> block) {
            post(std::move(block));
        };
        auto result = co_await awaitPosted<T>(poster, std::move(work));
        if (result) co_return std::move(*result);
        co_return fallback;
    }

    // ---- on the worker thread ----

    // The session bus for the service's own library, its name watch among it.
    bool ensureGioBus() {
        if (bus) return true;
        GError* error = nullptr;
        if (!busAddress.isEmpty())
            bus = gio().g_dbus_connection_new_for_address_sync(
                busAddress.toUtf8().constData(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
        else
            bus = gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        g_clear_error(&error);
        return bus != nullptr;
    }

    // Asked of the bus daemon through Qt's own connection, which the app holds anyway: the
    // look that a panel's opening asks for while no calendar service is there then brings
    // none of GIO back into memory. The service's own library speaks GIO once it is there.
    bool busHasService() {
        std::optional<QDBusConnection> daemon;
        if (!busAddress.isEmpty()) {
            // One connection of this store's own: another store may look at another bus.
            checkConnection = QStringLiteral("app.pindle.calendar-check-%1").arg(quintptr(this), 0, 16);
            daemon = QDBusConnection::connectToBus(busAddress, checkConnection);
        } else {
            // Without a session bus in sight the bus library would start one (X11 autolaunch):
            // a machine without a desktop session has no calendar service to find.
            const QString address = Env::value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).value_or(QString());
            const QString runtime = Env::value(QStringLiteral("XDG_RUNTIME_DIR")).value_or(QString());
            if (address.isEmpty() && (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
                return false;
            daemon = QDBusConnection::sessionBus();
        }
        if (!daemon->isConnected()) return false;
        const auto ask = [&](const QString& method, const QVariantList& args) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), method);
            call.setArguments(args);
            const QDBusMessage reply = BusWait::reply(*daemon, call, kEdsBusCheckMs);
            return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
        };
        const QString name = QString::fromUtf8(registryBusName);
        if (ask(QStringLiteral("NameHasOwner"), {name}).toBool()) return true;
        return ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(name);
    }

    // Whether a read may find anything: once connected (a write connects), always; before,
    // only while the desktop's files say there is a calendar to read.
    bool mayRead() const { return registry || desktopMayHoldCalendars(); }

    // The store's state without connecting while there is nothing to read: the service is
    // there or not.
    int state() {
        if (mayRead()) return ensureConnected() ? 3 : EdsEventMap::unavailableStatus;
        return libraryInstalled() && busHasService() ? 3 : EdsEventMap::unavailableStatus;
    }

    // Whether libecal is there to open, without opening it: beside GLib, in the folder the
    // system's libraries are in, or at the path given.
    bool libraryInstalled() const {
        const QString name = QString::fromUtf8(library);
        if (name.contains(QLatin1Char('/'))) return QFileInfo::exists(name);
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&g_main_context_new), &info) || !info.dli_fname) return true;
        return QFileInfo::exists(QFileInfo(QString::fromUtf8(info.dli_fname)).absolutePath() + QLatin1Char('/') + name);
    }

    // Connects to the registry and its calendars when the service is there; true when connected.
    bool ensureConnected() {
        if (registry) return true;
        // A machine without libecal has no calendar store to reach, as one without the service.
        if (!looked) calls = edsLoad(library);
        looked = true;
        if (!calls) return false;
        edsOnThisThread = &*calls;
        if (!busHasService() || !ensureGioBus()) return false;
        GError* error = nullptr;
        registry = eds().e_source_registry_new_sync(nullptr, &error);
        connected = registry != nullptr;
        if (!registry) {
            VLOG(QStringLiteral("calendar: no source registry: ") + edsText(error ? error->message : nullptr));
            g_clear_error(&error);
            return false;
        }
        for (const char* signal : {"source-added", "source-removed", "source-enabled", "source-disabled"})
            gioConnectSwapped(registry, signal, G_CALLBACK(+[](Worker* self) {
                                         self->reconcile();
                                         self->changed();
                                     }),
                                     this);
        gioConnectSwapped(registry, "source-changed", G_CALLBACK(+[](Worker* self) { self->changed(); }), this);
        if (!watch)
            watch = gio().g_bus_watch_name_on_connection(
                bus, registryBusName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                +[](GDBusConnection*, const gchar*, gpointer data) {
                    auto* self = static_cast<Worker*>(data);
                    if (!self->registry) return;
                    VLOG(QStringLiteral("calendar: the calendar service went away"));
                    self->dropRegistry();
                    self->changed();
                },
                this, nullptr);
        reconcile();
        return true;
    }

    void dropClient(Client& c) {
        for (const QList<ICalComponent*>& group : std::as_const(c.objects))
            for (ICalComponent* comp : group) gio().g_object_unref(comp);
        c.objects.clear();
        if (c.view) {
            gioDisconnectAll(c.view, this);
            GError* error = nullptr;
            eds().e_cal_client_view_stop(c.view, &error);
            g_clear_error(&error);
        }
        gioClear(&c.view);
        gioClear(&c.client);
        gioClear(&c.source);
    }

    void dropRegistry() {
        for (auto& [uid, c] : clients) dropClient(c);
        clients.clear();
        if (registry) gioDisconnectAll(registry, this);
        gioClear(&registry);
    }

    // Keeps one connected client, with a change view, per enabled calendar and task list.
    void reconcile() {
        if (!registry) return;
        std::map<QString, std::pair<ESource*, bool>> wanted;
        for (const auto& [extension, tasks] : {std::pair{E_SOURCE_EXTENSION_CALENDAR, false},
                                               std::pair{E_SOURCE_EXTENSION_TASK_LIST, true}}) {
            GList* list = eds().e_source_registry_list_enabled(registry, extension);
            for (GList* l = list; l; l = l->next) {
                auto* source = edsAs<ESource>(l->data, eds().e_source_get_type);
                wanted.emplace(
                    edsText(eds().e_source_get_uid(source)),
                    std::pair{edsAs<ESource>((gio().g_object_ref)(source), eds().e_source_get_type), tasks});
            }
            g_list_free_full(list, gio().g_object_unref);
        }
        for (auto it = clients.begin(); it != clients.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            dropClient(it->second);
            it = clients.erase(it);
        }
        for (auto& [uid, want] : wanted) {
            if (!clients.count(uid)) connectClient(uid, want.first, want.second);
            gio().g_object_unref(want.first);
        }
    }

    void connectClient(const QString& uid, ESource* source, bool tasks) {
        GError* error = nullptr;
        // No wait for the backend to go online: with a wait, even a local calendar holds the
        // whole of it.
        EClient* client = eds().e_cal_client_connect_sync(
            source, tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1),
            nullptr, &error);
        if (!client) {
            VLOG(QStringLiteral("calendar: could not open ") + uid + QStringLiteral(": ") +
                 edsText(error ? error->message : nullptr));
            g_clear_error(&error);
            return;
        }
        Client c;
        c.source = edsAs<ESource>((gio().g_object_ref)(source), eds().e_source_get_type);
        c.client = edsAs<ECalClient>(client, eds().e_cal_client_get_type);
        c.tasks = tasks;
        if (ICalTimezone* local =
                eds().i_cal_timezone_get_builtin_timezone(edsLocalZoneName().toUtf8().constData()))
            eds().e_cal_client_set_default_timezone(c.client, local);
        gchar* emails = nullptr;
        if (eds().e_client_get_backend_property_sync(client, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS,
                                                     &emails, nullptr, &error))
            for (const QString& e : edsText(emails).split(QLatin1Char(','), Qt::SkipEmptyParts))
                c.emails << e.trimmed().toLower();
        g_clear_error(&error);
        g_free(emails);
        ECalClientView* view = nullptr;
        if (eds().e_cal_client_get_view_sync(c.client, "#t", &view, nullptr, &error)) {
            c.view = view;
            gio().g_object_set_data_full(reinterpret_cast<GObject*>(view), "vetra-source", g_strdup(uid.toUtf8().constData()), g_free);
            const auto stored = +[](ECalClientView* v, const GSList* comps, Worker* self) {
                self->viewStored(v, comps);
                self->viewTouched(v);
            };
            gioConnect(view, "objects-added", G_CALLBACK(stored), this);
            gioConnect(view, "objects-modified", G_CALLBACK(stored), this);
            gioConnect(view, "objects-removed", G_CALLBACK(+[](ECalClientView* v, const GSList* ids, Worker* self) {
                                 self->viewRemoved(v, ids);
                                 self->viewTouched(v);
                             }),
                             this);
            gioConnect(view, "complete", G_CALLBACK(+[](ECalClientView* v, const GError*, Worker* self) {
                                 self->viewComplete(v);
                             }),
                             this);
            eds().e_cal_client_view_start(view, &error);
        }
        g_clear_error(&error);
        clients.emplace(uid, c);
    }

    Client* clientOfView(ECalClientView* view) {
        const auto* uid = static_cast<const gchar*>(gio().g_object_get_data(reinterpret_cast<GObject*>(view), "vetra-source"));
        const auto it = clients.find(edsText(uid));
        return it == clients.end() ? nullptr : &it->second;
    }

    void viewComplete(ECalClientView* view) {
        if (Client* c = clientOfView(view)) c->viewComplete = true;
    }

    static QString ridOf(ICalComponent* comp) {
        gchar* rid = eds().e_cal_util_component_get_recurid_as_string(comp);
        const QString out = edsText(rid);
        g_free(rid);
        return out;
    }

    // Holds a component as the calendar now has it, in place of the one of the same uid and
    // recurrence id. Our own writes go in at once, so a read right after them sees them.
    static void cacheStore(Client& c, ICalComponent* comp) {
        const QString uid = edsText(eds().i_cal_component_get_uid(comp));
        const QString rid = ridOf(comp);
        QList<ICalComponent*>& group = c.objects[uid];
        for (qsizetype i = 0; i < group.size(); ++i)
            if (ridOf(group[i]) == rid) {
                gio().g_object_unref(group[i]);
                group.removeAt(i);
                break;
            }
        group.append(edsAs<ICalComponent>(eds().i_cal_component_clone(comp), eds().i_cal_component_get_type));
    }

    // Our write, held at once so a read right after it sees it.
    static void cacheOwn(Client& c, ICalComponent* comp) {
        cacheStore(c, comp);
        ++c.ownUnheard[edsText(eds().i_cal_component_get_uid(comp))];
    }

    // The view tells of each write a while after it, and lists what the calendar held when it
    // began: a notice can carry a component as it was before a write of our own that is
    // already held. For a uid we wrote, the calendar's copy is read instead, until as many
    // notices as our writes have come.
    void viewStored(ECalClientView* view, const GSList* comps) {
        Client* c = clientOfView(view);
        if (!c) return;
        QSet<QString> reread;
        for (const GSList* l = comps; l; l = l->next) {
            auto* comp = edsAs<ICalComponent>(l->data, eds().i_cal_component_get_type);
            const QString uid = edsText(eds().i_cal_component_get_uid(comp));
            const auto own = c->ownUnheard.find(uid);
            if (own == c->ownUnheard.end()) {
                cacheStore(*c, comp);
                continue;
            }
            if (--*own <= 0) c->ownUnheard.erase(own);
            if (reread.contains(uid)) continue;
            reread.insert(uid);
            if (!cacheFromCalendar(*c, uid)) cacheStore(*c, comp);
        }
    }

    // Holds every component of a uid as the calendar has it now.
    static bool cacheFromCalendar(Client& c, const QString& uid) {
        GSList* found = nullptr;
        GError* error = nullptr;
        if (!eds().e_cal_client_get_objects_for_uid_sync(c.client, uid.toUtf8().constData(), &found, nullptr,
                                                         &error)) {
            g_clear_error(&error);
            return false;
        }
        for (GSList* l = found; l; l = l->next)
            cacheStore(c, eds().e_cal_component_get_icalcomponent(
                              edsAs<ECalComponent>(l->data, eds().e_cal_component_get_type)));
        eds().e_client_util_free_object_slist(found);
        return true;
    }

    void viewRemoved(ECalClientView* view, const GSList* ids) {
        Client* c = clientOfView(view);
        if (!c) return;
        for (const GSList* l = ids; l; l = l->next) {
            const auto* id = static_cast<const ECalComponentId*>(l->data);
            const QString uid = edsText(eds().e_cal_component_id_get_uid(id));
            const QString rid = edsText(eds().e_cal_component_id_get_rid(id));
            auto it = c->objects.find(uid);
            if (it == c->objects.end()) continue;
            QList<ICalComponent*>& group = *it;
            for (qsizetype i = group.size() - 1; i >= 0; --i)
                if (rid.isEmpty() || ridOf(group[i]) == rid) {
                    gio().g_object_unref(group[i]);
                    group.removeAt(i);
                }
            if (group.isEmpty()) c->objects.erase(it);
        }
    }

    // The view first lists what is there; only what comes after that is a change.
    void viewTouched(ECalClientView* view) {
        const Client* c = clientOfView(view);
        if (c && c->viewComplete) changed();
    }

    QString accountOf(ESource* source) {
        const gchar* parent = eds().e_source_get_parent(source);
        if (!parent || !registry) return QString();
        ESource* account = eds().e_source_registry_ref_source(registry, parent);
        if (!account) return QString();
        const QString name = edsText(eds().e_source_get_display_name(account));
        gio().g_object_unref(account);
        return name;
    }

    // The instant a time property of a component names, its TZID resolved through the client.
    std::optional<double> instantOfProperty(Client& c, ICalComponent* comp, ICalPropertyKind kind, bool* isDate = nullptr) {
        ICalProperty* prop = eds().i_cal_component_get_first_property(comp, kind);
        if (!prop) return std::nullopt;
        ICalTimezone* zone = nullptr;
        if (gchar* tzid = eds().i_cal_property_get_parameter_as_string(prop, "TZID")) {
            zone = eds().e_cal_client_tzlookup_cb(tzid, c.client, nullptr, nullptr);
            g_free(tzid);
        }
        ICalTime* t = nullptr;
        switch (kind) {
        case I_CAL_DTSTART_PROPERTY:
            t = eds().i_cal_property_get_dtstart(prop);
            break;
        case I_CAL_DTEND_PROPERTY:
            t = eds().i_cal_property_get_dtend(prop);
            break;
        case I_CAL_DUE_PROPERTY:
            t = eds().i_cal_property_get_due(prop);
            break;
        default:
            t = eds().i_cal_property_get_recurrenceid(prop);
            break;
        }
        const auto at = edsInstant(t, zone);
        if (isDate) *isDate = t && eds().i_cal_time_is_date(t);
        gioClear(&t);
        gio().g_object_unref(prop);
        return at;
    }

    // One component that does not repeat (or one detached instance), when it meets the window.
    void readSingle(Client& c, ICalComponent* comp, double from, double to, const QString& calendar,
                    const QString& account, QList<RawEvent>& out) {
        const auto start = instantOfProperty(c, comp, I_CAL_DTSTART_PROPERTY);
        if (!start) return;
        ICalTime* dtstart = eds().i_cal_component_get_dtstart(comp);
        const bool allDay = dtstart && eds().i_cal_time_is_date(dtstart);
        auto end = instantOfProperty(c, comp, I_CAL_DTEND_PROPERTY);
        if (!end) {
            // No DTEND: a duration, else one day for a date and no length for a time.
            ICalTime* dtend = eds().i_cal_component_get_dtend(comp);
            if (dtend && !eds().i_cal_time_is_null_time(dtend)) end = edsInstant(dtend);
            gioClear(&dtend);
            if (!end) end = allDay ? LocalCal::current().addDays(*start, 1) : *start;
        }
        if (*start < to && (*end > from || (*end == *start && *start >= from)))
            out.append(eventAt(c, comp, *start, *end, allDay, calendar, account));
        gioClear(&dtstart);
    }

    // The calendar's events in the window from what the view holds: no round trip.
    void readCached(Client& c, double from, double to, const QString& calendar, const QString& account,
                    QList<RawEvent>& out) {
        ICalTime* windowStart = edsUtcTime(from);
        ICalTime* windowEnd = edsUtcTime(to);
        for (const QList<ICalComponent*>& group : std::as_const(c.objects)) {
            ICalComponent* master = nullptr;
            QList<ICalComponent*> detached;
            for (ICalComponent* comp : group) {
                if (eds().e_cal_util_component_is_instance(comp))
                    detached << comp;
                else
                    master = comp;
            }
            if (master && eds().e_cal_util_component_has_recurrences(master)) {
                // Instances a detached copy replaces are left to that copy.
                QList<double> replaced;
                for (ICalComponent* d : detached)
                    if (const auto rid = instantOfProperty(c, d, I_CAL_RECURRENCEID_PROPERTY)) replaced << *rid;
                struct Expansion {
                    Worker* self;
                    Client* client;
                    const QList<double>* replaced;
                    const QString* calendar;
                    const QString* account;
                    QList<RawEvent>* out;
                } ex{this, &c, &replaced, &calendar, &account, &out};
                GError* error = nullptr;
                eds().e_cal_recur_generate_instances_sync(
                    master, windowStart, windowEnd,
                    +[](ICalComponent* comp, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                        GError**) -> gboolean {
                        auto* x = static_cast<Expansion*>(data);
                        const auto s = edsInstant(start);
                        const auto e = edsInstant(end);
                        if (!s || x->replaced->contains(*s)) return TRUE;
                        RawEvent ev = x->self->eventAt(*x->client, comp, *s, e.value_or(*s),
                                                       start && eds().i_cal_time_is_date(start), *x->calendar,
                                                       *x->account);
                        ev.id =
                            EdsEventMap::refId({edsText(eds().e_source_get_uid(x->client->source)),
                                                edsText(eds().i_cal_component_get_uid(comp)), Gcal::iso(*s)});
                        x->out->append(ev);
                        return TRUE;
                    },
                    &ex, eds().e_cal_client_tzlookup_cb, c.client,
                    eds().e_cal_client_get_default_timezone(c.client), nullptr, &error);
                g_clear_error(&error);
            } else if (master) {
                readSingle(c, master, from, to, calendar, account, out);
            }
            for (ICalComponent* d : detached) readSingle(c, d, from, to, calendar, account, out);
        }
        gio().g_object_unref(windowStart);
        gio().g_object_unref(windowEnd);
    }

    QList<RawEvent> readEvents(double from, double to) {
        QList<RawEvent> out;
        if (!mayRead() || !ensureConnected()) return out;
        struct Reading {
            Worker* self;
            Client* client;
            QString calendar;
            QString account;
            QList<RawEvent>* out;
        };
        for (auto& [uid, c] : clients) {
            if (c.tasks) continue;
            if (c.viewComplete) {
                readCached(c, from, to, edsText(eds().e_source_get_display_name(c.source)),
                           accountOf(c.source), out);
                continue;
            }
            Reading reading{this, &c, edsText(eds().e_source_get_display_name(c.source)), accountOf(c.source),
                            &out};
            eds().e_cal_client_generate_instances_sync(
                c.client, time_t(std::floor(from / 1000)), time_t(std::ceil(to / 1000)), nullptr,
                +[](ICalComponent* comp, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                    GError**) -> gboolean {
                    auto* r = static_cast<Reading*>(data);
                    r->out->append(r->self->eventOf(*r->client, comp, start, end, r->calendar, r->account));
                    return TRUE;
                },
                &reading);
        }
        return out;
    }

    RawEvent eventOf(const Client& c, ICalComponent* comp, ICalTime* start, ICalTime* end, const QString& calendar,
                     const QString& account) {
        const auto startMs = edsInstant(start);
        const auto endMs = edsInstant(end);
        RawEvent e = eventAt(c, comp, startMs.value_or(0), endMs.value_or(0),
                             start && eds().i_cal_time_is_date(start), calendar, account);
        if (!startMs) e.start.reset();
        if (!endMs) e.end.reset();
        return e;
    }

    RawEvent eventAt(const Client& c, ICalComponent* comp, double startMs, double endMs, bool allDay,
                     const QString& calendar, const QString& account) {
        RawEvent e;
        const QString uid = edsText(eds().i_cal_component_get_uid(comp));
        QString rid;
        // Every instance of a recurring event gets an id of its own.
        if (eds().e_cal_util_component_has_recurrences(comp) || eds().e_cal_util_component_is_instance(comp))
            rid = Gcal::iso(startMs);
        e.id = EdsEventMap::refId({edsText(eds().e_source_get_uid(c.source)), uid, rid});
        e.calendar = calendar;
        e.title = edsText(eds().i_cal_component_get_summary(comp));
        e.start = Gcal::iso(startMs);
        e.end = Gcal::iso(endMs);
        e.allDay = allDay;
        e.location = edsOptionalText(eds().i_cal_component_get_location(comp));
        if (!uid.isEmpty()) e.uid = uid;
        if (!account.isEmpty()) e.account = account;
        if (ICalProperty* url = eds().i_cal_component_get_first_property(comp, I_CAL_URL_PROPERTY)) {
            e.url = edsOptionalText(eds().i_cal_property_get_url(url));
            gio().g_object_unref(url);
        }
        if (const auto notes = edsOptionalText(eds().i_cal_component_get_description(comp)))
            e.notes = notes->left(4000);
        qint64 people = 0;
        bool declined = false;
        for (ICalProperty* p = eds().i_cal_component_get_first_property(comp, I_CAL_ATTENDEE_PROPERTY); p;) {
            g_autofree gchar* cutype = eds().i_cal_property_get_parameter_as_string(p, "CUTYPE");
            const QString kind = edsText(cutype).toUpper();
            if (kind != QStringLiteral("ROOM") && kind != QStringLiteral("RESOURCE")) ++people;
            QString who = edsText(eds().i_cal_property_get_attendee(p)).toLower();
            if (who.startsWith(QStringLiteral("mailto:"))) who = who.mid(7);
            if (!who.isEmpty() && c.emails.contains(who)) {
                g_autofree gchar* partstat = eds().i_cal_property_get_parameter_as_string(p, "PARTSTAT");
                if (edsText(partstat).toUpper() == QStringLiteral("DECLINED")) declined = true;
            }
            gio().g_object_unref(p);
            p = eds().i_cal_component_get_next_property(comp, I_CAL_ATTENDEE_PROPERTY);
        }
        e.attendees = people;
        e.declined = declined;
        return e;
    }

    // A to-do's due instant and whether it has a time of day.
    std::pair<std::optional<double>, bool> dueOf(const Client& c, ECalComponent* comp) {
        ECalComponentDateTime* due = eds().e_cal_component_get_due(comp);
        if (!due) return {std::nullopt, false};
        const ICalTime* value = eds().e_cal_component_datetime_get_value(due);
        ICalTimezone* zone = nullptr;
        if (const gchar* tzid = eds().e_cal_component_datetime_get_tzid(due)) {
            GError* error = nullptr;
            if (!eds().e_cal_client_get_timezone_sync(c.client, tzid, &zone, nullptr, &error)) zone = nullptr;
            g_clear_error(&error);
            if (!zone) zone = eds().i_cal_timezone_get_builtin_timezone_from_tzid(tzid);
            if (!zone) zone = eds().i_cal_timezone_get_builtin_timezone(tzid);
        }
        const auto at = edsInstant(value, zone);
        const bool hasTime = value && !eds().i_cal_time_is_date(value);
        eds().e_cal_component_datetime_free(due);
        return {at, hasTime};
    }

    static bool todoDone(ICalComponent* comp) {
        if (eds().i_cal_component_get_status(comp) == I_CAL_STATUS_COMPLETED) return true;
        ICalProperty* completed = eds().i_cal_component_get_first_property(comp, I_CAL_COMPLETED_PROPERTY);
        const bool done = completed != nullptr;
        gioClear(&completed);
        return done;
    }

    // The list's open to-dos from what the view holds: no round trip.
    void readCachedTodos(Client& c, const QString& uid, std::optional<double> from, std::optional<double> to,
                         QList<StoreTodo>& out) {
        const QString list = edsText(eds().e_source_get_display_name(c.source));
        const QString color = edsColor(c.source, E_SOURCE_EXTENSION_TASK_LIST);
        for (const QList<ICalComponent*>& group : std::as_const(c.objects))
            for (ICalComponent* ical : group) {
                if (eds().i_cal_component_isa(ical) != I_CAL_VTODO_COMPONENT || todoDone(ical)) continue;
                StoreTodo t;
                t.id = EdsEventMap::refId({uid, edsText(eds().i_cal_component_get_uid(ical)), QString()});
                t.listId = uid;
                t.list = list;
                t.color = color;
                t.title = edsText(eds().i_cal_component_get_summary(ical));
                bool isDate = false;
                t.due = instantOfProperty(c, ical, I_CAL_DUE_PROPERTY, &isDate);
                t.hasTime = t.due && !isDate;
                if ((from && (!t.due || *t.due < *from)) || (to && (!t.due || *t.due > *to))) continue;
                if (ICalProperty* priority =
                        eds().i_cal_component_get_first_property(ical, I_CAL_PRIORITY_PROPERTY)) {
                    t.priority = std::max(0, eds().i_cal_property_get_priority(priority));
                    gio().g_object_unref(priority);
                }
                t.notes = edsOptionalText(eds().i_cal_component_get_description(ical));
                out.append(t);
            }
    }

    QList<StoreTodo> readTodos(std::optional<double> from, std::optional<double> to) {
        QList<StoreTodo> out;
        if (!mayRead() || !ensureConnected()) return out;
        for (auto& [uid, c] : clients) {
            if (!c.tasks) continue;
            if (c.viewComplete) {
                readCachedTodos(c, uid, from, to, out);
                continue;
            }
            GSList* comps = nullptr;
            GError* error = nullptr;
            if (!eds().e_cal_client_get_object_list_as_comps_sync(c.client, "(not (is-completed?))", &comps,
                                                                  nullptr, &error)) {
                g_clear_error(&error);
                continue;
            }
            const QString list = edsText(eds().e_source_get_display_name(c.source));
            const QString color = edsColor(c.source, E_SOURCE_EXTENSION_TASK_LIST);
            for (GSList* l = comps; l; l = l->next) {
                auto* comp = edsAs<ECalComponent>(l->data, eds().e_cal_component_get_type);
                ICalComponent* ical = eds().e_cal_component_get_icalcomponent(comp);
                StoreTodo t;
                t.id = EdsEventMap::refId({uid, edsText(eds().i_cal_component_get_uid(ical)), QString()});
                t.listId = uid;
                t.list = list;
                t.color = color;
                t.title = edsText(eds().i_cal_component_get_summary(ical));
                const auto [due, hasTime] = dueOf(c, comp);
                t.due = due;
                t.hasTime = hasTime;
                if ((from && (!due || *due < *from)) || (to && (!due || *due > *to))) continue;
                t.priority = std::max(0, eds().e_cal_component_get_priority(comp));
                t.notes = edsOptionalText(eds().i_cal_component_get_description(ical));
                out.append(t);
            }
            eds().e_client_util_free_object_slist(comps);
        }
        return out;
    }

    Client* clientOf(const QString& sourceUid) {
        const auto it = clients.find(sourceUid);
        return it == clients.end() ? nullptr : &it->second;
    }

    std::optional<QString> complete(const QString& id, bool done) {
        const auto ref = EdsEventMap::parseRef(id);
        if (!ref || !ensureConnected()) return std::nullopt;
        Client* c = clientOf(ref->source);
        if (!c || !c->tasks) return std::nullopt;
        ICalComponent* ical = nullptr;
        GError* error = nullptr;
        if (!eds().e_cal_client_get_object_sync(c->client, ref->uid.toUtf8().constData(), nullptr, &ical,
                                                nullptr, &error)) {
            g_clear_error(&error);
            return std::nullopt;
        }
        if (eds().i_cal_component_isa(ical) != I_CAL_VTODO_COMPONENT) {
            gio().g_object_unref(ical);
            return std::nullopt;
        }
        ECalComponent* comp = eds().e_cal_component_new_from_icalcomponent(ical);
        if (!comp) return std::nullopt;
        if (done) {
            eds().e_cal_component_set_status(comp, I_CAL_STATUS_COMPLETED);
            eds().e_cal_component_set_percent_complete(comp, 100);
            ICalTime* now = edsUtcTime(Clock::now());
            eds().e_cal_component_set_completed(comp, now);
            gio().g_object_unref(now);
        } else {
            eds().e_cal_component_set_status(comp, I_CAL_STATUS_NEEDSACTION);
            eds().e_cal_component_set_percent_complete(comp, 0);
            eds().e_cal_component_set_completed(comp, nullptr);
        }
        const QString title =
            edsText(eds().i_cal_component_get_summary(eds().e_cal_component_get_icalcomponent(comp)));
        const bool saved = eds().e_cal_client_modify_object_sync(
            c->client, eds().e_cal_component_get_icalcomponent(comp), E_CAL_OBJ_MOD_THIS,
            E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
        g_clear_error(&error);
        if (saved) cacheOwn(*c, eds().e_cal_component_get_icalcomponent(comp));
        gio().g_object_unref(comp);
        if (!saved) return std::nullopt;
        return title;
    }

    std::optional<StoreAdded> create(Client* c, ICalComponent* ical) {
        gchar* uid = nullptr;
        GError* error = nullptr;
        const bool ok = eds().e_cal_client_create_object_sync(c->client, ical, E_CAL_OPERATION_FLAG_NONE,
                                                              &uid, nullptr, &error);
        g_clear_error(&error);
        if (ok && uid) {
            eds().i_cal_component_set_uid(ical, uid);
            cacheOwn(*c, ical);
        }
        gio().g_object_unref(ical);
        if (!ok) return std::nullopt;
        StoreAdded added{
            EdsEventMap::refId({edsText(eds().e_source_get_uid(c->source)), edsText(uid), QString()}),
            edsText(eds().e_source_get_display_name(c->source))};
        g_free(uid);
        return added;
    }

    std::optional<StoreAdded> addEvent(const EventDraft& draft) {
        if (!ensureConnected()) return std::nullopt;
        ESource* source = eds().e_source_registry_ref_default_calendar(registry);
        if (!source) return std::nullopt;
        Client* c = clientOf(edsText(eds().e_source_get_uid(source)));
        gio().g_object_unref(source);
        if (!c || c->tasks) return std::nullopt;
        ICalComponent* ical = eds().i_cal_component_new_vevent();
        eds().i_cal_component_set_summary(ical, draft.title.toUtf8().constData());
        ICalTime* start = edsUtcTime(draft.start);
        ICalTime* end = edsUtcTime(draft.end());
        eds().i_cal_component_set_dtstart(ical, start);
        eds().i_cal_component_set_dtend(ical, end);
        gio().g_object_unref(start);
        gio().g_object_unref(end);
        return create(c, ical);
    }

    std::optional<StoreAdded> addTodo(const ReminderDraft& draft) {
        if (!ensureConnected()) return std::nullopt;
        Client* c = draft.listId ? clientOf(*draft.listId) : nullptr;
        if (!c || !c->tasks) {
            ESource* source = eds().e_source_registry_ref_default_task_list(registry);
            if (!source) return std::nullopt;
            c = clientOf(edsText(eds().e_source_get_uid(source)));
            gio().g_object_unref(source);
        }
        if (!c || !c->tasks) return std::nullopt;
        ICalComponent* ical = eds().i_cal_component_new_vtodo();
        eds().i_cal_component_set_summary(ical, draft.title.toUtf8().constData());
        const double dueMs = draft.due.value_or(Clock::now());
        ICalTime* due = draft.hasTime ? edsUtcTime(dueMs) : edsLocalDate(dueMs);
        eds().i_cal_component_take_property(ical, eds().i_cal_property_new_due(due));
        if (draft.hasTime) {
            ICalComponent* alarm = eds().i_cal_component_new_valarm();
            eds().i_cal_component_take_property(alarm, eds().i_cal_property_new_action(I_CAL_ACTION_DISPLAY));
            eds().i_cal_component_take_property(
                alarm, eds().i_cal_property_new_description(draft.title.toUtf8().constData()));
            ICalTrigger* trigger = eds().i_cal_trigger_new_from_int(0);
            eds().i_cal_trigger_set_time(trigger, due);
            eds().i_cal_component_take_property(alarm, eds().i_cal_property_new_trigger(trigger));
            gio().g_object_unref(trigger);
            eds().i_cal_component_take_component(ical, alarm);
        }
        gio().g_object_unref(due);
        return create(c, ical);
    }

    QList<ReminderList> readLists() {
        QList<ReminderList> out;
        if (!mayRead() || !ensureConnected()) return out;
        for (auto& [uid, c] : clients)
            if (c.tasks)
                out.append({uid, edsText(eds().e_source_get_display_name(c.source)),
                            edsColor(c.source, E_SOURCE_EXTENSION_TASK_LIST)});
        return out;
    }

    std::optional<QString> readDefaultList() {
        if (!mayRead() || !ensureConnected()) return std::nullopt;
        ESource* source = eds().e_source_registry_ref_default_task_list(registry);
        if (!source) return std::nullopt;
        const QString uid = edsText(eds().e_source_get_uid(source));
        gio().g_object_unref(source);
        return uid;
    }
};

EdsCalendarStore::EdsCalendarStore(QString busAddress, QObject* parent, QByteArray library)
    : QObject(parent), worker_(std::make_unique<Worker>()) {
    worker_->busAddress = std::move(busAddress);
    worker_->library = std::move(library);
    QPointer<QObject> receiver(this);
    worker_->changed = [receiver, self = this] {
        SerialQueue::onMain(receiver, [self] { self->listeners_.call(); });
    };
    worker_->start();
    watchDesktopFiles();
}

EdsCalendarStore::~EdsCalendarStore() {
    for (int watch : watches_)
        FileWatcher::shared().release(watch);
}

void EdsCalendarStore::watchDesktopFiles() {
    // Until the store connects, the service's own notices do not come: a calendar, task or
    // account that another app adds then is heard from its files, and read at once.
    auto& files = FileWatcher::shared();
    for (int watch : watches_)
        files.release(watch);
    watches_.clear();
    if (worker_->connected) {
        heard_.cancel();
        return;
    }
    for (QString folder : desktopCalendarFolders()) {
        // A folder not made yet is watched through the nearest one that is.
        while (!QFileInfo(folder).isDir() && folder.count(QLatin1Char('/')) > 1)
            folder = QFileInfo(folder).absolutePath();
        const int watch = files.acquire(folder, IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
        if (watch >= 0) watches_.push_back(watch);
    }
    if (!heard_.isActive())
        heard_ = files.listen([this](const QList<FileWatcher::Event>& events) {
            const bool ours = std::any_of(events.begin(), events.end(), [this](const FileWatcher::Event& e) {
                return e.overflow() || std::find(watches_.begin(), watches_.end(), e.watch) != watches_.end();
            });
            if (!ours) return;
            watchDesktopFiles();
            listeners_.call();
        });
}

// Each work item is named before it is awaited: g++ 12 destroys the captures of a lambda
// written inside a co_await expression twice.
QCoro::Task<int> EdsCalendarStore::status() {
    std::function<int()> work = [w = worker_.get()] { return w->state(); };
    const int code = co_await worker_->call<int>(std::move(work), EdsEventMap::unavailableStatus);
    co_return code;
}

bool EdsCalendarStore::opened() const { return worker_->connected; }

QCoro::Task<int> EdsCalendarStore::open() {
    std::function<int()> work = [w = worker_.get()] {
        return w->ensureConnected() ? 3 : EdsEventMap::unavailableStatus;
    };
    const int code = co_await worker_->call<int>(std::move(work), EdsEventMap::unavailableStatus);
    watchDesktopFiles();
    co_return code;
}

QCoro::Task<QList<RawEvent>> EdsCalendarStore::events(double from, double to) {
    std::function<QList<RawEvent>()> work = [w = worker_.get(), from, to] { return w->readEvents(from, to); };
    QList<RawEvent> read = co_await worker_->call<QList<RawEvent>>(std::move(work), {});
    co_return read;
}

QCoro::Task<QList<StoreTodo>> EdsCalendarStore::openTodos(std::optional<double> from, std::optional<double> to) {
    std::function<QList<StoreTodo>()> work = [w = worker_.get(), from, to] { return w->readTodos(from, to); };
    QList<StoreTodo> read = co_await worker_->call<QList<StoreTodo>>(std::move(work), {});
    co_return read;
}

QCoro::Task<std::optional<QString>> EdsCalendarStore::setCompleted(QString id, bool done) {
    std::function<std::optional<QString>()> work = [w = worker_.get(), id, done] { return w->complete(id, done); };
    std::optional<QString> title = co_await worker_->call<std::optional<QString>>(std::move(work), std::nullopt);
    co_return title;
}

QCoro::Task<std::optional<StoreAdded>> EdsCalendarStore::addEvent(EventDraft draft) {
    std::function<std::optional<StoreAdded>()> work = [w = worker_.get(), draft] { return w->addEvent(draft); };
    std::optional<StoreAdded> added = co_await worker_->call<std::optional<StoreAdded>>(std::move(work), std::nullopt);
    co_return added;
}

QCoro::Task<std::optional<StoreAdded>> EdsCalendarStore::addTodo(ReminderDraft draft) {
    std::function<std::optional<StoreAdded>()> work = [w = worker_.get(), draft] { return w->addTodo(draft); };
    std::optional<StoreAdded> added = co_await worker_->call<std::optional<StoreAdded>>(std::move(work), std::nullopt);
    co_return added;
}

QCoro::Task<QList<ReminderList>> EdsCalendarStore::lists() {
    std::function<QList<ReminderList>()> work = [w = worker_.get()] { return w->readLists(); };
    QList<ReminderList> read = co_await worker_->call<QList<ReminderList>>(std::move(work), {});
    co_return read;
}

QCoro::Task<std::optional<QString>> EdsCalendarStore::defaultListId() {
    std::function<std::optional<QString>()> work = [w = worker_.get()] { return w->readDefaultList(); };
    std::optional<QString> id = co_await worker_->call<std::optional<QString>>(std::move(work), std::nullopt);
    co_return id;
}

Subscription EdsCalendarStore::onChange(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

} // namespace vetra

#undef VETRA_EDS_CALLS
