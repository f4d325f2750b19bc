#include "VetraNative/Day/EdsEventReader.h"

#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Platform/EdsCalendarStore.h"

namespace vetra {

EdsEventReader::EdsEventReader(CalendarStore& store, std::function<double()> now, QObject* parent)
    : QObject(parent), store_(store), now_(now ? std::move(now) : std::function<double()>(Clock::now)) {
    settle_.setSingleShot(true);
    settle_.setTimerType(Qt::PreciseTimer);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { listeners_.call(); });
    storeChanges_ = store_.onChange([this] { changed(); });
}

EdsEventReader& EdsEventReader::shared() {
    static EdsCalendarStore* store = new EdsCalendarStore();
    static EdsEventReader* reader = new EdsEventReader(*store);
    return *reader;
}

void EdsEventReader::changed() {
    // A burst of changes is told once, after it settles.
    settle_.start();
}

QCoro::Task<int> EdsEventReader::status(int) {
    const double now = now_();
    if (statusCache_ && now - statusCache_->second < statusCacheMs) co_return int(statusCache_->first);
    const int code = co_await store_.status();
    statusCache_ = std::pair{code, now_()};
    co_return code;
}

QCoro::Task<int> EdsEventReader::request(int entityType) {
    statusCache_.reset();
    const int code = co_await status(entityType);
    co_return code;
}

bool EdsEventReader::opened() const { return store_.opened(); }

QCoro::Task<int> EdsEventReader::open() {
    statusCache_.reset();
    const int code = co_await store_.open();
    statusCache_ = std::pair{code, now_()};
    co_return code;
}

QCoro::Task<QList<RawEvent>> EdsEventReader::eventsFor(int days) {
    const int code = co_await status(events);
    if (code != 3) co_return QList<RawEvent>();
    const LocalCal cal = LocalCal::current();
    const double from = cal.startOfDay(now_());
    const double to = cal.addDays(from, days);
    if (to <= from) co_return QList<RawEvent>();
    QList<RawEvent> read = co_await store_.events(from, to);
    co_return read;
}

QCoro::Task<QList<StoreTodo>> EdsEventReader::incompleteReminders(std::optional<double> start, std::optional<double> end) {
    const int code = co_await status(reminders);
    if (code != 3) co_return QList<StoreTodo>();
    QList<StoreTodo> read = co_await store_.openTodos(start, end);
    co_return read;
}

QCoro::Task<bool> EdsEventReader::setCompleted(QString id, bool done) {
    const int code = co_await status(reminders);
    if (code != 3) co_return false;
    const auto title = co_await store_.setCompleted(id, done);
    if (!title) co_return false;
    if (done) emit ticked(*title);
    co_return true;
}

QCoro::Task<std::optional<StoreAdded>> EdsEventReader::addEvent(EventDraft draft) {
    const int code = co_await status(events);
    if (code != 3) co_return std::nullopt;
    std::optional<StoreAdded> added = co_await store_.addEvent(draft);
    co_return added;
}

QCoro::Task<std::optional<StoreAdded>> EdsEventReader::add(ReminderDraft draft) {
    const int code = co_await status(reminders);
    if (code != 3) co_return std::nullopt;
    std::optional<StoreAdded> added = co_await store_.addTodo(draft);
    co_return added;
}

QCoro::Task<QList<ReminderList>> EdsEventReader::reminderLists() {
    const int code = co_await status(reminders);
    if (code != 3) co_return QList<ReminderList>();
    QList<ReminderList> lists = co_await store_.lists();
    co_return lists;
}

QCoro::Task<std::optional<QString>> EdsEventReader::defaultListId() {
    const int code = co_await status(reminders);
    if (code != 3) co_return std::nullopt;
    std::optional<QString> id = co_await store_.defaultListId();
    co_return id;
}

RawReminder EdsEventReader::rawOf(const StoreTodo& todo) {
    RawReminder r;
    r.id = todo.id;
    r.list = todo.list;
    r.title = todo.title;
    if (todo.due) r.due = Gcal::iso(*todo.due);
    r.hasTime = !todo.due || todo.hasTime;
    r.priority = todo.priority;
    r.notes = todo.notes;
    return r;
}

} // namespace vetra
