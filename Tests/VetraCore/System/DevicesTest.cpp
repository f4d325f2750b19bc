#include "VetraCore/System/Devices.h"

#include <gtest/gtest.h>

using namespace vetra;

TEST(Devices, LevelTexts) {
    struct Case {
        std::optional<QString> text;
        std::optional<int> level;
    } cases[] = {{QStringLiteral("100%"), 100}, {QStringLiteral(" 85 %"), 85}, {QStringLiteral("101%"), std::nullopt},
                 {QStringLiteral("-5%"), std::nullopt}, {QStringLiteral("%"), std::nullopt},
                 {QStringLiteral("+7%"), 7}, {QStringLiteral("7a%"), std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(Devices::percent(c.text), c.level) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(Devices, ReportKeepsConnectedDevicesWithALevelInOrder) {
    const QByteArray report = R"({"SPBluetoothDataType": [
        {"device_connected": [
            {"Office AirPods Pro": {"device_minorType": "Headphones", "device_batteryLevelCase": "40%"}},
            {"Mouse": {"device_minorType": "Mouse"}},
            {"Keys": {"device_minorType": "Keyboard", "device_batteryLevelMain": 64}},
            {"Pad": {"device_batteryLevelMain": "100%"}}
        ],
         "device_not_connected": [{"Old": {"device_batteryLevelMain": "10%"}}]},
        {"device_connected": "nope"}
    ]})";
    const QList<DeviceBattery> list = Devices::parseProfiler(report);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("Office AirPods Pro"));
    EXPECT_EQ(list[0].summary(), QStringLiteral("Case 40%"));
    EXPECT_FALSE(list[0].lowest());
    EXPECT_EQ(list[1].name, QStringLiteral("Pad"));
    EXPECT_EQ(list[1].main, 100);
    EXPECT_TRUE(Devices::parseProfiler("not json").isEmpty());
}

TEST(Devices, LowestSummaryAndConnectedLine) {
    DeviceBattery buds{QStringLiteral("Buds"), {}, std::nullopt, 40, 90, 10};
    EXPECT_EQ(buds.lowest(), 40);
    buds.left = 80;
    buds.right = 75;
    buds.box = 50;
    EXPECT_EQ(Devices::connectedLine(buds), QStringLiteral("Connected \u00B7 L 80% \u00B7 R 75% \u00B7 Case 50%"));
    EXPECT_EQ(Devices::connectedLine(std::nullopt), QStringLiteral("Connected"));
    DeviceBattery one{QStringLiteral("Keys"), {}, 64, {}, {}, {}};
    EXPECT_EQ(Devices::connectedLine(one), QStringLiteral("Connected \u00B7 64%"));
}

TEST(Devices, MatchPrefersTheExactNameThenContainment) {
    const QList<DeviceBattery> list = {{QStringLiteral("Office AirPods Pro"), {}, 1, {}, {}, {}},
                                       {QStringLiteral("AirPods"), {}, 2, {}, {}, {}}};
    EXPECT_EQ(Devices::match(QStringLiteral("AirPods"), list)->main, 2);
    EXPECT_EQ(Devices::match(QStringLiteral("airpods pro"), list)->main, 1);
    const QList<DeviceBattery> pro = {{QStringLiteral("AirPods Pro"), {}, 3, {}, {}, {}}};
    EXPECT_EQ(Devices::match(QStringLiteral("AirPods Pro Office"), pro)->main, 3);
    EXPECT_FALSE(Devices::match(QStringLiteral("Speaker"), list));
}

TEST(Devices, AudioSymbols) {
    struct Case {
        const char* name;
        const char* symbol;
    } cases[] = {{"AirPods 4", "airpods.gen4"}, {"AirPods (3rd generation)", "airpods.gen3"},
                 {"AirPods Pro 2", "airpodspro"}, {"AirPods Max", "airpodsmax"}, {"Beats Solo", "beats.headphones"},
                 {"JBL Speaker", "hifispeaker.fill"}, {"WH-1000XM4", "headphones"}};
    for (const auto& c : cases) EXPECT_EQ(Devices::audioSymbol(QString::fromUtf8(c.name)), QString::fromUtf8(c.symbol)) << c.name;
}
