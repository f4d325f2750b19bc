#include "VetraCore/Bots/DuzaZedCheck.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::DuzaZedCheck;

TEST(DuzaZedCheck, StatusFile) {
    struct Case {
        const char* text;
        std::optional<DesktopStatus> status;
    };
    const Case cases[] = {
        {R"({"pid":4242,"signedIn":true})", DesktopStatus{4242, std::nullopt, std::nullopt, true}},
        {R"({"pid":"4242","signedIn":true})", std::nullopt},
        {R"([4242])", std::nullopt},
        {R"({"pid":12.9})", DesktopStatus{12, std::nullopt, std::nullopt, false}},
        {R"({"pid":true})", std::nullopt},
        {R"({"pid":1e12})", std::nullopt}, // no process has it
        {R"({"pid":7,"appVersion":"","signedIn":1,"startedAtMs":false})",
         DesktopStatus{7, std::nullopt, std::nullopt, false}},
        {R"({"pid":7,"appVersion":"1.4.2","signedIn":"true","startedAtMs":1700000000000})",
         DesktopStatus{7, QStringLiteral("1.4.2"), 1.7e12, false}},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseStatus(QByteArray(c.text)), c.status) << c.text;
}

TEST(DuzaZedCheck, Wording) {
    const QString home = QStringLiteral("/home/u1");
    const DesktopStatus signedIn{4242, QStringLiteral("1.4.2"), std::nullopt, true};
    struct Case {
        const char* what;
        Facts facts;
        bool ok;
        const char* message;
    };
    const BridgeRead ok = BridgeRead::ok(BotsBridge(), QString());
    const Case cases[] = {
        {"not installed, status there",
         {false, signedIn, true, QStringLiteral("/home/u1/b.json"), ok, 3},
         false,
         "Grok Bot is not on this computer."},
        {"never ran",
         {true, std::nullopt, false, QStringLiteral("/home/u1/b.json"), ok, 3},
         false,
         "Grok Bot has not run on this computer yet. Open it and sign in."},
        {"signed out",
         {true, DesktopStatus{1, std::nullopt, std::nullopt, false}, true, QStringLiteral("/home/u1/b.json"),
          ok, 3},
         false,
         "Grok Bot is not signed in. Sign in there first."},
        {"broken bridge",
         {true, signedIn, true, QStringLiteral("/home/u1/b.json"),
          BridgeRead::unreadable(QStringLiteral("x")), 3},
         false,
         "The bridge at ~/b.json does not parse, so Pindle will not write to it."},
        {"refused bridge",
         {true, signedIn, true, QStringLiteral("/tmp/b.json"),
          BridgeRead::unreadable(BotsBridgeRules::outsideHomeReason), 3},
         false,
         "The bridge at /tmp/b.json is outside your home folder, so Pindle will not use it."},
        {"all well",
         {true, signedIn, true, QStringLiteral("/home/u1/Documents/bots-bridge.json"), ok, 3},
         true,
         "Grok Bot 1.4.2, running, signed in. 3 bots. Bridge at ~/Documents/bots-bridge.json."},
        {"not running, one bot, no file yet",
         {true, DesktopStatus{1, std::nullopt, std::nullopt, true}, false, QStringLiteral("/home/u1/b.json"),
          BridgeRead::missing(), 1},
         true,
         "Grok Bot, not running now, signed in. 1 bot. No bridge file yet at ~/b.json."},
        {"newer bridge, another home",
         {true, signedIn, true, QStringLiteral("/home/u10/b.json"), BridgeRead::unsupported(JSONValue(2)), 0},
         true,
         "Grok Bot 1.4.2, running, signed in. 0 bots. The bridge at /home/u10/b.json is from a newer "
         "version, so Pindle "
         "only reads it."},
    };
    for (const Case& c : cases) {
        const TestResult r = result(c.facts, home);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.message, QLatin1String(c.message)) << c.what;
        EXPECT_FALSE(r.reveal) << c.what;
    }
}

TEST(DuzaZedCheck, FolderThatCannotBeCheckedThisRun) {
    const QString home = QStringLiteral("/home/u1");
    const QString inUse = QStringLiteral("/home/u1/.config/Grok Bot");
    EXPECT_EQ(folderResult(QString(), inUse, home),
              TestResult::fail(QStringLiteral("Grok Bot's folder must be inside your home folder. Pindle does not "
                                              "read a folder outside it.")));
    EXPECT_EQ(folderResult(QStringLiteral("/home/u1/bots/Grok Bot"), inUse, home),
              TestResult::fail(QStringLiteral("Pindle reads Grok Bot from ~/bots/Grok Bot when it starts again. "
                                              "Restart Pindle to use it.")));
    EXPECT_EQ(folderResult(inUse, inUse, home), std::nullopt);
}
