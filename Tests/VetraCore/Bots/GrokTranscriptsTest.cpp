#include "VetraCore/Bots/GrokTranscripts.h"

#include "BotsFixtures.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::GrokTranscripts;

namespace {

const double kTranscriptNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));
constexpr double kMinute = 60'000;

JSONValue transcriptEntries(const char* text) {
    return JSONValue::parse(QByteArray(text)).value_or(JSONValue());
}

JSONValue sendMessage(const JSONObject& message, double ms, const JSONObject& extra = {}) {
    JSONObject o{{QStringLiteral("kind"), JSONValue("send-message")},
                 {QStringLiteral("message"), JSONValue(message)},
                 {QStringLiteral("timestampMs"), JSONValue(ms)}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        o.insert(it.key(), it.value());
    return JSONValue(o);
}

JSONObject widget(const char* prompt) {
    return {{QStringLiteral("type"), JSONValue("widget")},
            {QStringLiteral("widget"), JSONValue(JSONObject{{QStringLiteral("prompt"), JSONValue(prompt)}})}};
}

} // namespace

TEST(GrokTranscripts, StemsAndNames) {
    const QString key = QStringLiteral("ws.transcript.replicas.bot-7");
    const QString stem = botsfixture::base32(key);
    EXPECT_EQ(b32decodeStem(stem), key);
    EXPECT_EQ(b32decodeStem(stem.toLower()), key);
    EXPECT_EQ(b32decodeStem(stem + QStringLiteral("===")), key);
    EXPECT_EQ(b32decodeStem(QStringLiteral("AB1C")), std::nullopt);
    EXPECT_EQ(b32decodeStem(QStringLiteral("AB8C")), std::nullopt);
    EXPECT_EQ(b32decodeStem(QStringLiteral("AB-C")), std::nullopt);
    EXPECT_EQ(b32decodeStem(QString()), QString());
    EXPECT_TRUE(matters(stem + QStringLiteral(".BLOB")));
    EXPECT_FALSE(matters(stem + QStringLiteral(".blob.tmp")));
    EXPECT_TRUE(matters(botsfixture::rosterName()));
    EXPECT_FALSE(matters(botsfixture::base32(QStringLiteral("ws.settings")) + QStringLiteral(".blob")));
}

TEST(GrokTranscripts, Roster) {
    const auto rows = parseRoster(transcriptEntries(R"({"value":{"rows":[
        {"id":" g1 ","name":"  ","unreadCount":-3,"lastActivityAt":1741608000000},
        {"id":"g1","name":"Second"},
        {"id":"g2","isHiddenFromSidebar":true,"name":"Hidden"},
        {"id":"g2","name":"Shown","unreadCount":2.9,"title":"Researcher","avatarShape":"leaf"},
        {"name":"no id"}, 7]}})"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->at(0), (GrokRosterRow{QStringLiteral("g1"), QStringLiteral("Bot"), QString(), QString(),
                                          QString(), 0, QStringLiteral("2025-03-10T12:00:00.000Z")}));
    EXPECT_EQ(rows->at(1).name, QStringLiteral("Shown"));
    EXPECT_EQ(rows->at(1).unread, 2);
    EXPECT_EQ(rows->at(1).avatarShape, QStringLiteral("leaf"));
    EXPECT_EQ(parseRoster(transcriptEntries(R"({"value":{"rows":[]}})"))->size(), 0);
    EXPECT_EQ(parseRoster(transcriptEntries(R"({"value":{"rows":{}}})")), std::nullopt);
    EXPECT_EQ(parseRoster(transcriptEntries("[]")), std::nullopt);
}

TEST(GrokTranscripts, ClipNeverEndsInWhiteSpace) {
    EXPECT_EQ(clip(QStringLiteral("abcdef"), 6), QStringLiteral("abcdef"));
    EXPECT_EQ(clip(QStringLiteral("abc   defgh"), 6), QStringLiteral("abc") + QChar(0x2026));
    EXPECT_LE(clip(QString(700, u'x'), 600).size(), 600);
}

