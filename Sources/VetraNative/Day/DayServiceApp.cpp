// The app's day service over the real pieces: the desktop calendar store, the store file, the
// web client, the Google sign-in, the vault, the panel, and the system's wake and clock.
#include "VetraNative/Day/DayService.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraNative/Connections/ConnectionsHub.h"
#include "VetraNative/Day/EventKitReader.h"
#include "VetraNative/Platform/TimeChanges.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Support/URLSessionHTTP.h"
#include "VetraNative/System/Visibility.h"

#include <QPointer>

namespace vetra {

namespace {

// Adds a to-do to the desktop's task list as the reminders service does, until the day boot
// hands the day the reminders service's own.
QCoro::Task<DayService::ReminderAdd> dayAddThroughReader(ReminderDraft draft) {
    draft.title = jsTrimmed(draft.title).left(200);
    if (draft.title.isEmpty()) co_return DayService::ReminderAdd{false, QStringLiteral("A reminder needs a few words."), {}, {}};
    const auto saved = co_await EventKitReader::shared().add(draft);
    if (!saved) co_return DayService::ReminderAdd{false, QStringLiteral("Reminders would not take it. Try again."), {}, {}};
    DayService::shared().refresh(true);
    co_return DayService::ReminderAdd{true, QStringLiteral("Added to ") + saved->container, saved->id, saved->container};
}

} // namespace

DayService& DayService::shared() {
    static DayService* service = [] {
        Connections& hub = ConnectionsHub::shared();
        static GoogleGcalAuth gcalAuth(hub.google());
        Deps d;
        d.reader = &EventKitReader::shared();
        d.store = &VetraStore::shared();
        d.http = &URLSessionHTTP::shared();
        d.gcalAuth = &gcalAuth;
        d.opener = &UrlOpener::desktop();
        d.google = [&hub] {
            GoogleAuth& g = hub.google();
            return GoogleFacts{g.configured(), g.connected(), g.grants()};
        };
        d.secret = [&hub](const QString& key) { return hub.vault().get(key); };
        d.notesVault = [&hub] { return hub.notesVaultDir(); };
        d.panelOpen = [] { return TileContext::shared().panelOpen(); };
        d.watchConnections = [&hub](std::function<void(const QList<ConnectionId>&)> fn) {
            // The hub may tell from any thread; the service hears on its own.
            QPointer<QObject> receiver(&TileContext::shared());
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
        d.addReminder = dayAddThroughReader;
        d.log = [](const QString& line) { VLOG(line); };
        return new DayService(std::move(d));
    }();
    return *service;
}

} // namespace vetra
