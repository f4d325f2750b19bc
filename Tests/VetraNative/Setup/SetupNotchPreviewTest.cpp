// The notch page's changes play their previews on the pill, and its "Preview" chip plays the
// bubble on demand.
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Panel/Kit/Input.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNotchPage.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vetra;
using PillPreview::Setting;

namespace {

// The previews the pill was asked for while the fixture lives; the stored notch settings are
// put back afterwards.
class NotchPagePreviews : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = NotchPageState::read();
        setup.shell = &shell_;
        QObject::connect(&shell_, &ShellRequests::previewWanted, &notch_, [this](Setting s) { previews << s; });
    }
    void TearDown() override {
        settings_.apply(NotchPageState::read());
    }

    QList<Setting> previews;
    // A setup model over no run that asks `shell_`.
    SetupModel setup;

private:
    ShellRequests shell_;
    NotchPageState settings_;
    // Stands for the notch that answers the previews; the answers go with the fixture.
    QObject notch_;
};

using Edit = std::function<void(NotchPageState&)>;

PillPlacement::Side otherSide(PillPlacement::Side side) {
    return side == PillPlacement::Side::left ? PillPlacement::Side::right : PillPlacement::Side::left;
}

} // namespace

TEST_F(NotchPagePreviews, EachChangePreviewsItsSettingAndTheHidingSwitchesOnlyWhenSwitchedOn) {
    struct Case {
        const char* name;
        Edit from; // the settings before the change
        Edit change;
        QList<Setting> previews;
    };
    const Case cases[] = {
        {"clock off", [](NotchPageState& s) { s.clock = true; }, [](NotchPageState& s) { s.clock = false; }, {Setting::clock}},
        {"dances off", [](NotchPageState& s) { s.dances = true; }, [](NotchPageState& s) { s.dances = false; },
         {Setting::dances}},
        {"a music source", {}, [](NotchPageState& s) { s.show.browsers = !s.show.browsers; }, {Setting::musicSources}},
        {"what the pill shows in a call", [](NotchPageState& s) { s.calls.pill = CallPill::time; },
         [](NotchPageState& s) { s.calls.pill = CallPill::icon; }, {Setting::callPill}},
        {"calls in browsers, same pill", {}, [](NotchPageState& s) { s.calls.browsers = !s.calls.browsers; }, {}},
        {"headphones peek on", [](NotchPageState& s) { s.peeks = false; }, [](NotchPageState& s) { s.peeks = true; },
         {Setting::headphones}},
        {"headphones peek off", [](NotchPageState& s) { s.peeks = true; }, [](NotchPageState& s) { s.peeks = false; }, {}},
        {"style", [](NotchPageState& s) { s.style = NotchStyle::alwaysOn; }, [](NotchPageState& s) { s.style = NotchStyle::minimal; },
         {Setting::style}},
        {"hide over full screen on", [](NotchPageState& s) { s.overFullscreen = false; },
         [](NotchPageState& s) { s.overFullscreen = true; }, {Setting::hideFullscreen}},
        {"hide over full screen off", [](NotchPageState& s) { s.overFullscreen = true; },
         [](NotchPageState& s) { s.overFullscreen = false; }, {}},
        {"hide while sharing on", [](NotchPageState& s) { s.whileSharing = false; },
         [](NotchPageState& s) { s.whileSharing = true; }, {Setting::hideSharing}},
        {"hide while sharing off", [](NotchPageState& s) { s.whileSharing = true; },
         [](NotchPageState& s) { s.whileSharing = false; }, {}},
        {"motion", [](NotchPageState& s) { s.motion = MotionSettings{}; },
         [](NotchPageState& s) { s.motion.bounce = MotionSettings::Bounce::playful; }, {Setting::motion}},
        {"width", [](NotchPageState& s) { s.width = PillWidth::standard; }, [](NotchPageState& s) { s.width = PillWidth::wide; },
         {Setting::width}},
        {"the agents' wing", {}, [](NotchPageState& s) { s.placement.faces = otherSide(s.placement.faces); }, {Setting::placement}},
        {"the bars' wing", {}, [](NotchPageState& s) { s.placement.bars = otherSide(s.placement.bars); }, {Setting::placement}},
        {"where the bars sit", {}, [](NotchPageState& s) { s.placement.barsOuter = !s.placement.barsOuter; }, {Setting::barsSit}},
        {"desktops", [](NotchPageState& s) { s.desktops = DesktopChoice{}; },
         [](NotchPageState& s) { s.desktops.mode = DesktopChoice::Mode::only; }, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const NotchPageState stored = NotchPageState::read();
        NotchPageState before = stored;
        if (k.from) k.from(before);
        before.apply(stored);
        NotchPageState after = before;
        k.change(after);
        ASSERT_NE(after, before);
        previews.clear();
        after.apply(before, &setup);
        // As vectors: two empty QLists compare through memcmp of null data, which the
        // sanitizer rightly rejects.
        EXPECT_EQ(std::vector<Setting>(previews.cbegin(), previews.cend()),
                  std::vector<Setting>(k.previews.cbegin(), k.previews.cend()));
        EXPECT_EQ(NotchPageState::read(), after) << "the setting is written in any case";
    }
}

TEST_F(NotchPagePreviews, ThePreviewChipPlaysTheBubbleAndChangesNoSetting) {
    Theme::registerFonts();
    const AppSettings settings(VetraStore::shared());
    settings.setPillWidth(PillWidth::compact);
    NotchPage page(setup);
    auto* chip = page.findChild<SetupChip*>(QStringLiteral("widthPreview"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "Preview");
    EXPECT_FALSE(chip->on());
    EXPECT_EQ(chip->accessibleName(), "Preview the pill");
    chip->resize(chip->sizeHint());

    input::click(chip);
    input::key(chip, Qt::Key_Space);
    EXPECT_EQ(previews, (QList<Setting>{Setting::bubble, Setting::bubble}));
    EXPECT_EQ(NotchPageState::read(), page.state());
    EXPECT_EQ(page.state().width, PillWidth::compact);

    // A press that slides off the chip before the release plays nothing.
    previews.clear();
    input::press(chip);
    input::release(chip, QPoint(chip->width() + 20, chip->height() / 2));
    EXPECT_TRUE(previews.isEmpty());

    // The width beside it previews the width.
    auto* width = page.findChild<SetupSeg*>(QStringLiteral("width"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->parentWidget(), chip->parentWidget()) << "chip and choice sit in one row";
    page.change([](NotchPageState& s) { s.width = PillWidth::wide; });
    EXPECT_EQ(previews, QList<Setting>{Setting::width});
}
