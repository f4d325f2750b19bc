#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Truth/TruthSignals.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace vetra;
using namespace vetra::Truth;

namespace {

JSONValue json(const char* text) { return *JSONValue::parse(QByteArray(text)); }

ConnectionSignal sig(ConnectionState state, const char* detail) { return {state, QString::fromUtf8(detail)}; }

Signals fullSignals() {
    Signals s;
    s.connections.insert(ConnectionId::gmail, sig(ConnectionState::connected, "ann@example.com"));
    s.connections.insert(ConnectionId::github, sig(ConnectionState::error, "401"));
    s.cli = {true, false};
    s.liveSessions = 2;
    s.usage = UsageSignal{3, 1200};
    s.taskCount = 4;
    s.noteCount = 5;
    s.triggerCount = 1;
    s.vault = {QStringLiteral("/home/ann/Notes"), true};
    s.gmailAccount = QStringLiteral("ann@example.com");
    s.calendar.read = true;
    s.calendar.google = {SourceState::ok, QStringLiteral("Fine."), 2, 3, QStringLiteral("ann@example.com")};
    s.alexa = AlexaSignal{AlexaSignal::State::notFound, 0};
    s.sttBinary = QStringLiteral("/usr/bin/pocketsphinx");
    s.sync = {QStringLiteral("http://localhost:4317"), QStringLiteral("2025-01-01T00:00:00.000Z"), 2,
              QStringLiteral("boom")};
    return s;
}

} // namespace

TEST(TruthSignals, CountsReadArraysAndOpenTasksOnly) {
    struct Case {
        const char* value; // nullptr: none
        qint64 count;
        qint64 open;
    };
    const Case cases[] = {
        {nullptr, 0, 0},
        {R"({"a":1})", 0, 0},
        {R"("text")", 0, 0},
        {"[]", 0, 0},
        {R"([1,"a",{}])", 3, 3},
        // "done" and "gone" close a task; "Done", a number state, an empty object and a bare
        // text all count.
        {R"([{"state":"done"},{"state":"gone"},{"state":"new"},{"state":"queued"},{"state":"Done"},)"
         R"({"state":1},{},"x"])",
         8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        const std::optional<JSONValue> v = c.value ? std::optional(json(c.value)) : std::nullopt;
        EXPECT_EQ(countArray(v), c.count);
        EXPECT_EQ(openTaskCount(v), c.open);
    }
}

TEST(TruthSignals, ConnectionSignalsKeepTheLaterViewOfAnId) {
    ConnectionView a, b, c;
    a.id = ConnectionId::github;
    a.state = ConnectionState::error;
    a.detail = QStringLiteral("first");
    b.id = ConnectionId::anthropic;
    b.state = ConnectionState::ready;
    c.id = ConnectionId::github;
    c.state = ConnectionState::connected;
    c.detail = QStringLiteral("second");
    const auto map = connectionSignals({a, b, c});
    ASSERT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(ConnectionId::github), sig(ConnectionState::connected, "second"));
    EXPECT_TRUE(connectionSignals({}).isEmpty());
}

