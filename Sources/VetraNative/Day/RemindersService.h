#pragma once

#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraCore/Support/Subscription.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class EdsEventReader;
namespace DayDetail {
class Settle;
}
class UrlOpener;

// The app's one live view of the desktop's task lists (VTODO on Evolution Data Server, read
// through the day's EdsEventReader): the open to-dos due today or overdue, the lists, and
// adding and ticking. One read at a time; asks during a read are served by one more read.
// Main thread only.
class RemindersService : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        std::optional<QString> message;
        std::optional<QString> id;
        std::optional<QString> list;
        bool operator==(const Result&) const = default;
    };

    RemindersService(EdsEventReader& reader, std::function<double()> now, std::function<bool()> panelOpen,
                     QObject* parent = nullptr);
    ~RemindersService() override;

    const std::optional<RemindersView>& view() const { return view_; }
    bool loading() const { return loading_; }
    bool tried() const { return tried_; }

    // Listens to the store's settled changes; loads nothing yet.
    void start();
    QCoro::Task<> load(bool force);
    void panelOpened();
    // Adds the to-do; a store that has not answered within `addWaitMs` (its service stopped
    // or stuck) is not waited for longer: the result says so (`silentSentence`).
    QCoro::Task<Result> add(ReminderDraft draft);
    int addWaitMs = 10000;
    static QString silentSentence();
    // Adds through `reminders` while it lives, and adds nothing (not ok) once it has gone. The
    // day and the Today tile add their to-dos this one way, so each shows in the reminders at
    // once.
    static QCoro::Task<Result> addThrough(QPointer<RemindersService> reminders, ReminderDraft draft);
    QCoro::Task<Result> complete(QString id, bool done);
    QCoro::Task<Result> connectStore();
    // Opens a to-do in the desktop's task app through its "task:" link; the sentence to show
    // when nothing opened it.
    std::optional<QString> open(const QString& id);
    // The desktop's opener in the app; tests give their own.
    UrlOpener* opener = nullptr;

signals:
    void changed();
    // A to-do was added or ticked here, before the lists are read again.
    void written();

private:
    QCoro::Task<RemindersView> read();
    EdsEventReader& reader_;
    std::function<double()> now_;
    std::function<bool()> panelOpen_;
    std::optional<RemindersView> view_;
    bool loading_ = false;
    bool tried_ = false;
    bool dirty_ = false;
    bool rerun_ = false;
    // Those who asked during a read; the next read serves them, and tells them when it is done.
    std::shared_ptr<DayDetail::Settle> next_;
    Subscription changes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
