#include "VetraCore/Panel/FlowRows.h"

#include <gmock/gmock.h>

using namespace vetra;

namespace {

TEST(FlowRows, PlacementTable) {
    struct Case {
        QList<QSizeF> sizes;
        double width;
        bool centred;
        QList<QPointF> expected;
    };
    const QSizeF chip(100, 20), tall(100, 30);
    const Case cases[] = {
        {{chip, tall, chip}, 250, false, {{0, 0}, {108, 0}, {0, 38}}},
        {{chip, chip, chip}, 250, true, {{21, 0}, {129, 0}, {75, 28}}},
        {{QSizeF(400, 20)}, 250, false, {{0, 0}}},
        {{QSizeF(400, 20)}, 250, true, {{0, 0}}}, // no negative inset
        {{}, 250, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlowRows::place(c.sizes, c.width, 8, c.centred), c.expected);
}

TEST(FlowRows, MeasureClaimsTheWholeWidth) {
    EXPECT_EQ(FlowRows::measure({QSizeF(100, 20), QSizeF(100, 30), QSizeF(100, 20)}, 250, 8), QSizeF(250, 58));
    EXPECT_EQ(FlowRows::measure({}, 600, 8), QSizeF(600, 0));
}

} // namespace
