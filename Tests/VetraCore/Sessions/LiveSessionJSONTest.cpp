#include "VetraCore/Sessions/LiveSessionJSON.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

LiveSession bare() {
    return LiveSession{.id = "pid:4242",
                       .agent = AgentKind::codex,
                       .folder = "api",
                       .cwd = "/home/dana/src/api",
                       .startedAt = 1734400000000,
                       .lastActivityAt = 1734400005000.5,
                       .color = "#B9A6F2",
                       .source = LiveSession::Source::process};
}

LiveSession full() {
    LiveSession s = bare();
    s.model = "gpt-5-codex";
    s.tokens = 91000;
    s.turns = 3;
    s.partial = true;
    s.activity = LiveActivity::waiting;
    s.detail = "needs your yes for Shell";
    s.tool = "Shell";
    s.waitingFor = WaitReason::approval;
    s.waitKey = "approval:call_C3";
    s.stopped = true;
    s.pid = 4242;
    s.source = LiveSession::Source::both;
    s.resumed = true;
    s.tail = {
        LiveTailItem{LiveTailItem::Kind::prompt, std::nullopt, "add a health endpoint", 1734400001000.0},
        LiveTailItem{LiveTailItem::Kind::tool, QString("Shell"), "npm test", std::nullopt}};
    s.host = SessionHost{"Ghostty", false};
    s.said = "Adding it now.";
    s.questions = QList<LiveQuestion>{{"Which port?", QStringList{"8080", "3000"}}, {"Why?", std::nullopt}};
    s.plan = "1. route\n2. test";
    s.call = "npm test";
    s.lineKey = "call_C3";
    return s;
}

std::optional<LiveSession> decode(const QByteArray& text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    return fromJSON<LiveSession>(*json);
}

} // namespace

TEST(LiveSessionJSONTest, BareSessionWritesSixteenKeys) {
    const auto json = toJSON(bare());
    ASSERT_TRUE(json);
    const JSONObject object = *json->object();
    EXPECT_EQ(object.size(), 16);
    EXPECT_EQ(object.value("agent"), JSONValue("codex"));
    EXPECT_EQ(object.value("source"), JSONValue("process"));
    EXPECT_EQ(object.value("tail"), JSONValue(JSONArray()));
    EXPECT_FALSE(object.contains("questions"));
    EXPECT_EQ(json->write(),
              QByteArray(R"({"activity":"idle","agent":"codex","color":"#B9A6F2","cwd":"/home/dana/src/api",)"
                         R"("detail":"","folder":"api","id":"pid:4242","lastActivityAt":1734400005000.5,)"
                         R"("partial":false,"resumed":false,"source":"process","startedAt":1734400000000,)"
                         R"("stopped":false,"tail":[],"tokens":0,"turns":0})"));
}

TEST(LiveSessionJSONTest, RoundTripsEveryField) {
    const LiveSession s = full();
    const auto json = toJSON(s);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->object()->size(), 27);
    EXPECT_EQ(fromJSON<LiveSession>(*json), s);
    const auto tail = (*json)["tail"]->array()->at(1).object().value();
    EXPECT_EQ(tail.size(), 3); // no "at"
    EXPECT_EQ(decode(*json->write()), s);
}

TEST(LiveSessionJSONTest, DecodingRules) {
    QByteArray text = *toJSON(bare())->write();
    EXPECT_TRUE(decode(text));
    struct Case {
        const char* from;
        const char* to;
        bool ok;
    };
    const Case cases[] = {
        {R"("tail":[],)", "", false},                              // required key missing
        {R"("tail":[],)", R"("tail":[],"questions":null,)", true}, // optional null
        {R"("tail":[],)", R"("tail":[],"extra":{"x":1},)", true},  // unknown keys ignored
        {R"("agent":"codex")", R"("agent":"Codex")", false},       // unknown raw value
        {R"("tokens":0)", R"("tokens":1.5)", false},               // not an integer
        {R"("tail":[],)", R"("tail":[{"kind":"text"}],)", false},  // tail item lacks text
        {R"("tail":[],)", R"("tail":[{"kind":"text","text":"x","name":null}],)", true},
        {R"("tail":[],)", R"("tail":[],"host":{"app":"Terminal"},)", false},
        {R"("tail":[],)", R"("tail":[],"pid":4294967296,)", false}, // pid beyond 32 bits
        {R"("tail":[],)", R"("tail":[],"waitingFor":"reply",)", true},
    };
    for (const Case& c : cases) {
        QByteArray changed = text;
        ASSERT_TRUE(changed.contains(c.from)) << c.from;
        changed.replace(c.from, c.to);
        EXPECT_EQ(decode(changed).has_value(), c.ok) << changed.toStdString();
    }
    EXPECT_FALSE(decode("[]"));
}
