// What the user does with one line of the day: tick it off where it came from, open it, join a
// meeting, ask for access, and add to-dos and events.
#include "VetraNative/Day/DayService.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <cmath>
#include <QFileInfo>
#include <QUrl>

namespace vetra {

namespace {

// The schemes a line of the day may open, by where it came from: links made by the store or
// the vault name their own apps; links sent by servers (Google, GitHub) open only over https.
QStringList schemesOfItem(const DayItem& item) {
    switch (item.source) {
    case DaySourceId::reminders:
    case DaySourceId::today:
        return {QStringLiteral("task")};
    case DaySourceId::calendar:
        return {QStringLiteral("calendar")};
    case DaySourceId::obsidian:
        return {QStringLiteral("obsidian")};
    case DaySourceId::google:
    case DaySourceId::github:
        return {QStringLiteral("https")};
    }
    return {};
}

QStringList schemesOfEvent(const DayEvent& event) {
    return event.origin == DayEventOrigin::google ? QStringList{QStringLiteral("https")}
                                                  : QStringList{QStringLiteral("calendar")};
}

} // namespace

QCoro::Task<DayCompleteResult> DayService::complete(QString id) {
    const auto found = std::find_if(view_.items.cbegin(), view_.items.cend(), [&](const DayItem& i) { return i.id == id; });
    if (found == view_.items.cend())
        co_return DayCompleteResult{false, QStringLiteral("Pindle has lost track of that one. Refresh and try again."), {}};
    const DayItem item = *found;
    const auto alive = alive_;
    switch (item.writeBack) {
    case DayWriteBack::reminder: {
        if (!reminderTargets_.contains(id))
            co_return DayCompleteResult{false, QStringLiteral("Pindle has lost track of that reminder. Refresh and try again."), {}};
        const QString native = reminderTargets_.value(id);
        bool saved = false;
        if (deps_.reader) saved = co_await deps_.reader->setCompleted(native, true);
        if (!*alive) co_return DayCompleteResult{};
        if (!saved) co_return DayCompleteResult{false, QStringLiteral("Reminders would not accept the change."), {}};
        const QString message = QStringLiteral("Ticked off in your tasks: ") + item.title;
        const DayView v = co_await refresh(true);
        co_return DayCompleteResult{true, message, v};
    }
    case DayWriteBack::checkbox: {
        if (!checkboxTargets_.contains(id))
            co_return DayCompleteResult{false, QStringLiteral("Pindle has lost track of that note. Refresh and try again."), {}};
        const VaultBoxes::Target target = checkboxTargets_.value(id);
        QString vault;
        if (deps_.notesVault) vault = deps_.notesVault();
        if (const auto refused = VaultBoxes::tickNote(target, vault)) {
            // A note saved elsewhere since the scan: read it again so the next tick can work.
            if (*refused == VaultBoxes::changedSentence()) kick();
            co_return DayCompleteResult{false, *refused, {}};
        }
        const QString message = QStringLiteral("Ticked off in ") + QFileInfo(target.path).fileName() + QStringLiteral(": ") + item.title;
        const DayView v = co_await refresh(true);
        co_return DayCompleteResult{true, message, v};
    }
    case DayWriteBack::none:
        break;
    }
    co_return DayCompleteResult{
        false, QStringLiteral("A GitHub pull request cannot be closed from the pill. Opening it on GitHub instead."), {}};
}

std::optional<QString> DayService::open(const QString& id) {
    std::optional<QString> link;
    QStringList schemes;
    const auto item = std::find_if(view_.items.cbegin(), view_.items.cend(), [&](const DayItem& i) { return i.id == id; });
    if (item != view_.items.cend() && item->link) {
        link = item->link;
        schemes = schemesOfItem(*item);
    } else {
        for (const DayEvent& e : view_.upcoming())
            if (e.id == id) {
                link = e.link;
                schemes = schemesOfEvent(e);
                break;
            }
    }
    if (!link || !QUrl(*link, QUrl::StrictMode).isValid()) return UrlOpener::cannotOpenSentence();
    if (!deps_.opener) return UrlOpener::cannotOpenSentence();
    // The opener's own answer (no app for the scheme, a launch that failed) reaches the user.
    return deps_.opener->open(*link, schemes);
}

std::optional<QString> DayService::join(const DayEvent& event) {
    const QString failed = QStringLiteral("Could not open the meeting link.");
    if (!event.meetingUrl || !event.meetingUrl->startsWith(QStringLiteral("https://")) ||
        !QUrl(*event.meetingUrl, QUrl::StrictMode).isValid())
        return failed;
    if (!deps_.opener) return failed;
    if (const auto refused = deps_.opener->open(*event.meetingUrl, {QStringLiteral("https")})) return refused;
    // Joined: none of this meeting's heads-ups comes any more. A link that did not open
    // silences nothing.
    const double start = event.startMs();
    if (std::isfinite(start)) {
        QStringList keys;
        for (int lead : Agenda::nudgeMins()) keys << Agenda::nudgeKey(event, lead);
        given(keys, start);
    }
    armHeadsUp();
    return std::nullopt;
}

QCoro::Task<std::pair<bool, QString>> DayService::grant(int entityType) {
    QString name = QStringLiteral("Calendar");
    if (entityType == EdsEventReader::reminders) name = QStringLiteral("Reminders");
    int status = EdsEventMap::unavailableStatus;
    if (deps_.reader) status = co_await deps_.reader->request(entityType);
    if (status == 3) {
        co_await refresh(true);
        if (entityType == EdsEventReader::reminders && deps_.remindersReload) deps_.remindersReload();
        co_return std::pair{true, name + QStringLiteral(" is connected.")};
    }
    if (status == EdsEventMap::unavailableStatus)
        co_return std::pair{false, name + QStringLiteral(" needs the desktop's calendar service. Install or start Evolution "
                                                         "Data Server (the evolution-data-server package).")};
    if (status == 2)
        co_return std::pair{false, name + QStringLiteral(" is switched off for Pindle. Check the accounts of ") + name +
                                       QStringLiteral(" in your desktop's settings, and turn Pindle on.")};
    co_return std::pair{false, name + QStringLiteral(" did not answer. Try again in a moment.")};
}

void DayService::added(const DayItem& item, const QString& nativeId) {
    reminderTargets_.insert(item.id, nativeId);
    addedSinceGather_ << item.id;
    DayView v = view_;
    v.items = TodayAdd::insert(item, view_.items);
    setView(v);
}

QCoro::Task<std::pair<bool, QString>> DayService::addEvent(EventDraft draft) {
    const QString title = jsTrimmed(draft.title).left(200);
    if (title.isEmpty()) co_return std::pair{false, QStringLiteral("An event needs a few words.")};
    const EventDraft saved{title, draft.start, draft.minutes};
    const auto alive = alive_;
    std::optional<StoreAdded> added;
    if (deps_.reader) added = co_await deps_.reader->addEvent(saved);
    if (!*alive) co_return std::pair{false, QString()};
    std::optional<DayEvent> event;
    if (added) event = TodayAdd::event(saved, added->id, added->container);
    if (!event) co_return std::pair{false, QStringLiteral("Calendar would not take it. Try again.")};
    DayView v = view_;
    v.events = TodayAdd::insert(*event, view_.events);
    setView(v);
    armHeadsUp();
    co_return std::pair{true, QStringLiteral("Added to ") + added->container};
}

QCoro::Task<QString> DayService::addReminder(QString text) {
    const ParsedQuickAdd parsed = RemindersRules::parseQuickAdd(text, now(), deps_.cal());
    if (parsed.title.isEmpty()) co_return QStringLiteral("Say what to be reminded of.");
    if (!deps_.addReminder) co_return QStringLiteral("That did not work.");
    const ReminderAdd result = co_await deps_.addReminder(RemindersRules::draft(parsed, std::nullopt));
    if (result.ok) co_return QStringLiteral("Added \"") + parsed.title + QStringLiteral("\" to Reminders.");
    co_return result.message.value_or(QStringLiteral("That did not work."));
}

} // namespace vetra
