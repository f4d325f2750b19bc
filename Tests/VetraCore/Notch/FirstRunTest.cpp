#include "VetraCore/Notch/FirstRun.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;
using Card = FirstRun::Card;

namespace {

WhatsNew note(qint64 build, QString title = {}) { return {QStringLiteral("v"), title, {}, build}; }
QList<qint64> builds(const QList<WhatsNew>& notes) {
    QList<qint64> out;
    for (const WhatsNew& n : notes) out << n.build;
    return out;
}

} // namespace

TEST(FirstRun, ReleaseNotesShowWhatIsNewerThanTheRecordAndTheRecordNeverGoesDown) {
    const QList<WhatsNew>& notes = WhatsNew::bundled();
    struct Case {
        qint64 current;
        std::optional<qint64> lastSeen;
        bool onboardedBefore;
        QList<qint64> shown;
        qint64 record;
    };
    for (const Case& k : {
             Case{5, 2, true, {5, 4}, 5},
             Case{4, 3, true, {4}, 4},
             Case{4, 4, true, {}, 4},
             Case{5, 7, true, {}, 7},            // an older build after a newer one
             Case{4, std::nullopt, true, {4}, 4}, // used before notes were recorded
             Case{4, std::nullopt, false, {}, 4}, // a fresh install
             Case{0, std::nullopt, true, {}, 0},  // no build number
             Case{0, 3, true, {}, 3},
             Case{-2, 1, false, {}, 1},
             Case{3, 2, true, {}, 3}, // a build without a note of its own
         }) {
        const FirstRun::Notes got = FirstRun::whatsNew(k.current, k.lastSeen, k.onboardedBefore, notes);
        EXPECT_EQ(builds(got.show), k.shown) << k.current << " " << k.lastSeen.value_or(-1);
        EXPECT_EQ(got.record, k.record) << k.current << " " << k.lastSeen.value_or(-1);
    }
}

TEST(FirstRun, OnlyTheTwoNewestNotesShowAndEqualBuildsKeepTheirOrder) {
    const QList<WhatsNew> notes{note(7, "a"), note(9, "b"), note(8, "c"), note(9, "d")};
    const FirstRun::Notes got = FirstRun::whatsNew(9, 6, true, notes);
    EXPECT_EQ(got.show, (QList<WhatsNew>{note(9, "b"), note(9, "d")}));
    EXPECT_EQ(FirstRun::whatsNew(8, 6, true, notes).show, (QList<WhatsNew>{note(8, "c"), note(7, "a")}));
}

TEST(FirstRun, TheShippedNotesDecodeInFullAndBadTextGivesNone) {
    const QList<WhatsNew>& notes = WhatsNew::bundled();
    ASSERT_EQ(builds(notes), (QList<qint64>{5, 4, 2}));
    EXPECT_EQ(notes[1].version, QStringLiteral("0.2.2"));
    EXPECT_EQ(notes[1].title, QStringLiteral("Limits that keep up"));
    EXPECT_EQ(notes[0].items.size() + notes[1].items.size() + notes[2].items.size(), 9);
    for (const char* bad : {"", "{}", R"([{"build": 1, "version": "1", "title": "t"}])",
                            R"([{"build": "1", "version": "1", "title": "t", "items": []}])", "[1]"})
        EXPECT_TRUE(WhatsNew::decode(bad).isEmpty()) << bad;
    EXPECT_EQ(WhatsNew::decode(R"([{"build": 3, "version": "1", "title": "t", "items": ["x"]}])"),
              (QList<WhatsNew>{{QStringLiteral("1"), QStringLiteral("t"), {QStringLiteral("x")}, 3}}));
}

TEST(FirstRun, CardsPutTheTourBeforeTheNotesAndTheQuestionLast) {
    struct Case {
        bool tour, whatsNew, ask;
        QList<Card> cards;
    };
    for (const Case& k : {Case{true, true, true, {Card::tour, Card::updates}}, Case{false, true, false, {Card::whatsNew}},
                          Case{false, true, true, {Card::whatsNew, Card::updates}}, Case{true, false, false, {Card::tour}},
                          Case{false, false, true, {Card::updates}}, Case{false, false, false, {}}})
        EXPECT_EQ(FirstRun::cards(k.tour, k.whatsNew, k.ask), k.cards) << k.tour << k.whatsNew << k.ask;
    EXPECT_TRUE(FirstRun::showTour(true, false));
    EXPECT_FALSE(FirstRun::showTour(true, true));
    EXPECT_FALSE(FirstRun::showTour(false, false));
}

TEST(FirstRun, OnlyABackgroundCheckWaitsForTheAnswer) {
    EXPECT_FALSE(FirstRun::mayCheck(true, false));
    EXPECT_TRUE(FirstRun::mayCheck(true, true));
    EXPECT_TRUE(FirstRun::mayCheck(false, false));
    EXPECT_TRUE(FirstRun::mayCheck(false, true));
}

