#pragma once

#include "VetraNative/Platform/CalendarStore.h"

#include "VetraCore/Support/ListenerList.h"

#include <memory>
#include <vector>
#include <QByteArray>
#include <QObject>

namespace vetra {

// The desktop's calendar and task store on Evolution Data Server (libecal): every enabled
// calendar and task list of the source registry. All of libecal runs on one worker thread of
// our own with its own GLib main context ("app.pindle.calendar"); answers and change notices
// come back to the GUI thread. A session bus on which the service neither runs nor can be
// started reads as unavailable at once, without waiting for the registry.
class EdsCalendarStore : public QObject, public CalendarStore {
    Q_OBJECT
public:
    // The service's registry name on the session bus.
    static constexpr const char* registryBusName = "org.gnome.evolution.dataserver.Sources5";

    // libecal's versioned name. The library (with the libedataserver and libical-glib it
    // needs) is opened on the store's thread when it first connects, not at start.
    static constexpr const char* installedLibrary = "libecal-2.0.so.2";

    // `busAddress` names another bus to look for the service on, `library` another libecal to
    // open; only tests pass them.
    explicit EdsCalendarStore(QString busAddress = QString(), QObject* parent = nullptr,
                              QByteArray library = installedLibrary);
    ~EdsCalendarStore() override;

    QCoro::Task<int> status() override;
    bool opened() const override;
    QCoro::Task<int> open() override;
    QCoro::Task<QList<RawEvent>> events(double from, double to) override;
    QCoro::Task<QList<StoreTodo>> openTodos(std::optional<double> from, std::optional<double> to) override;
    QCoro::Task<std::optional<QString>> setCompleted(QString id, bool done) override;
    QCoro::Task<std::optional<StoreAdded>> addEvent(EventDraft draft) override;
    QCoro::Task<std::optional<StoreAdded>> addTodo(ReminderDraft draft) override;
    QCoro::Task<QList<ReminderList>> lists() override;
    QCoro::Task<std::optional<QString>> defaultListId() override;
    Subscription onChange(std::function<void()> listener) override;

    struct Worker;

private:
    void watchDesktopFiles();
    std::unique_ptr<Worker> worker_;
    ListenerList<> listeners_;
    std::vector<int> watches_;
    Subscription heard_;
};

} // namespace vetra
