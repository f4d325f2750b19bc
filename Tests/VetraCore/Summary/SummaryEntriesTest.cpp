// The summary list's entries: labels, rows, the calm line and the show-more line, each
// session once; and the demo board of off-screen pictures.
#include "VetraCore/Summary/SummaryEntries.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

Summary::Item entryItem(const char* id, Summary::Target target) {
    Summary::Item i;
    i.id = QString::fromUtf8(id);
    i.target = std::move(target);
    return i;
}

QStringList entryIds(const QList<SummaryEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.id();
    return out;
}

} // namespace

TEST(SummaryEntries, AnEmptyBoardIsTheCalmLine) {
    EXPECT_EQ(entryIds(SummaryEntry::list(Summary::Board(), false)), (QStringList{"label:needs", "calm"}));
}

TEST(SummaryEntries, SectionsCountsAndTheMoreLine) {
    Summary::Board b;
    b.needs = {entryItem("need:s", Summary::Target::session(QStringLiteral("s")))};
    b.going = {entryItem("work:s", Summary::Target::session(QStringLiteral("s"))), entryItem("music", Summary::Target::tab(QStringLiteral("music")))};
    for (int i = 0; i < 5; ++i) b.done << entryItem(QStringLiteral("focus:%1").arg(i).toUtf8().constData(), Summary::Target::tab(QStringLiteral("time")));
    b.doneRest = {entryItem("done:s", Summary::Target::session(QStringLiteral("s"))), entryItem("focus:9", Summary::Target::tab(QStringLiteral("time"))),
                  entryItem("focus:8", Summary::Target::tab(QStringLiteral("time")))};
    b.doneMore = 3;
    const auto closed = SummaryEntry::list(b, false);
    EXPECT_EQ(entryIds(closed), (QStringList{"label:needs", "agent:s", "label:going", "music", "label:done", "focus:0", "focus:1",
                                             "focus:2", "focus:3", "focus:4", "more"}));
    EXPECT_EQ(closed[2].count, 2);
    EXPECT_EQ(closed[4].count, 8);
    EXPECT_EQ(closed.last().count, 3);
    EXPECT_FALSE(closed.last().open);
    const auto open = SummaryEntry::list(b, true);
    EXPECT_EQ(entryIds(open).mid(10), (QStringList{"focus:9", "focus:8", "more"})) << "the session stays where it first showed";
    EXPECT_TRUE(open.last().open);
    b.doneMore = 0;
    EXPECT_FALSE(entryIds(SummaryEntry::list(b, false)).contains(QStringLiteral("more")));
}

TEST(SummaryEntries, TheDemoBoard) {
    const LocalCal cal(QByteArrayLiteral("Europe/Berlin"));
    const double now = 1'741'780'800'000;
    const Summary::Board b = Summary::build(Summary::demo(now, cal));
    ASSERT_EQ(b.needs.size(), 1);
    EXPECT_EQ(b.needs[0].title, QStringLiteral("\u2066\u202Dcheckout-api\u202C\u2069"));
    EXPECT_EQ(b.needs[0].state, QStringLiteral("Run \u2066\u202DBash\u202C\u2069?"));
    EXPECT_EQ(b.needs[0].command, QStringLiteral("\u2066\u202Dpnpm\u202C \u202Ddb:migrate\u202C\u2069"));
    QStringList going;
    for (const auto& i : b.going) going << i.id;
    EXPECT_EQ(going, (QStringList{"work:s3", "music", "focus", "call", "downloads"}));
    EXPECT_EQ(b.going[2].state, QStringLiteral("18 min left"));
    EXPECT_EQ(b.going[3].state, QStringLiteral("12 min"));
    EXPECT_EQ(b.going[4].state, QStringLiteral("64%"));
    EXPECT_EQ(b.going[4].title, QStringLiteral("Q4-board-deck.pdf"));
}
