#include "VetraCore/Support/Clock.h"
#include "VetraCore/Truth/TruthReport.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::Truth;

namespace {

Capability rowIn(State state) { return Capability{Id::tasks, QStringLiteral("Tasks"), state, QStringLiteral("x"), {}, {}}; }

QList<Capability> rowsOf(int live, int demo, int notSetUp) {
    QList<Capability> rows;
    for (int i = 0; i < live; ++i) rows << rowIn(State::live);
    for (int i = 0; i < demo; ++i) rows << rowIn(State::demo);
    for (int i = 0; i < notSetUp; ++i) rows << rowIn(State::not_set_up);
    return rows;
}

} // namespace

TEST(TruthReport, SummaryCountsLiveAndSamples) {
    EXPECT_EQ(summary(rowsOf(7, 2, 3)), QStringLiteral("7 of 12 live, 2 on samples"));
    EXPECT_EQ(summary(rowsOf(0, 3, 9)), QStringLiteral("0 of 12 live, 3 on samples"));
    EXPECT_EQ(summary(rowsOf(0, 0, 12)), QStringLiteral("0 of 12 live"));
    EXPECT_EQ(summary({}), QStringLiteral("0 of 0 live"));
}

TEST(TruthReport, ShortPathIsAPlainPrefix) {
    const QString home = QStringLiteral("/home/me");
    EXPECT_EQ(shortPath(QStringLiteral("/home/me/Notes"), home), QStringLiteral("~/Notes"));
    EXPECT_EQ(shortPath(home, home), QStringLiteral("~"));
    EXPECT_EQ(shortPath(QStringLiteral("/home/meg/x"), home), QStringLiteral("~g/x"));
    EXPECT_EQ(shortPath(QStringLiteral("/opt/x"), home), QStringLiteral("/opt/x"));
    EXPECT_EQ(shortPath(QString(), home), QString());
    EXPECT_EQ(shortPath(QStringLiteral("/home/me/x"), QString()), QStringLiteral("/home/me/x"));
}

TEST(TruthReport, AgoRoundsEachStepFromTheOneBefore) {
    const QString stamp = QStringLiteral("2025-03-01T12:00:00.000Z");
    const double at = *Clock::parseISO(stamp);
    struct Case {
        double after; // ms after the stamp
        const char* words;
    };
    const Case cases[] = {
        {29'000, "just now"},
        {30'000, "1 min ago"},
        {-3'600'000, "just now"},
        {59 * 60'000, "59 min ago"},
        {59 * 60'000 + 30'000, "1h ago"},
        {89 * 60'000 + 30'000, "2h ago"},
        {(23 * 60 + 50) * 60'000.0, "1d ago"},
        {3 * 86'400'000.0, "3d ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(ago(stamp, at + c.after), QString::fromUtf8(c.words));
    }
    EXPECT_EQ(ago(std::nullopt, at), QStringLiteral("never"));
    EXPECT_EQ(ago(QString(), at), QStringLiteral("never"));
    EXPECT_EQ(ago(QStringLiteral("yesterday"), at), QStringLiteral("never"));
}

TEST(TruthReport, PluralAddsAnSUnlessTheCountIsOne) {
    EXPECT_EQ(plural(1, QStringLiteral("change")), QStringLiteral("1 change"));
    EXPECT_EQ(plural(0, QStringLiteral("change")), QStringLiteral("0 changes"));
    EXPECT_EQ(plural(2, QStringLiteral("event")), QStringLiteral("2 events"));
    EXPECT_EQ(plural(-1, QStringLiteral("event")), QStringLiteral("-1 events"));
    EXPECT_EQ(plural(2, QStringLiteral("mouse"), QStringLiteral("mice")), QStringLiteral("2 mice"));
}

TEST(TruthReport, EnumerationsReadTheirRawTextsExactly) {
    EXPECT_EQ(allIds().size(), 12);
    EXPECT_EQ(allIds().first(), Id::agents);
    EXPECT_EQ(allIds().last(), Id::sync);
    EXPECT_EQ(name(Id::stt), QStringLiteral("Speech to text"));
    EXPECT_EQ(parseState(QStringLiteral("not_set_up")), State::not_set_up);
    EXPECT_EQ(rawValue(State::unavailable), QStringLiteral("unavailable"));
    EXPECT_FALSE(parseState(QStringLiteral("Live")));
    EXPECT_EQ(parseFixKind(QStringLiteral("retry")), Fix::Kind::retry);
    EXPECT_FALSE(parseId(QStringLiteral("speech")));
}

TEST(TruthReport, JSONFormLeavesNeedAndFixOutOfALiveRow) {
    const Capability live{Id::music, QStringLiteral("Music"), State::live, QStringLiteral("Real."), {}, {}};
    const JSONValue written = JSONCodec<Capability>::encode(live);
    EXPECT_FALSE(written.member(QStringLiteral("need")));
    EXPECT_FALSE(written.member(QStringLiteral("fix")));
    EXPECT_EQ(fromJSON<Capability>(written), live);

    const Capability open{Id::github, QStringLiteral("GitHub"), State::not_set_up, QStringLiteral("No."),
                          QStringLiteral("Type it."), Fix{QStringLiteral("Add your handle"), Fix::Kind::connection,
                                                          QStringLiteral("github")}};
    const Report report{{live, open}, QStringLiteral("1 of 2 live"), 1.5e12, {QStringLiteral("sync")}};
    EXPECT_EQ(fromJSON<Report>(JSONCodec<Report>::encode(report)), report);

    JSONObject bad = JSONCodec<Capability>::encode(open).members();
    bad.insert(QStringLiteral("state"), JSONValue("Live"));
    EXPECT_FALSE(fromJSON<Capability>(JSONValue(bad)));
    bad = JSONCodec<Capability>::encode(open).members();
    bad.remove(QStringLiteral("detail"));
    EXPECT_FALSE(fromJSON<Capability>(JSONValue(bad)));
}
