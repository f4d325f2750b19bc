#include "VetraCore/Bots/SvgPath.h"

#include <gtest/gtest.h>

using namespace vetra;
using Op = SvgPath::Op;
using K = SvgPath::Op::Kind;

TEST(SvgPath, Tokens) {
    EXPECT_EQ(SvgPath::tokens(QStringLiteral("M10-20L5.5.5")),
              (QStringList{"M", "10", "-20", "L", "5.5", ".5"}));
    EXPECT_EQ(SvgPath::tokens(QStringLiteral("10-5 +5,-.5")), (QStringList{"10", "-5", "5", "-.5"}));
    EXPECT_EQ(SvgPath::tokens(QStringLiteral("M 1e2 3")), (QStringList{"M", "1", "e", "2", "3"}));
}

TEST(SvgPath, Drawing) {
    struct Case {
        const char* text;
        QList<Op> ops;
    };
    const Case cases[] = {
        {"M 10 20 30 40", {{K::move, {{10, 20}}}, {K::line, {{30, 40}}}}},
        {"M10-20L5.5.5", {{K::move, {{10, -20}}}, {K::line, {{5.5, 0.5}}}}},
        {"M 10 10 L", {{K::move, {{10, 10}}}, {K::line, {{0, 0}}}}},
        // The L is taken as the second number of the move.
        {"M 10 L 20 30", {{K::move, {{10, 0}}}, {K::line, {{20, 30}}}}},
        {"M 0 0 l 5 5 L 1 1", {{K::move, {{0, 0}}}, {K::line, {{1, 1}}}}},
        {"M 0 0 L 1 1 Z 5 5 L 2 2",
         {{K::move, {{0, 0}}}, {K::line, {{1, 1}}}, {K::close, {}}, {K::line, {{2, 2}}}}},
        {"M 1e2 3", {{K::move, {{1, 0}}}, {K::line, {{2, 3}}}}},
        {"M0 0C1 2 3 4 5 6Q7 8 9 10z",
         {{K::move, {{0, 0}}},
          {K::cubic, {{1, 2}, {3, 4}, {5, 6}}},
          {K::quad, {{7, 8}, {9, 10}}},
          {K::close, {}}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SvgPath::parse(QLatin1String(c.text)), c.ops) << c.text;
}
