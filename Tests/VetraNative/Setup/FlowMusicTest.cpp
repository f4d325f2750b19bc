#include "VetraNative/Setup/FlowScreens.h"

#include "VetraNative/Notch/MusicViz.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/SetupKit.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QLabel>

using namespace vetra;
using State = AudioPermissionState;

TEST(FlowMusic, EachPermissionStateHasItsPillAndSentence) {
    const QString refused = "No sound server let Pindle read what plays. Start PipeWire or PulseAudio, then come back.";
    struct Case {
        State state;
        FlowMusic::Look look;
    };
    const QList<Case> cases = {
        {State::granted, {"Allowed", SetupKit::Tone::green, "The bars follow your music, tinted by the cover."}},
        {State::denied, {"Switched off", SetupKit::Tone::pink, refused}},
        {State::notAsked, {"Not asked yet", SetupKit::Tone::quiet, "Linux asks nothing: the bars read what the sound server plays. Without it they breathe instead."}},
        // The check could not be made: the quiet pill, but the refusal's way out.
        {State::unknown, {"Not checked yet", SetupKit::Tone::quiet, refused}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlowMusic::look(c.state), c.look) << c.look.label.toStdString();
        AudioAccess audio;
        audio.setState(c.state);
        FlowMusic view(audio);
        EXPECT_EQ(view.findChild<QLabel*>("sentence")->text(), c.look.sentence);
        EXPECT_EQ(view.findChild<TagPill*>()->text(), c.look.label);
        EXPECT_EQ(view.findChild<TagPill*>()->tone(), c.look.tone);
    }
}

TEST(FlowMusic, ReadsThePermissionWhenShownAndWritesOnlyAChange) {
    State answer = State::granted;
    const auto keep = AudioAccess::permissionSeam;
    AudioAccess::permissionSeam = [&] { return answer; };
    AudioAccess audio;
    int changes = 0;
    QObject::connect(&audio, &AudioAccess::stateChanged, [&] { ++changes; });
    FlowMusic view(audio);
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Not checked yet");
    view.show();
    EXPECT_EQ(audio.state(), State::granted);
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Allowed");
    view.hide();
    view.show(); // same answer: nothing written
    EXPECT_EQ(changes, 1);
    answer = State::denied;
    view.hide();
    view.show();
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Switched off");
    EXPECT_EQ(changes, 2);
    AudioAccess::permissionSeam = keep;
}

TEST(FlowMusic, BarsAreWhiteInBlackAndWhiteAndTheVisorOtherwise) {
    auto& theme = ThemeController::shared();
    const ThemeStyle keepStyle = theme.style();
    const Skin keepSkin = Theme::skin();
    struct Case {
        Skin skin;
        ThemeStyle style;
        QColor bars;
    };
    const QList<Case> cases = {{Skin::og, ThemeStyle::colourful, MusicViz::visor()},
                               {Skin::og, ThemeStyle::mono, Qt::white},
                               {Skin::eink, ThemeStyle::colourful, Qt::white}};
    for (const Case& c : cases) {
        Theme::setSkin(c.skin);
        theme.chooseStyle(c.style);
        AudioAccess audio;
        FlowMusic view(audio);
        auto* badge = view.findChild<QWidget*>("bars");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->size(), QSize(72, 40));
        QImage image(badge->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        badge->render(&image);
        // The middle bar is full height (24) and centred; between bars the capsule is black.
        EXPECT_EQ(image.pixelColor(36, 20).rgb(), c.bars.rgb()) << rawValue(c.skin).toStdString();
        EXPECT_EQ(image.pixelColor(36, 5).rgb(), QColor(Qt::black).rgb());
    }
    theme.chooseStyle(keepStyle);
    Theme::setSkin(keepSkin);
}
