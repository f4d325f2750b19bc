#include "VetraNative/Day/RemindersService.h"

#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/NextSignal.h"
#include "VetraNative/Day/DayDeadline.h"
#include "VetraNative/Day/DaySettle.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <qcoro/qcorotask.h>
#include <QTimer>

#include <utility>

namespace vetra {

namespace remindersServiceDetail {
// Results are made outside the coroutines: g++ 12 mishandles string literals built inside one.
RemindersService::Result failed(const char* sentence) {
    return RemindersService::Result{false, QString::fromUtf8(sentence), std::nullopt, std::nullopt};
}
RemindersService::Result added(const StoreAdded& saved) {
    return RemindersService::Result{true, QStringLiteral("Added to ") + saved.container, saved.id, saved.container};
}
ReminderItem itemOf(const StoreTodo& t) {
    return ReminderItem{t.id, t.title, t.listId, t.list, t.color.isEmpty() ? QStringLiteral("#6d9ef0") : t.color,
                        t.due, t.hasTime, t.priority};
}
RemindersService::Result succeeded() { return RemindersService::Result{true, std::nullopt, std::nullopt, std::nullopt}; }
QString unavailableSentence() {
    return QStringLiteral("The desktop's task lists are not running. Install or start Evolution Data Server (the "
                          "evolution-data-server package).");
}
} // namespace remindersServiceDetail

using namespace remindersServiceDetail;

RemindersService::RemindersService(EdsEventReader& reader, std::function<double()> now, std::function<bool()> panelOpen,
                                   QObject* parent)
    : QObject(parent), reader_(reader), now_(std::move(now)), panelOpen_(std::move(panelOpen)) {}

RemindersService::~RemindersService() {
    *alive_ = false;
    // Whoever waits for the read after the one under way hears the end on the next turn, once
    // these reminders have gone: that read will not come.
    if (const auto round = std::exchange(next_, nullptr))
        QTimer::singleShot(0, round.get(), [round] { round->finish(); });
}

void RemindersService::start() {
    changes_ = reader_.onChange([this, alive = std::weak_ptr<bool>(alive_)] {
        const auto a = alive.lock();
        if (!a || !*a) return;
        if (panelOpen_ && panelOpen_()) {
            [](RemindersService* self) -> QCoro::Task<> { co_await self->load(true); }(this);
        } else {
            dirty_ = true;
        }
    });
}

QCoro::Task<> RemindersService::load(bool force) {
    if (!force && view_ && now_() - view_->fetchedAt < RemindersRules::staleMs) co_return;
    const auto alive = alive_;
    if (loading_) {
        // The read under way may have begun before what the asker just wrote: the asker waits
        // for the read after it, so a tick or an add is in the view when its await returns.
        rerun_ = true;
        if (!next_) next_ = std::make_shared<DayDetail::Settle>();
        const auto round = next_;
        if (!round->done) co_await nextSignal(round.get(), &DayDetail::Settle::settled);
        co_return;
    }
    loading_ = true;
    emit changed();
    // Asks that came during a read are served by one more read each round.
    bool again = true;
    std::shared_ptr<DayDetail::Settle> served;
    while (again) {
        rerun_ = false;
        if (served) served->finish();
        served = std::exchange(next_, nullptr);
        RemindersView v = co_await read();
        if (!*alive) {
            if (served) served->finish();
            co_return;
        }
        view_ = std::move(v);
        dirty_ = false;
        tried_ = true;
        again = rerun_;
    }
    loading_ = false;
    emit changed();
    if (served) served->finish();
}

// The read goes on past the reminders' going (the app quit, a run ended) only as far as its
// next answer: from there it touches nothing of theirs.
QCoro::Task<RemindersView> RemindersService::read() {
    const auto alive = alive_;
    const double now = now_();
    const int status = co_await reader_.status(EdsEventReader::reminders);
    RemindersView v;
    if (!*alive) co_return v;
    v.fetchedAt = now;
    // No desktop task store at all reads as restricted, nothing to connect to, and says why.
    v.access = status == EdsEventMap::unavailableStatus ? RemindersAccess::restricted : remindersAccessOf(status);
    if (status == EdsEventMap::unavailableStatus) v.error = unavailableSentence();
    if (v.access != RemindersAccess::granted) co_return v;
    const LocalCal cal = LocalCal::current();
    const double end = cal.addDays(now, 1);
    const std::optional<double> from, until = end;
    const QList<StoreTodo> todos = co_await reader_.incompleteReminders(from, until);
    if (!*alive) co_return v;
    QList<ReminderItem> items;
    for (const StoreTodo& t : todos) {
        if (!t.due) continue;
        items.append(itemOf(t));
    }
    const auto split = RemindersRules::split(items, now, cal);
    v.today = split.today;
    v.overdue = split.overdue;
    // One await per statement: g++ 12 mishandles an await inside a condition.
    const QList<ReminderList> lists = co_await reader_.reminderLists();
    if (!*alive) co_return v;
    v.lists = lists;
    const int still = co_await reader_.status(EdsEventReader::reminders);
    if (!*alive) co_return v;
    if (still == 3) {
        const std::optional<QString> fallback = co_await reader_.defaultListId();
        v.defaultListId = fallback;
    }
    co_return v;
}

void RemindersService::panelOpened() {
    if (view_ && now_() - view_->fetchedAt <= RemindersRules::staleMs && view_->access == RemindersAccess::granted &&
        !dirty_)
        return;
    const bool force = !view_ || view_->access != RemindersAccess::granted || dirty_;
    [](RemindersService* self, bool force) -> QCoro::Task<> { co_await self->load(force); }(this, force);
}

QCoro::Task<RemindersService::Result> RemindersService::addThrough(QPointer<RemindersService> reminders,
                                                                   ReminderDraft draft) {
    // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
    const ReminderDraft asked = std::move(draft);
    if (!reminders) co_return Result{};
    const Result r = co_await reminders->add(asked);
    co_return r;
}

QCoro::Task<RemindersService::Result> RemindersService::add(ReminderDraft draft) {
    const QString title = draft.title.trimmed().left(200);
    if (title.isEmpty()) co_return failed("A reminder needs a few words.");
    const auto alive = alive_;
    // Named, not a temporary inside the await: g++ 12 destroys such temporaries twice.
    const ReminderDraft tidy{title, draft.due, draft.hasTime, draft.listId};
    auto saving = reader_.add(tidy);
    // A task list service that is stopped leaves its call unanswered for minutes: the add
    // waits a while, then says so, and a late answer is dropped.
    const std::optional<std::optional<StoreAdded>> answered = co_await DayDetail::within(std::move(saving), addWaitMs);
    if (!*alive) co_return failed("");
    if (!answered) co_return Result{false, silentSentence(), std::nullopt, std::nullopt};
    const std::optional<StoreAdded>& saved = *answered;
    if (!saved) co_return failed("Reminders would not take it. Try again.");
    emit written();
    co_await load(true);
    co_return added(*saved);
}

QString RemindersService::silentSentence() {
    return QStringLiteral("Reminders did not answer: Evolution Data Server may be stopped. Your text is kept. It may "
                          "still arrive, so check the list before you add it again.");
}

QCoro::Task<RemindersService::Result> RemindersService::complete(QString id, bool done) {
    if (id.isEmpty()) co_return failed("Nothing to tick.");
    const auto alive = alive_;
    const bool ok = co_await reader_.setCompleted(id, done);
    if (!*alive) co_return failed("");
    if (!ok) co_return failed("Reminders would not accept the change.");
    emit written();
    co_await load(true);
    co_return succeeded();
}

QCoro::Task<RemindersService::Result> RemindersService::connectStore() {
    co_await load(true);
    const RemindersAccess access = view_ ? view_->access : RemindersAccess::unasked;
    if (access == RemindersAccess::granted) co_return succeeded();
    // The desktop has no permission prompt: without an answering task store there is nothing to
    // switch on here.
    co_return failed("Reminders are unavailable: the desktop's task lists (Evolution Data Server) are not running.");
}

std::optional<QString> RemindersService::open(const QString& id) {
    if (!opener || id.isEmpty()) return UrlOpener::cannotOpenSentence();
    return opener->open(EdsEventMap::reminderLink(id), {QStringLiteral("task")});
}

} // namespace vetra
