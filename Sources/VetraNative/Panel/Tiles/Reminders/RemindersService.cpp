#include "VetraNative/Panel/Tiles/Reminders/RemindersService.h"

#include "VetraCore/Day/EventKitMap.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/EventKitReader.h"

namespace vetra {

RemindersService::RemindersService(EventKitReader& reader, std::function<double()> now, std::function<bool()> panelOpen,
                                   QObject* parent)
    : QObject(parent), reader_(reader), now_(std::move(now)), panelOpen_(std::move(panelOpen)) {}

RemindersService::~RemindersService() { *alive_ = false; }

RemindersService& RemindersService::shared() {
    static RemindersService* service = new RemindersService(
        EventKitReader::shared(), [] { return Clock::now(); }, [] { return TileContext::shared().panelOpen(); });
    return *service;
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
    if (loading_) {
        rerun_ = true;
        co_return;
    }
    loading_ = true;
    emit changed();
    const auto alive = alive_;
    const RemindersView v = co_await read();
    if (!*alive) co_return;
    view_ = v;
    dirty_ = false;
    loading_ = false;
    tried_ = true;
    emit changed();
    if (rerun_) {
        rerun_ = false;
        co_await load(true);
    }
}

QCoro::Task<RemindersView> RemindersService::read() {
    const double now = now_();
    const int status = co_await reader_.status(EventKitReader::reminders);
    RemindersView v;
    v.fetchedAt = now;
    // No desktop task store at all reads as restricted: nothing to connect to.
    v.access = status == EventKitMap::unavailableStatus ? RemindersAccess::restricted : remindersAccessOf(status);
    if (v.access != RemindersAccess::granted) co_return v;
    const LocalCal cal = LocalCal::current();
    const double end = cal.addDays(now, 1);
    const QList<StoreTodo> todos = co_await reader_.incompleteReminders(std::nullopt, end);
    QList<ReminderItem> items;
    for (const StoreTodo& t : todos) {
        if (!t.due) continue;
        items.append(ReminderItem{t.id, t.title, t.listId, t.list,
                                  t.color.isEmpty() ? QStringLiteral("#6d9ef0") : t.color, t.due, t.hasTime, t.priority});
    }
    const auto split = RemindersRules::split(items, now, cal);
    v.today = split.today;
    v.overdue = split.overdue;
    v.lists = co_await reader_.reminderLists();
    if (co_await reader_.status(EventKitReader::reminders) == 3) v.defaultListId = co_await reader_.defaultListId();
    co_return v;
}

void RemindersService::panelOpened() {
    if (view_ && now_() - view_->fetchedAt <= RemindersRules::staleMs && view_->access == RemindersAccess::granted &&
        !dirty_)
        return;
    const bool force = !view_ || view_->access != RemindersAccess::granted || dirty_;
    [](RemindersService* self, bool force) -> QCoro::Task<> { co_await self->load(force); }(this, force);
}

QCoro::Task<RemindersService::Result> RemindersService::add(ReminderDraft draft) {
    const QString title = draft.title.trimmed().left(200);
    if (title.isEmpty()) co_return Result{false, QStringLiteral("A reminder needs a few words."), {}, {}};
    const auto alive = alive_;
    const auto saved = co_await reader_.add(ReminderDraft{title, draft.due, draft.hasTime, draft.listId});
    if (!*alive) co_return Result{};
    if (!saved) co_return Result{false, QStringLiteral("Reminders would not take it. Try again."), {}, {}};
    if (onWrite) onWrite();
    co_await load(true);
    co_return Result{true, QStringLiteral("Added to ") + saved->container, saved->id, saved->container};
}

QCoro::Task<RemindersService::Result> RemindersService::complete(QString id, bool done) {
    if (id.isEmpty()) co_return Result{false, QStringLiteral("Nothing to tick."), {}, {}};
    const auto alive = alive_;
    const bool ok = co_await reader_.setCompleted(id, done);
    if (!*alive) co_return Result{};
    if (!ok) co_return Result{false, QStringLiteral("Reminders would not accept the change."), {}, {}};
    if (onWrite) onWrite();
    co_await load(true);
    co_return Result{true, {}, {}, {}};
}

QCoro::Task<RemindersService::Result> RemindersService::connectStore() {
    co_await load(true);
    const RemindersAccess access = view_ ? view_->access : RemindersAccess::unasked;
    if (access == RemindersAccess::granted) co_return Result{true, {}, {}, {}};
    // The desktop has no permission prompt: without an answering task store there is nothing to
    // switch on here.
    co_return Result{false, QStringLiteral("Reminders are unavailable: the desktop's task lists (Evolution Data Server) "
                                           "are not running."),
                     {}, {}};
}

} // namespace vetra
