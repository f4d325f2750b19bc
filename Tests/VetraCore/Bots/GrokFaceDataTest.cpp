#include "VetraCore/Bots/GrokFaceData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vetra;
using namespace vetra::GrokFaceData;

TEST(GrokFaceData, PickByIdHashesUtf16Units) {
    struct Case {
        QString id;
        const char* shape;
        const char* colour;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), "bean", "cyan"},
        {QStringLiteral("bot-1"), "tablet", "brown"},
        {QString(), "crystal", "black"},
        // One UTF-16 unit; hashing the two UTF-8 bytes would give "shield" and "brown".
        {QString(QChar(0x00E9)), "gem", "magenta"},
    };
    for (const Case& c : cases) {
        const Face f = faceForId(c.id);
        EXPECT_EQ(f.shape.name, QLatin1String(c.shape)) << c.id.toStdString();
        EXPECT_EQ(f.colour.name, QLatin1String(c.colour)) << c.id.toStdString();
    }
}

TEST(GrokFaceData, HashesWithTheTopBitSetIndexAsUnsigned) {
    // Find an id whose shape hash has the top bit set and check the pick is in range and
    // equals the unsigned remainder.
    for (int i = 0; i < 64; ++i) {
        const QString id = QStringLiteral("bot-") + QString::number(i);
        const quint32 h = fnv1a(id + QStringLiteral(":shape"));
        if (!(h & 0x80000000u)) continue;
        EXPECT_EQ(faceForId(id).shape, shapes().at(qsizetype(h % 18)));
        return;
    }
    FAIL() << "no id with the top bit set";
}

TEST(GrokFaceData, NamesMatchExactlyAndFallBackIndependently) {
    const Face hex = face(QStringLiteral("hex"), std::nullopt, QStringLiteral("abc"));
    EXPECT_EQ(hex.shape.name, QStringLiteral("hex"));
    EXPECT_EQ(hex.colour.name, QStringLiteral("cyan")); // the id's colour
    const Face capital = face(std::nullopt, QStringLiteral("Violet"), QStringLiteral("abc"));
    EXPECT_EQ(capital.colour.name, QStringLiteral("cyan"));
    EXPECT_EQ(capital.shape.name, QStringLiteral("bean"));
    const Face none = face(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(none.shape.name, QStringLiteral("blob"));
    EXPECT_EQ(none.colour.name, QStringLiteral("violet"));
    EXPECT_FALSE(shape(QStringLiteral("Blob")));
}

TEST(GrokFaceData, TablesInTheirOrder) {
    ASSERT_EQ(shapes().size(), 18);
    ASSERT_EQ(colours().size(), 11);
    EXPECT_EQ(shapes().at(11).name, QStringLiteral("wedge"));
    EXPECT_EQ(shapes().at(11).face, (Tune{0, 24, 0.7, 0.7, 0.79}));
    EXPECT_EQ(shapes().at(11).tiltScale, 0.22);
    EXPECT_EQ(colours().at(8), (Colour{QStringLiteral("violet"), QStringLiteral("#B792FE"),
                                       QStringLiteral("#804EE0"), QStringLiteral("#A97EFE")}));
}

TEST(GrokFaceData, LongOutlinesHaveTheirFormAndExtents) {
    struct Case {
        const char* name;
        int segments;
        double x0, x1, y0, y1;
    };
    const Case cases[] = {
        {"pebble", 128, 0.05, 228.51, 10.55, 217.99}, {"bean", 128, 26.58, 201.94, 0.04, 228.51},
        {"egg", 128, 20.09, 208.45, 0.05, 228.49},    {"squircle", 128, 0.05, 228.49, 0.05, 228.49},
        {"gem", 128, 1.06, 227.48, 0.05, 228.49},     {"cloud", 160, 0.03, 228.51, 22.49, 206.04},
        {"leaf", 128, 25.32, 203.22, 0.05, 228.49},
    };
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.(\\d+))?"));
    for (const Case& c : cases) {
        const auto s = shape(QLatin1String(c.name));
        ASSERT_TRUE(s) << c.name;
        EXPECT_TRUE(s->path.startsWith(u'M')) << c.name;
        EXPECT_TRUE(s->path.endsWith(u'Z')) << c.name;
        EXPECT_EQ(s->path.count(u'C'), c.segments) << c.name;
        EXPECT_EQ(s->path.count(u'L') + s->path.count(u'Q'), 0) << c.name;
        // Every end point lies in the stated box; no coordinate has more than two decimals.
        QList<double> values;
        for (auto it = number.globalMatch(s->path); it.hasNext();) {
            const auto m = it.next();
            EXPECT_LE(m.captured(1).size(), 2) << c.name;
            values.append(m.captured(0).toDouble());
        }
        ASSERT_EQ(values.size(), 2 + 6 * c.segments) << c.name;
        double minX = values[0], maxX = values[0], minY = values[1], maxY = values[1];
        for (int k = 0; k < c.segments; ++k) {
            const double x = values[2 + 6 * k + 4], y = values[2 + 6 * k + 5];
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        EXPECT_NEAR(minX, c.x0, 0.011) << c.name;
        EXPECT_NEAR(maxX, c.x1, 0.011) << c.name;
        EXPECT_NEAR(minY, c.y0, 0.011) << c.name;
        EXPECT_NEAR(maxY, c.y1, 0.011) << c.name;
        // It starts on the right-hand edge near the vertical centre.
        EXPECT_NEAR(values[0], c.x1, 3.0) << c.name;
        EXPECT_NEAR(values[1], 114.27, 20) << c.name;
    }
}
