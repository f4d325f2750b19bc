#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/WingIcons.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

// A pill 200 wide and 32 deep over a peek 100 deep; music on the left, the shelf badge on
// the right, two agent faces touching at x = 150.
struct HoverCase {
    const char* name;
    double x, y;
    bool musicPeek = false, shelfPeek = false;
    std::optional<WingIcon> iconPeek;
    bool noZones = false;
    std::optional<IslandHover> want;
};

class IslandHoverTest : public ::testing::TestWithParam<HoverCase> {};

TEST_P(IslandHoverTest, NamesWhatThePointIsOver) {
    const HoverCase c = GetParam();
    const Shape rest{100, 300, 100}, pill{0, 0, 32};
    const QList<WingIconSpan> icons{{WingIcon::agent("a"), {130, 150}}, {WingIcon::agent("b"), {150, 170}}};
    const auto music = c.noZones ? std::nullopt : std::optional<Span>(Span{100, 125});
    const auto shelf = c.noZones ? std::nullopt : std::optional<Span>(Span{270, 300});
    EXPECT_EQ(IslandHover::at(c.x, c.y, rest, pill, music, c.musicPeek, shelf, c.shelfPeek,
                              c.noZones ? QList<WingIconSpan>{} : icons, c.iconPeek),
              c.want);
}

const auto panel = IslandHover::of(IslandHover::Kind::panel);
const auto musicHit = IslandHover::of(IslandHover::Kind::music);
const auto shelfHit = IslandHover::of(IslandHover::Kind::shelf);

INSTANTIATE_TEST_SUITE_P(
    Cases, IslandHoverTest,
    ::testing::Values(
        HoverCase{"right edge is outside", 300, 10, false, false, {}, false, std::nullopt},
        HoverCase{"bottom edge is outside", 200, 100, false, false, {}, false, std::nullopt},
        HoverCase{"left top corner is inside", 100, 0, false, false, {}, true, panel},
        HoverCase{"shelf peek owns everything below the pill", 110, 50, true, true, WingIcon::live(), false,
                  shelfHit},
        HoverCase{"icon peek below the pill", 110, 50, true, false, WingIcon::music(), false,
                  IslandHover::over(WingIcon::music())},
        HoverCase{"music peek spans the island below the pill", 290, 60, true, false, {}, false, musicHit},
        HoverCase{"music zone in the pill row", 125, 10, false, false, {}, false, musicHit},
        HoverCase{"music peek without a zone is the panel", 200, 60, true, false, {}, true, panel},
        HoverCase{"shelf badge in the pill row", 270, 32, false, false, {}, false, shelfHit},
        HoverCase{"shelf badge not below the pill row", 280, 33, false, false, {}, false, panel},
        HoverCase{"touching icons: the earlier wins", 150, 10, false, false, {}, false,
                  IslandHover::over(WingIcon::agent("a"))},
        HoverCase{"second icon", 160, 10, false, false, {}, false, IslandHover::over(WingIcon::agent("b"))},
        HoverCase{"open icon peek keeps the pill", 200, 10, false, false, WingIcon::live(), false,
                  IslandHover::over(WingIcon::live())},
        HoverCase{"nothing anywhere is the panel", 299, 99, false, false, {}, true, panel}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace
} // namespace vetra