TEST(GrokTranscripts, States) {
    struct Case {
        const char* what;
        JSONArray entries;
        std::optional<GrokHit::State> state;
        std::optional<double> until;
        const char* text;
        std::optional<BotLine::From> from;
        std::optional<bool> ask;
    };
    const double t5 = kTranscriptNow - 5 * kMinute, t20 = kTranscriptNow - 20 * kMinute,
                 t2h = kTranscriptNow - 120 * kMinute;
    JSONObject answered = widget("Pick a name?");
    answered.insert(QStringLiteral("respondedValue"), JSONValue("Ada"));
    const JSONObject permission{{QStringLiteral("type"), JSONValue("local-tool-permission")},
                                {QStringLiteral("ask"), JSONValue(JSONObject{{QStringLiteral("action"),
                                                                              JSONValue("delete-branch")}})}};
    const JSONObject granted{{QStringLiteral("type"), JSONValue("local-tool-permission")},
                             {QStringLiteral("ask"),
                              JSONValue(JSONObject{{QStringLiteral("status"), JSONValue("granted")},
                                                   {QStringLiteral("action"), JSONValue("delete-branch")}})}};
    const JSONValue handOff(JSONObject{
        {QStringLiteral("kind"), JSONValue("message")},
        {QStringLiteral("role"), JSONValue("assistant")},
        {QStringLiteral("content"), JSONValue("over to you")},
        {QStringLiteral("toAgent"), JSONValue(JSONObject{{QStringLiteral("name"), JSONValue(" Reviewer ")}})},
        {QStringLiteral("timestampMs"), JSONValue(t5)}});
    const Case cases[] = {
        {"fresh user message",
         {botsfixture::message("user", QStringLiteral("hi"), t5)},
         GrokHit::State::working,
         t5 + workingForMs,
         "hi",
         BotLine::From::you,
         std::nullopt},
        {"old user message",
         {botsfixture::message("user", QStringLiteral("hi"), t20)},
         GrokHit::State::idle,
         std::nullopt,
         "hi",
         BotLine::From::you,
         std::nullopt},
        {"open question",
         {sendMessage(widget("Pick a name?"), t2h)},
         GrokHit::State::asking,
         t2h + askingForMs,
         "Pick a name?",
         BotLine::From::bot,
         true},
        {"answered question",
         {sendMessage(answered, t2h)},
         GrokHit::State::idle,
         std::nullopt,
         "Pick a name?",
         BotLine::From::bot,
         true},
        {"permission request",
         {sendMessage(permission, t2h)},
         GrokHit::State::asking,
         t2h + askingForMs,
         "Asks to delete branch",
         BotLine::From::bot,
         true},
        {"permission settled",
         {sendMessage(granted, t2h)},
         std::nullopt,
         std::nullopt,
         "",
         std::nullopt,
         std::nullopt},
        {"hand-off", {handOff}, GrokHit::State::working, t5 + workingForMs, "", std::nullopt, std::nullopt},
        {"nothing to show",
         {JSONValue(JSONObject{{QStringLiteral("kind"), JSONValue("tool-call")}})},
         std::nullopt,
         std::nullopt,
         "",
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = readTranscript(JSONValue(c.entries), kTranscriptNow - 1000, kTranscriptNow);
        if (!c.state) {
            EXPECT_FALSE(hit) << c.what;
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->state, c.state) << c.what;
        EXPECT_EQ(hit->stateUntil, c.until) << c.what;
        if (*c.text) {
            EXPECT_EQ(hit->text, QLatin1String(c.text)) << c.what;
        }
        if (c.from) {
            EXPECT_EQ(hit->from, *c.from) << c.what;
        }
        EXPECT_EQ(hit->ask, c.ask) << c.what;
    }
    // The hand-off names who took the work; the talk between agents is no line.
    const auto handed = readTranscript(JSONValue(JSONArray{handOff}), 0, kTranscriptNow);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->handedTo, QStringLiteral(" Reviewer "));
    EXPECT_EQ(handed->text, QString());
    EXPECT_EQ(handed->history, QList<BotLine>{});
}

TEST(GrokTranscripts, HistoryAndActivity) {
    JSONArray entries;
    for (int i = 0; i < 10; ++i)
        entries.append(botsfixture::message(i % 2 ? "assistant" : "user", QStringLiteral("line %1").arg(i),
                                            kTranscriptNow - (60 - i) * kMinute));
    entries.append(JSONValue(JSONObject{{QStringLiteral("kind"), JSONValue("note")},
                                        {QStringLiteral("timestampMs"), JSONValue(kTranscriptNow)}}));
    const auto hit = readTranscript(JSONValue(entries), 0, kTranscriptNow);
    ASSERT_TRUE(hit);
    ASSERT_EQ(hit->history->size(), 6);
    EXPECT_EQ(hit->history->first().text, QStringLiteral("line 9"));
    EXPECT_EQ(hit->history->last().text, QStringLiteral("line 4"));
    EXPECT_EQ(hit->activityAt, JSDate::iso(kTranscriptNow - 51 * kMinute));
    EXPECT_EQ(hit->state, GrokHit::State::idle);
    // An entry without its own time takes the file's.
    const auto fileTime =
        readTranscript(transcriptEntries(R"([{"kind":"message","role":"assistant","content":"x"}])"),
                       kTranscriptNow - kMinute, kTranscriptNow);
    EXPECT_EQ(fileTime->at, JSDate::iso(kTranscriptNow - kMinute));
    EXPECT_EQ(newestEntry(JSONValue(entries), 0)->text, QStringLiteral("line 9"));
}
