#include "VetraCore/Home/HubAddress.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(HubAddress, NormalizedAndSocket) {
    EXPECT_EQ(HubAddress::normalized("  https://hub.local:8123///  "), "https://hub.local:8123");
    EXPECT_EQ(HubAddress::socketAddress("https://hub.local:8123"), "wss://hub.local:8123/api/websocket");
    EXPECT_EQ(HubAddress::socketAddress("http://127.0.0.1:8123"), "ws://127.0.0.1:8123/api/websocket");
    EXPECT_EQ(HubAddress::socketAddress("HTTPS://hub"), "HTTPS://hub/api/websocket");
}

TEST(HubAddress, PlainAddressesOnlyOnThisComputerOrWhenConfirmed) {
    struct Case {
        const char* base;
        bool confirmed;
        bool refused;
    };
    const Case cases[] = {
        {"https://hub.local:8123", false, false},
        {"http://hub.local:8123", false, true},
        {"HTTP://hub.local:8123", false, true},
        {"http://192.168.1.5:8123", false, true},
        {"http://hub.local:8123", true, false},
        {"http://127.0.0.1:8123", false, false},
        {"http://127.8.9.10", false, false},
        {"http://localhost:8123", false, false},
        {"http://[::1]:8123", false, false},
        {"http://[0:0:0:0:0:0:0:1]:8123", false, false},
        {"http://[::ffff:127.0.0.1]:8123", false, false},
        {"http://[::2]:8123", false, true},
        {"http://128.0.0.1", false, true},
        {"http://127.0.0.1.evil.example", false, true},
        {"http://localhost.evil.example", false, true},
        {"ws://hub.local", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HubAddress::plainRefusal(c.base, c.confirmed).has_value(), c.refused) << c.base;
    EXPECT_EQ(HubAddress::plainRefusal("http://hub", false), HubAddress::plainSentence);
    EXPECT_TRUE(HubAddress::plainConfirmed(QStringLiteral(" allow ")));
    EXPECT_FALSE(HubAddress::plainConfirmed(QStringLiteral("yes")));
    EXPECT_FALSE(HubAddress::plainConfirmed(std::nullopt));
}

TEST(HubAddress, Fingerprints) {
    const QByteArray bytes = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString text = "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";
    EXPECT_EQ(HubAddress::fingerprintText(bytes), text);
    EXPECT_EQ(HubAddress::parseFingerprint(text), bytes);
    EXPECT_EQ(HubAddress::parseFingerprint(" " + text.toLower().remove(':') + "\n"), bytes);
    EXPECT_FALSE(HubAddress::parseFingerprint(text.left(text.size() - 3)));
    EXPECT_FALSE(HubAddress::parseFingerprint(text + ":00"));
    EXPECT_FALSE(HubAddress::parseFingerprint(QString(text).replace(0, 1, "g")));
    EXPECT_FALSE(HubAddress::parseFingerprint(""));
}
