// The eye finder on small drawn fixtures (the generated sheets are checked by the atlas tests).
#include "VetraCore/Notch/EyeFinder.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

using EyeFinder::Box;

// A 40 × 40 cell with a dark body and optional blue rectangles.
struct Cell {
    int w = 40, h = 40;
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(40 * 40 * 4, 0);
    void fill(int x0, int y0, int x1, int y1, std::array<std::uint8_t, 4> c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int k = 0; k < 4; ++k) px[std::size_t((y * w + x) * 4 + k)] = c[std::size_t(k)];
    }
    static constexpr std::array<std::uint8_t, 4> body{60, 50, 80, 255};
    static constexpr std::array<std::uint8_t, 4> blue{90, 170, 255, 255};
};

TEST(EyeFinderTest, FindsTwoEyesInsideTheBody) {
    Cell c;
    c.fill(8, 8, 31, 28, Cell::body);
    c.fill(12, 14, 14, 18, Cell::blue);
    c.fill(25, 14, 27, 17, Cell::blue);
    const auto e = EyeFinder::eyes(c.px, c.w, c.h);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->left, (Box{12, 14, 14, 18}));
    EXPECT_EQ(e->right, (Box{25, 14, 27, 17}));
}

TEST(EyeFinderTest, RefusesWhatIsNotAFace) {
    Cell empty;
    EXPECT_FALSE(EyeFinder::eyes(empty.px, 40, 40));
    Cell line;
    line.fill(6, 20, 33, 20, Cell::body); // one pixel thick: too short a body
    EXPECT_FALSE(EyeFinder::eyes(line.px, 40, 40));
    Cell one;
    one.fill(8, 8, 31, 28, Cell::body);
    one.fill(12, 14, 14, 18, Cell::blue);
    EXPECT_FALSE(EyeFinder::eyes(one.px, 40, 40));
    Cell tiny;
    tiny.fill(8, 8, 31, 28, Cell::body);
    tiny.fill(12, 14, 12, 18, Cell::blue); // one pixel wide
    tiny.fill(25, 14, 27, 17, Cell::blue);
    EXPECT_FALSE(EyeFinder::eyes(tiny.px, 40, 40));
}

TEST(EyeFinderTest, HeightToleranceFollowsTheLeftEye) {
    struct Row {
        int left, right;
        bool found;
    };
    const Row rows[] = {{8, 4, true}, {8, 12, true}, {8, 3, false}, {8, 13, false}, {3, 5, true}, {2, 5, false}};
    for (const Row& r : rows) {
        Cell c;
        c.fill(6, 7, 33, 29, Cell::body);
        c.fill(10, 10, 12, 10 + r.left - 1, Cell::blue);
        c.fill(26, 10, 28, 10 + r.right - 1, Cell::blue);
        EXPECT_EQ(EyeFinder::eyes(c.px, 40, 40).has_value(), r.found) << r.left << " / " << r.right;
    }
}

TEST(EyeFinderTest, BodyTestLimits) {
    // Bodies of one colour with eyes; the colour decides whether a body is found.
    struct Row {
        std::array<std::uint8_t, 4> colour;
        bool body;
    };
    const Row rows[] = {{{126, 126, 127, 255}, true},  {{126, 127, 127, 255}, false},
                        {{40, 60, 89, 255}, true},     {{40, 60, 90, 255}, false},
                        {{60, 50, 80, 201}, true},     {{60, 50, 80, 200}, false}};
    for (const Row& r : rows) {
        Cell c;
        c.fill(8, 8, 31, 28, r.colour);
        c.fill(12, 14, 14, 18, Cell::blue);
        c.fill(25, 14, 27, 18, Cell::blue);
        EXPECT_EQ(EyeFinder::eyes(c.px, 40, 40).has_value(), r.body)
            << int(r.colour[0]) << "," << int(r.colour[1]) << "," << int(r.colour[2]) << "," << int(r.colour[3]);
    }
}

TEST(EyeFinderTest, PatchBlendsAboveAndBelow) {
    std::vector<std::uint8_t> px(10 * 12 * 4, 0);
    auto put = [&](int x, int y, std::uint8_t v) {
        for (int k = 0; k < 3; ++k) px[std::size_t((y * 10 + x) * 4 + k)] = v;
        px[std::size_t((y * 10 + x) * 4 + 3)] = 255;
    };
    for (int x = 0; x < 10; ++x) {
        put(x, 4, 0);
        put(x, 9, 100);
        for (int y = 5; y <= 8; ++y) put(x, y, 33);
    }
    const auto out = EyeFinder::patch(px, 10, 12, Box{2, 5, 4, 8});
    for (int y = 5; y <= 8; ++y) {
        EXPECT_EQ(out[std::size_t((y * 10 + 3) * 4)], (y - 4) * 20) << y;
        EXPECT_EQ(out[std::size_t((y * 10 + 3) * 4 + 3)], 255);
    }
    EXPECT_EQ(out[std::size_t((6 * 10 + 5) * 4)], 33); // outside the box: unchanged

    // A box at the top edge blends from its own first row.
    std::vector<std::uint8_t> top(4 * 4 * 4, 0);
    for (int x = 0; x < 4; ++x) top[std::size_t(x * 4)] = 80, top[std::size_t((2 * 4 + x) * 4)] = 40;
    const auto t = EyeFinder::patch(top, 4, 4, Box{0, 0, 3, 1});
    EXPECT_EQ(t[0], 80);
    EXPECT_EQ(t[std::size_t(4 * 4)], 60);

    EXPECT_EQ((Box{1, 1, 38, 39}.inset(2, 40, 40)), (Box{0, 0, 39, 39}));
    EXPECT_EQ((Box{1, 2, 3, 4}.united(Box{0, 5, 2, 6})), (Box{0, 2, 3, 6}));
}

} // namespace
} // namespace vetra
