#include "VetraNative/Day/HeadsUpCard.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/Meeting.h"

#include <algorithm>

namespace vetra::HeadsUpCard {

PeekAsk make(const DayEvent& event, int lead, double now, const LocalCal& cal, const Actions& actions) {
    const double start = event.startMs();
    PeekAsk ask;
    ask.id = QStringLiteral("meeting:") + event.id;
    ask.title = event.title;
    ask.sub = Agenda::nudgeWords(start, now, cal);
    // The last heads-up stays until the meeting starts when that is longer.
    ask.ms = lead == 1 ? std::max(showMs, start - now) : showMs;
    // A heads-up must be seen: it waits its turn behind a card still waiting for the user,
    // and counts as seen once it has stood its show time, after which the last lead's card,
    // which stays until the start, gives way to another meeting's heads-up.
    ask.waits = true;
    ask.seenMs = showMs;
    ask.color = tint;
    // A heads-up tells; only what went off (an alarm, a timer, a focus phase) rings.
    ask.tone = NoticeGlow::Tone::info();
    ask.no = QStringLiteral("Later");
    ask.deny = [] {};
    if (event.meetingUrl) {
        ask.yes = Meeting::joinLabel(event.meetingKind);
        ask.approve = [event, actions] {
            if (!actions.join) return;
            if (const auto refused = actions.join(event); refused && actions.tell) actions.tell(event.title, *refused);
        };
    } else {
        ask.yes = QStringLiteral("Show");
        ask.approve = [id = event.id, actions] {
            if (actions.show) actions.show(id);
        };
    }
    return ask;
}

} // namespace vetra::HeadsUpCard