TEST(TruthSignals, GmailAccountTakesTheFirstRuleThatHolds) {
    struct Case {
        std::optional<ConnectionSignal> row;
        bool grants;
        const char* stored;
        const char* expected;
    };
    const auto connectedWith = [](const char* detail) { return sig(ConnectionState::connected, detail); };
    const Case cases[] = {
        {std::nullopt, true, "ann@x.com", ""},
        {sig(ConnectionState::ready, "ann@x.com"), true, "ann@x.com", ""},
        {connectedWith("ann@x.com"), false, "ann@x.com", ""},
        {connectedWith("whatever"), true, "not a mail", "not a mail"},
        {connectedWith("name@domain"), true, "", "name@domain"},
        {connectedWith("an n@domain"), true, "", ""},
        {connectedWith("a@b@c"), true, "", ""},
        {connectedWith("@domain"), true, "", ""},
        {connectedWith("Signed in."), true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(gmailAccount(c.row, c.grants, QString::fromUtf8(c.stored)), QString::fromUtf8(c.expected));
    }
}

TEST(TruthSignals, GithubUsernamePrefersTheTrimmedSavedHandle) {
    const auto on = sig(ConnectionState::connected, "ignored");
    EXPECT_EQ(githubUsername(on, QStringLiteral("   "), std::nullopt), QString());
    EXPECT_EQ(githubUsername(on, QStringLiteral("  ann \n"), QStringLiteral("bob")), QStringLiteral("ann"));
    EXPECT_EQ(githubUsername(on, std::nullopt, QString()), QString());
    EXPECT_EQ(githubUsername(on, std::nullopt, QStringLiteral(" bob ")), QStringLiteral(" bob "));
    EXPECT_EQ(githubUsername(sig(ConnectionState::error, "x"), QStringLiteral("ann"), std::nullopt), QString());
    EXPECT_EQ(githubUsername(std::nullopt, QStringLiteral("ann"), std::nullopt), QString());
}

TEST(TruthSignals, ModelAddressAndCalendarBuilders) {
    EXPECT_EQ(voiceModel(std::nullopt), QStringLiteral("claude-sonnet-5"));
    EXPECT_EQ(voiceModel(QString()), QStringLiteral("claude-sonnet-5"));
    EXPECT_EQ(voiceModel(QStringLiteral(" ")), QStringLiteral(" "));

    EXPECT_EQ(apiUrl(std::nullopt), QStringLiteral("http://localhost:4317"));
    EXPECT_EQ(apiUrl(QStringLiteral("https://sync.example/")), QStringLiteral("https://sync.example"));
    EXPECT_EQ(apiUrl(QStringLiteral("https://sync.example//")), QStringLiteral("https://sync.example/"));
    EXPECT_EQ(apiUrl(QString()), QString());

    const GoogleCalendarSignal denied{SourceState::denied, QStringLiteral("No."), 1, 2, QString()};
    const GoogleCalendarSignal out = googleCalendar(denied, QStringLiteral("ann@x.com"));
    EXPECT_EQ(out, denied);
    GoogleCalendarSignal ok = denied;
    ok.state = SourceState::ok;
    EXPECT_EQ(googleCalendar(ok, QStringLiteral("ann@x.com")).account, QStringLiteral("ann@x.com"));

    CalendarSignal c;
    c.google = {SourceState::ok, QString(), 3, 2, QString()};
    c.merged = 1;
    EXPECT_EQ(calendarSignature(c), QStringLiteral("off|ok|2|0|3|1"));
    const QString zeros = calendarSignature(CalendarSignal{});
    EXPECT_EQ(zeros, QStringLiteral("off|off|0|0|0|0"));
    EXPECT_EQ(zeros.size(), 15);
}

TEST(TruthSignals, ProbesGiveTheFallbackAndKeepTheFailedNames) {
    Probes probes;
    EXPECT_EQ(probes.run(QStringLiteral("tasks"), 0, [] { return std::optional<int>(7); }), 7);
    EXPECT_TRUE(probes.degraded.isEmpty());
    EXPECT_EQ(probes.run(QStringLiteral("usage"), -1, [] { return std::optional<int>(); }), -1);
    EXPECT_EQ(probes.run(QStringLiteral("sync"), 5, []() -> std::optional<int> { throw std::runtime_error("x"); }), 5);
    EXPECT_EQ(probes.run(QStringLiteral("usage"), -1, [] { return std::optional<int>(); }), -1);
    EXPECT_EQ(probes.degraded, (QStringList{"usage", "sync", "usage"}));

    auto asyncRun = [&probes]() -> QCoro::Task<int> {
        const int a = co_await probes.runAsync<int>(QStringLiteral("calendar"), 1, []() -> QCoro::Task<std::optional<int>> {
            co_return std::nullopt;
        });
        const int b = co_await probes.runAsync<int>(QStringLiteral("alexa"), 1, []() -> QCoro::Task<std::optional<int>> {
            co_return 9;
        });
        co_return a + b;
    };
    EXPECT_EQ(QCoro::waitFor(asyncRun()), 10);
    EXPECT_EQ(probes.degraded.last(), QStringLiteral("calendar"));
}

TEST(TruthSignals, JSONFormLeavesAbsentFieldsOutAndReadsBackEqual) {
    Signals bare;
    bare.platform = QStringLiteral("linux");
    const JSONValue written = JSONCodec<Signals>::encode(bare);
    for (const char* key : {"usage", "alexa", "sttBinary"}) EXPECT_FALSE(written.member(QString::fromUtf8(key))) << key;
    EXPECT_FALSE(written.member(QStringLiteral("sync"))->member(QStringLiteral("lastSuccessAt")));
    EXPECT_FALSE(written.member(QStringLiteral("sync"))->member(QStringLiteral("lastError")));
    EXPECT_EQ(fromJSON<Signals>(written), bare);

    const Signals full = fullSignals();
    const JSONValue fullJSON = JSONCodec<Signals>::encode(full);
    // The connections map alternates raw id and signal.
    const JSONValue connections = *fullJSON.member(QStringLiteral("connections"));
    ASSERT_EQ(connections.items().size(), 4);
    EXPECT_EQ(connections.items()[0], JSONValue("github"));
    EXPECT_EQ(fromJSON<Signals>(fullJSON), full);
}

TEST(TruthSignals, JSONReadingFailsAsAWhole) {
    const JSONObject good = JSONCodec<Signals>::encode(fullSignals()).members();
    const auto without = [&](const char* key) {
        JSONObject o = good;
        o.remove(QString::fromUtf8(key));
        return JSONValue(o);
    };
    const auto with = [&](const char* key, JSONValue value) {
        JSONObject o = good;
        o.insert(QString::fromUtf8(key), value);
        return JSONValue(o);
    };
    EXPECT_FALSE(fromJSON<Signals>(without("taskCount")));
    EXPECT_FALSE(fromJSON<Signals>(with("taskCount", JSONValue("4"))));
    EXPECT_FALSE(fromJSON<Signals>(with("connections", json(R"(["github"])"))));
    EXPECT_FALSE(fromJSON<Signals>(with("connections", json(R"(["GitHub",{"state":"error","detail":""}])"))));
    const auto nullUsage = fromJSON<Signals>(with("usage", JSONValue()));
    ASSERT_TRUE(nullUsage);
    EXPECT_FALSE(nullUsage->usage);
    // A later duplicate key replaces the earlier one.
    const auto twice = fromJSON<Signals>(with(
        "connections", json(R"(["github",{"state":"error","detail":"a"},"github",{"state":"ready","detail":"b"}])")));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->connections.value(ConnectionId::github), sig(ConnectionState::ready, "b"));
    EXPECT_FALSE(fromJSON<SourceState>(JSONValue("OK")));
    EXPECT_EQ(fromJSON<SourceState>(JSONValue("unavailable")), SourceState::unavailable);
    EXPECT_EQ(fromJSON<AlexaSignal::State>(JSONValue("hub_offline")), AlexaSignal::State::hubOffline);
}
