// What the app's day service reads: the run's calendar reader and reminders, the store file, the
// web client, the Google sign-in, the vault, the panel, and the system's wake and clock.
#include "VetraNative/Day/DayService.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/Visibility.h"

#include <QPointer>

namespace vetra {

namespace {

// After a grant the reminders read the task lists again.
QCoro::Task<> reloadReminders(RemindersService* reminders) { co_await reminders->load(true); }

} // namespace

DayService::Deps DayService::forApp(EdsEventReader& reader, RemindersService& reminders, GcalAuth& gcalAuth,
                                    TileContext& ctx, Connections& hub) {
    Deps d;
    d.reader = &reader;
    d.store = &VetraStore::shared();
    d.http = &NetworkHTTP::shared();
    d.gcalAuth = &gcalAuth;
    d.opener = &UrlOpener::desktop();
    d.google = [&hub] {
        GoogleAuth& g = hub.google();
        return GoogleFacts{g.configured(), g.connected(), g.grants()};
    };
    d.secret = [&hub](const QString& key) { return hub.vault().get(key); };
    d.notesVault = [&hub] { return hub.notesVaultDir(); };
    TileContext* context = &ctx;
    d.panelOpen = [context] { return context->panelOpen(); };
    d.watchConnections = [&hub, context](std::function<void(const QList<ConnectionId>&)> fn) {
        // The hub may tell from any thread; the service hears on its own.
        QPointer<QObject> receiver(context);
        return hub.onChange([fn, receiver](const QList<ConnectionId>& ids) {
            SerialQueue::onMain(receiver, [fn, ids] { fn(ids); });
        });
    };
    d.watchWake = [](std::function<void()> fn) { return Visibility::shared().addWakeListener(std::move(fn)); };
    d.watchClock = [](std::function<void()> fn) {
        auto connection = std::make_shared<QMetaObject::Connection>(
            QObject::connect(&TimeChanges::shared(), &TimeChanges::changed, &TimeChanges::shared(), std::move(fn)));
        return Subscription([connection] { QObject::disconnect(*connection); });
    };
    QPointer<RemindersService> to(&reminders);
    // The day adds to-dos through the reminders service, so a to-do added from the day shows
    // in the reminders at once.
    d.addReminder = [to](ReminderDraft draft) { return RemindersService::addThrough(to, std::move(draft)); };
    d.remindersReload = [to] {
        if (to) reloadReminders(to);
    };
    d.log = [](const QString& line) { VLOG(line); };
    return d;
}

} // namespace vetra