TEST(FirstRun, UpdateChoiceReadsBackFromTheUpdatersSwitches) {
    for (UpdateChoice c : allUpdateChoices) {
        EXPECT_EQ(UpdateChoices::fromSwitches(UpdateChoices::checks(c), UpdateChoices::downloads(c)), c);
        EXPECT_EQ(parseUpdateChoice(rawValue(c)), c);
    }
    EXPECT_EQ(UpdateChoices::fromSwitches(false, true), UpdateChoice::off);
    EXPECT_EQ(UpdateChoices::fromSwitches(true, false), UpdateChoice::ask);
    EXPECT_FALSE(parseUpdateChoice(QStringLiteral("Automatic")));
    EXPECT_EQ(rawValue(UpdateChoice::automatic), QStringLiteral("automatic"));
}

TEST(FirstRun, PermissionResetTakesTheFirstMatchingRule) {
    using D = PermissionReset::Decision;
    struct Case {
        bool done, dev, signedCopy, before;
        D decision;
    };
    for (const Case& k : {Case{true, false, true, true, D::nothing}, Case{true, false, true, false, D::nothing},
                          Case{false, true, true, true, D::nothing}, Case{false, false, false, true, D::nothing},
                          Case{false, false, true, true, D::reset}, Case{false, false, true, false, D::markDone}})
        EXPECT_EQ(PermissionReset::decide(k.done, k.dev, k.signedCopy, k.before), k.decision)
            << k.done << k.dev << k.signedCopy << k.before;
}

TEST(FirstRun, NoticeSightNamesTheFirstReason) {
    EXPECT_EQ(NoticeSight::hidden(true, true, true), QStringLiteral("the screens are asleep"));
    EXPECT_EQ(NoticeSight::hidden(false, true, true), QStringLiteral("the pill is out of the way"));
    EXPECT_EQ(NoticeSight::hidden(false, false, true), QStringLiteral("the pill is off this desktop"));
    EXPECT_EQ(NoticeSight::hidden(false, false, false), std::nullopt);
}

TEST(FirstRun, TheLaunchDecisionReadsAndRecordsTheStore) {
    struct Case {
        const char* what;
        bool firstRunSeen, tourSeen;
        std::optional<qint64> whatsNewBuild;
        bool onboardedBefore, updater, updatesAsked;
        bool handedOff;
        qint64 build;
        QList<Card> queue;
        QList<qint64> notes;
        std::optional<qint64> recorded;
        int writes; // a build already on record is not stored again
    };
    for (const Case& k : {
             Case{"welcome finished now", true, false, std::nullopt, false, true, false, false, 5, {Card::tour, Card::updates}, {}, 5, 1},
             Case{"welcome finished now, build on record", true, false, 5, false, false, false, false, 5, {Card::tour}, {}, 5, 0},
             Case{"welcome handing off now", false, false, std::nullopt, false, false, false, true, 5, {Card::tour}, {}, 5, 1},
             Case{"welcome finished now, tour ended before", true, true, std::nullopt, false, false, false, false, 5, {}, {}, 5, 1},
             Case{"welcome not finished", false, false, std::nullopt, false, true, false, false, 5, {Card::updates}, {}, 5, 1},
             Case{"same build again", true, true, 5, true, true, true, false, 5, {}, {}, 5, 0},
             Case{"a newer build", true, true, 2, true, false, true, false, 5, {Card::whatsNew}, {5, 4}, 5, 1},
             Case{"used before notes", true, false, std::nullopt, true, false, false, false, 4, {Card::whatsNew}, {4}, 4, 1},
             Case{"older after newer", true, true, 9, true, true, false, false, 5, {Card::updates}, {}, 9, 0},
             Case{"no build number", true, true, std::nullopt, true, false, false, false, 0, {}, {}, 0, 1},
         }) {
        test::TempDir dir;
        VetraStore store(dir.path());
        AppSettings settings(store);
        settings.setFirstRunSeen(k.firstRunSeen);
        settings.setTourSeen(k.tourSeen);
        settings.setWhatsNewBuild(k.whatsNewBuild);
        settings.setUpdatesAsked(k.updatesAsked);
        int writes = 0;
        auto sub = store.onWrite([&](const JSONObject&) { ++writes; });
        const FirstRun::Launch got =
            FirstRun::launch(settings, k.build, k.onboardedBefore, k.handedOff, k.updater, WhatsNew::bundled());
        EXPECT_EQ(got.queue, k.queue) << k.what;
        EXPECT_EQ(builds(got.notes), k.notes) << k.what;
        EXPECT_EQ(settings.whatsNewBuild(), k.recorded) << k.what;
        EXPECT_EQ(writes, k.writes) << k.what;
    }
}
