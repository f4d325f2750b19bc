#include "DayRig.h"

#include "VetraNative/Day/HeadsUpCard.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {
DayEvent timedEventForCard(double now) {
    DayEvent e;
    e.id = QStringLiteral("calendar:work/standup");
    e.title = QStringLiteral("Standup");
    e.start = Gcal::iso(now + 3 * 60000);
    e.end = Gcal::iso(now + 18 * 60000);
    return e;
}
} // namespace

TEST(HeadsUpCard, JoinFromTheCardOpensTheMeetingAndSilencesIt) {
    DayRig rig;
    const double meeting = rig.clock + 10 * 60000;
    RawEvent raw = DayRig::rawEvent("m", meeting, 30, "Design review");
    raw.notes = QStringLiteral("Join: https://acme.zoom.us/j/123456?pwd=abc");
    rig.store.storedEvents = {raw};
    std::optional<PeekAsk> shown;
    const auto heard = [&](const DayEvent& e, int lead, const std::function<void()>& onPill) {
        onPill();
        HeadsUpCard::Actions actions;
        actions.join = [&](const DayEvent& ev) { return rig.service->join(ev); };
        shown = HeadsUpCard::make(e, lead, rig.clock, LocalCal(QByteArrayLiteral("Europe/Berlin")), actions);
    };
    QObject::connect(rig.service.get(), &DayService::soon, heard);
    rig.refresh();
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->title, QStringLiteral("Design review"));
    EXPECT_EQ(shown->sub, QStringLiteral("In 10 min, at 10:30 am"));
    EXPECT_EQ(shown->yes, QStringLiteral("Join Zoom"));
    EXPECT_EQ(shown->no, QStringLiteral("Later"));
    EXPECT_EQ(shown->ms, HeadsUpCard::showMs);
    EXPECT_EQ(shown->color, QStringLiteral("#F27BB5"));
    EXPECT_EQ(shown->tone, NoticeGlow::Tone::info());
    ASSERT_TRUE(shown->approve);
    shown->approve();
    EXPECT_EQ(rig.opener.opened, (QStringList{"https://acme.zoom.us/j/123456?pwd=abc"}));
    EXPECT_EQ(rig.service->announced().size(), 3);
    EXPECT_FALSE(rig.service->headsUpArmedMs()) << "no later lead after joining";
}

TEST(HeadsUpCard, WordsAndButtons) {
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const double now = DayRig::start;
    DayEvent plain = timedEventForCard(now);
    QString shownId, told;
    HeadsUpCard::Actions actions;
    actions.show = [&](const QString& id) { shownId = id; };
    actions.join = [](const DayEvent&) { return std::optional<QString>(QStringLiteral("No app on this computer opens https links.")); };
    actions.tell = [&](const QString&, const QString& sentence) { told = sentence; };

    const PeekAsk noLink = HeadsUpCard::make(plain, 5, now, cal, actions);
    EXPECT_EQ(noLink.yes, QStringLiteral("Show"));
    noLink.approve();
    EXPECT_EQ(shownId, plain.id);

    DayEvent teams = plain;
    teams.meetingUrl = QStringLiteral("https://teams.microsoft.com/meet/1");
    teams.meetingKind = MeetingKind::teams;
    const PeekAsk last = HeadsUpCard::make(teams, 1, now, cal, actions);
    EXPECT_EQ(last.yes, QStringLiteral("Join Teams"));
    EXPECT_EQ(last.ms, 3 * 60000) << "the last heads-up stays until the start";
    // Every heads-up must be seen: it waits its turn on the pill, and the last one, which
    // stays longer, is seen after the same time as the others.
    for (const PeekAsk& card : {noLink, last}) {
        EXPECT_TRUE(card.waits);
        EXPECT_EQ(card.seenMs, HeadsUpCard::showMs);
    }
    last.approve();
    EXPECT_EQ(told, QStringLiteral("No app on this computer opens https links.")) << "a join that failed is told";
    DayEvent other = teams;
    other.meetingKind = MeetingKind::other;
    EXPECT_EQ(HeadsUpCard::make(other, 10, now, cal, actions).yes, QStringLiteral("Join"));
}
