#include "VetraCore/Bots/BotsBridge.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

JSONValue bridgeJson(const char* text) {
    const auto v = JSONValue::parse(QByteArray(text));
    EXPECT_TRUE(v) << text;
    return v.value_or(JSONValue());
}

} // namespace

TEST(BotsBridgePath, SettingForms) {
    const QString home = QStringLiteral("/home/a"), data = QStringLiteral("/home/a/.local/share");
    struct Case {
        std::optional<QString> setting;
        const char* path;
    };
    const Case cases[] = {
        {std::nullopt, "/home/a/.local/share/vetra/bots-bridge.json"},
        {QStringLiteral("  \t "), "/home/a/.local/share/vetra/bots-bridge.json"},
        {QStringLiteral("  ~/Bots \n"), "/home/a/Bots/bots-bridge.json"},
        {QStringLiteral("~"), "/home/a/bots-bridge.json"},
        {QStringLiteral("/tmp/x.json"), "/tmp/x.json"},
        {QStringLiteral("/tmp/x.JSON"), "/tmp/x.JSON/bots-bridge.json"},
        {QStringLiteral("~other/x.json"), "~other/x.json"},
        {QStringLiteral("rel/dir"), "rel/dir/bots-bridge.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BotsBridgeRules::bridgePath(c.setting, home, data), QLatin1String(c.path))
            << c.setting.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(BotsBridgePath, OnlyUnderTheHomeFolder) {
    const QString home = QStringLiteral("/home/a");
    const std::pair<const char*, bool> cases[] = {
        {"/home/a/b.json", true}, {"/home/a/x/y/b.json", true}, {"/home/ab/b.json", false},
        {"/home/a", false},       {"/tmp/b.json", false},       {"/home/a/../b/b.json", false},
        {"rel/b.json", false},    {"/home/a/./b.json", true},   {"~other/x.json", false},
    };
    for (const auto& [path, ok] : cases)
        EXPECT_EQ(BotsBridgeRules::underHome(QLatin1String(path), home), ok) << path;
}

TEST(BotsBridgeParse, Judgements) {
    struct Case {
        const char* text;
        const char* kind; // ok, unreadable, unsupported
        const char* reason;
    };
    const Case cases[] = {
        {"[1]", "unreadable", "not an object"},
        {"{}", "unsupported", nullptr},
        {R"({"version":"1","bots":[]})", "unsupported", nullptr},
        {R"({"version":1})", "unreadable", "bots is not a list"},
        {R"({"version":2})", "unsupported", nullptr}, // version is judged before bots
        {R"({"version":1,"bots":{}})", "unreadable", "bots is not a list"},
        {R"({"version":1,"bots":[],"outbox":3})", "unreadable", "outbox is not a list"},
        {R"({"version":1.0,"bots":[]})", "ok", nullptr},
        {R"({"version":1,"bots":[)", "unreadable", nullptr},
    };
    for (const Case& c : cases) {
        const BridgeRead r = BotsBridgeRules::parseBridge(QString::fromLatin1(c.text));
        const QString kind = r.asOk()            ? QStringLiteral("ok")
                             : r.asUnsupported() ? QStringLiteral("unsupported")
                                                 : QStringLiteral("unreadable");
        EXPECT_EQ(kind, QLatin1String(c.kind)) << c.text;
        if (c.reason && r.asUnreadable()) {
            EXPECT_EQ(r.asUnreadable()->reason, QLatin1String(c.reason)) << c.text;
        }
    }
    EXPECT_EQ(BotsBridgeRules::parseBridge(QStringLiteral("{}")), BridgeRead::unsupported(std::nullopt));
    EXPECT_EQ(BotsBridgeRules::parseBridge(QStringLiteral(R"({"version":"1"})")),
              BridgeRead::unsupported(JSONValue("1")));
    const BridgeRead ok = BotsBridgeRules::parseBridge(QStringLiteral(R"({"version":1,"bots":[]})"));
    ASSERT_TRUE(ok.asOk());
    EXPECT_EQ(ok.asOk()->bridge.raw.value(QStringLiteral("outbox")), JSONValue(JSONArray{}));
}

TEST(BotsBridgeRows, Sanitising) {
    const auto onlyId = BotsBridgeRules::sanitiseRow(bridgeJson(R"({"id":"ada"})"));
    ASSERT_TRUE(onlyId);
    BotRow expected = BotRow::named(QStringLiteral("ada"));
    EXPECT_EQ(*onlyId, expected);

    EXPECT_FALSE(BotsBridgeRules::sanitiseRow(bridgeJson(R"({"id":""})")));
    EXPECT_FALSE(BotsBridgeRules::sanitiseRow(bridgeJson(R"({"id":7})")));
    EXPECT_FALSE(BotsBridgeRules::sanitiseRow(bridgeJson(R"("ada")")));

    struct Unread {
        const char* value;
        qint64 reads;
    };
    for (const Unread& u : {Unread{"2.9", 2}, Unread{"-3", 0}, Unread{"\"5\"", 0},
                            Unread{"1e300", std::numeric_limits<qint64>::max()}}) {
        const QString text = QStringLiteral(R"({"id":"a","unread":%1})").arg(QLatin1String(u.value));
        EXPECT_EQ(BotsBridgeRules::sanitiseRow(*JSONValue::parse(text))->unread, u.reads) << u.value;
    }

    const auto waitingForReply = BotsBridgeRules::sanitiseRow(
        bridgeJson(R"({"id":"a","status":"waiting","statusLabel":"  Waiting For Reply "})"));
    EXPECT_EQ(waitingForReply->status, BotStatus::idle);
    EXPECT_EQ(waitingForReply->statusLabel, QString());
    const auto waiting =
        BotsBridgeRules::sanitiseRow(bridgeJson(R"({"id":"a","status":"waiting","statusLabel":"Ship it?"})"));
    EXPECT_EQ(waiting->status, BotStatus::waiting);
    EXPECT_EQ(waiting->statusLabel, QStringLiteral("Ship it?"));

    const QString longName(70, u'n'), longMessage(3000, u'm');
    JSONObject o{{QStringLiteral("id"), JSONValue("a")},
                 {QStringLiteral("name"), JSONValue(longName)},
                 {QStringLiteral("lastMessage"), JSONValue(longMessage)},
                 {QStringLiteral("lastMessageAt"), JSONValue("last week")},
                 {QStringLiteral("updatedAt"), JSONValue("2025-03-01T10:05:00.000Z")},
                 {QStringLiteral("accent"), JSONValue("teal")},
                 {QStringLiteral("lastMessageFrom"), JSONValue("them")},
                 {QStringLiteral("status"), JSONValue("busy")}};
    const auto cut = BotsBridgeRules::sanitiseRow(JSONValue(o));
    EXPECT_EQ(cut->name.size(), 60);
    EXPECT_EQ(cut->lastMessage.size(), 2400);
    EXPECT_EQ(cut->lastMessageAt, std::nullopt);
    EXPECT_EQ(cut->updatedAt, QStringLiteral("2025-03-01T10:05:00.000Z"));
    EXPECT_EQ(cut->accent, std::nullopt);
    EXPECT_EQ(cut->lastMessageFrom, std::nullopt);
    EXPECT_EQ(cut->status, BotStatus::idle);
    EXPECT_EQ(cut->source, std::nullopt);
}
