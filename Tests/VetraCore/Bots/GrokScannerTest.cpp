#include "VetraCore/Bots/GrokScanner.h"

#include "BotsFixtures.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::botsfixture;

namespace {

const double kScanNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

struct ScannerStore {
    test::TempDir dir;
    QString folder = dir.file(QStringLiteral("store"));

    void put(const QString& name, const QByteArray& bytes, double mtime = kScanNow - 3'600'000) {
        writeFile(folder + u'/' + name, bytes);
        touch(folder + u'/' + name, mtime);
    }
    void said(const QString& agent, const QString& text, double at, const QString& suffix = QString()) {
        put(transcriptName(agent, suffix), transcript({message("assistant", text, at)}), at);
    }
};

} // namespace

TEST(GrokScanner, MatchesAgentIdsByTail) {
    ScannerStore store;
    store.said(QStringLiteral("bot-7"), QStringLiteral("seven"), kScanNow - 300'000);
    store.said(QStringLiteral("bot-70"), QStringLiteral("seventy"), kScanNow - 200'000);
    GrokScanner scanner(store.folder);
    auto heard = scanner.scan({QStringLiteral("bot-7")}, kScanNow);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.value(QStringLiteral("bot-7")).text, QStringLiteral("seven"));
    // A second part of the same bot counts, and the later line wins.
    store.said(QStringLiteral("bot-7"), QStringLiteral("later part"), kScanNow - 100'000,
               QStringLiteral(".part2"));
    heard = scanner.scan({QStringLiteral("bot-7")}, kScanNow);
    EXPECT_EQ(heard.value(QStringLiteral("bot-7")).text, QStringLiteral("later part"));
    // A bot nobody asked about is not read at all.
    EXPECT_EQ(scanner.lastReads(), 1);
}

TEST(GrokScanner, EqualTimesKeepTheFileThatSortsFirst) {
    ScannerStore store;
    const double at = kScanNow - 300'000;
    store.said(QStringLiteral("g"), QStringLiteral("first"), at, QStringLiteral(".a"));
    store.said(QStringLiteral("g"), QStringLiteral("second"), at, QStringLiteral(".b"));
    const QString first = transcriptName(QStringLiteral("g"), QStringLiteral(".a")) <
                                  transcriptName(QStringLiteral("g"), QStringLiteral(".b"))
                              ? QStringLiteral("first")
                              : QStringLiteral("second");
    GrokScanner scanner(store.folder);
    EXPECT_EQ(scanner.scan({QStringLiteral("g")}, kScanNow).value(QStringLiteral("g")).text, first);
}

TEST(GrokScanner, OnlyTheLastEightyEntriesCount) {
    ScannerStore store;
    JSONArray entries;
    // The one question is entry 100 of 200: outside the last 80, so the bot is not asking.
    for (int i = 0; i < 200; ++i) {
        if (i == 100) {
            entries.append(JSONValue(
                JSONObject{{QStringLiteral("kind"), JSONValue("send-message")},
                           {QStringLiteral("timestampMs"), JSONValue(kScanNow - 60'000)},
                           {QStringLiteral("message"),
                            JSONValue(JSONObject{
                                {QStringLiteral("type"), JSONValue("widget")},
                                {QStringLiteral("widget"),
                                 JSONValue(JSONObject{{QStringLiteral("prompt"), JSONValue("Q?")}})}})}}));
            continue;
        }
        entries.append(JSONValue(JSONObject{{QStringLiteral("kind"), JSONValue("note")}}));
    }
    store.put(transcriptName(QStringLiteral("g")), transcript(entries));
    GrokScanner scanner(store.folder);
    EXPECT_TRUE(scanner.scan({QStringLiteral("g")}, kScanNow).isEmpty());
}

TEST(GrokScanner, RereadsOnlyWhatChanged) {
    ScannerStore store;
    store.put(rosterName(),
              json(rosterDoc({JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("r1")},
                                                   {QStringLiteral("name"), JSONValue("Rosie")}})})));
    store.said(QStringLiteral("r1"), QStringLiteral("hello"), kScanNow - 300'000);
    store.said(QStringLiteral("b1"), QStringLiteral("bridge bot"), kScanNow - 300'000);
    store.put(QStringLiteral("notes.txt"), "not a blob");
    GrokScanner scanner(store.folder);
    const auto first = scanner.readAll({QStringLiteral("b1")}, kScanNow);
    EXPECT_EQ(scanner.lastReads(), 3);
    ASSERT_TRUE(first.roster);
    EXPECT_EQ(first.roster->at(0).name, QStringLiteral("Rosie"));
    EXPECT_EQ(first.heard.size(), 2); // asked for b1, and r1 through the roster
    scanner.readAll({QStringLiteral("b1")}, kScanNow);
    EXPECT_EQ(scanner.lastReads(), 0);
    store.said(QStringLiteral("r1"), QStringLiteral("hello again"), kScanNow - 100'000);
    const auto again = scanner.readAll({QStringLiteral("b1")}, kScanNow);
    EXPECT_EQ(scanner.lastReads(), 1);
    EXPECT_EQ(again.heard.value(QStringLiteral("r1")).text, QStringLiteral("hello again"));
}

TEST(GrokScanner, RosterKeepsItsLastGoodValue) {
    ScannerStore store;
    store.put(rosterName(),
              json(rosterDoc({JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("r1")}})})));
    GrokScanner scanner(store.folder);
    ASSERT_TRUE(scanner.readAll({}, kScanNow).roster);
    store.put(rosterName(), "{ half written", kScanNow - 1000);
    const auto broken = scanner.readAll({}, kScanNow);
    ASSERT_TRUE(broken.roster);
    EXPECT_EQ(broken.roster->at(0).agentId, QStringLiteral("r1"));
    // A roster of the wrong shape is absent until the file changes.
    store.put(rosterName(), R"({"value":{}})", kScanNow - 500);
    EXPECT_FALSE(scanner.readAll({}, kScanNow).roster);
}

TEST(GrokScanner, MissingFolderReadsAsNothing) {
    GrokScanner scanner(QStringLiteral("/nonexistent/grok-store"));
    const auto r = scanner.readAll({QStringLiteral("g")}, kScanNow);
    EXPECT_TRUE(r.heard.isEmpty());
    EXPECT_FALSE(r.roster);
}

TEST(GrokScanner, PipesAndDevicesInTheStoreAreLeftAlone) {
    ScannerStore store;
    QDir().mkpath(store.folder);
    const QString pipe = store.folder + u'/' + transcriptName(QStringLiteral("g"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString roster = store.folder + u'/' + rosterName();
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(roster).constData()), 0);
    store.said(QStringLiteral("h"), QStringLiteral("still read"), kScanNow - 60'000);
    GrokScanner scanner(store.folder);
    const auto pass = scanner.readAll({QStringLiteral("g"), QStringLiteral("h")}, kScanNow);
    EXPECT_FALSE(pass.roster);
    EXPECT_FALSE(pass.heard.contains(QStringLiteral("g")));
    EXPECT_EQ(pass.heard.value(QStringLiteral("h")).text, QStringLiteral("still read"));
}
