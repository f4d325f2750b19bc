#include "VetraNative/Setup/FlowScreens.h"

#include "VetraNative/Mascot/MusicViz.h"
#include "Support/EventLoop.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QLabel>

#include <atomic>

using namespace vetra;
using State = AudioPermissionState;
using Grant = Setup::PermissionGrant;

namespace {

// A desktop whose system-audio check gives `grant`; every other kind is unavailable.
class AudioProbe : public PermissionProbe {
public:
    explicit AudioProbe(Grant start) : grant(start) {}
    Grant read(Setup::PermissionKind kind) override {
        return kind == Setup::PermissionKind::audio ? grant.load() : Grant::unavailable;
    }
    std::atomic<Grant> grant;
};

} // namespace

TEST(FlowMusic, EachPermissionStateHasItsPillAndSentence) {
    const QString refused = "No sound server let Pindle read what plays. Start PipeWire or PulseAudio, then come back.";
    struct Case {
        State state;
        FlowMusic::Look look;
    };
    const QList<Case> cases = {
        {State::granted, {"Allowed", SetupKit::Tone::green, "The bars follow your music, tinted by the cover."}},
        {State::denied, {"Not available", SetupKit::Tone::pink, refused}},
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

TEST(FlowMusic, ShowsTheSoundServerCheckOfThePermissionsModel) {
    struct Case {
        Grant check;
        State state;
        const char* pill;
    };
    const QList<Case> cases = {
        {Grant::granted, State::granted, "Allowed"},
        // No sound server, or one that will not open its monitor: nobody refused anything.
        {Grant::unavailable, State::unavailable, "Not available"},
        {Grant::denied, State::denied, "Not available"},
        {Grant::notAsked, State::notAsked, "Not asked yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pill);
        Permissions permissions(std::make_unique<AudioProbe>(c.check));
        AudioAccess audio(&permissions);
        FlowMusic view(audio);
        // Nothing is checked until the step is shown.
        EXPECT_EQ(view.findChild<TagPill*>()->text(), "Not checked yet");
        view.show();
        EXPECT_TRUE(test::waitFor([&] { return audio.state() != State::unknown; }, 5000));
        EXPECT_EQ(audio.state(), c.state);
        EXPECT_EQ(view.findChild<TagPill*>()->text(), c.pill);
        EXPECT_EQ(audioPermissionOf(permissions.states()), c.state);
    }
    EXPECT_EQ(audioPermissionOf({}), State::unknown);
}

TEST(FlowMusic, ReadsThePermissionWhenShownAndWritesOnlyAChange) {
    auto owned = std::make_unique<AudioProbe>(Grant::granted);
    AudioProbe* probe = owned.get();
    Permissions permissions(std::move(owned));
    AudioAccess audio(&permissions);
    int changes = 0;
    QObject::connect(&audio, &AudioAccess::stateChanged, [&] { ++changes; });
    FlowMusic view(audio);
    // Shows the step, then waits for a read queued behind the one showing it started.
    const auto showAndSettle = [&] {
        view.hide();
        view.show();
        bool settled = false;
        permissions.refresh([&] { settled = true; });
        ASSERT_TRUE(test::waitFor([&] { return settled; }, 5000));
    };
    showAndSettle();
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Allowed");
    EXPECT_EQ(changes, 1);
    showAndSettle(); // same answer: nothing written
    EXPECT_EQ(changes, 1);
    probe->grant = Grant::unavailable; // the sound server went away
    showAndSettle();
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Not available");
    EXPECT_EQ(changes, 2);
}

TEST(FlowMusic, WithoutAPermissionsModelTheStepStaysUnchecked) {
    AudioAccess audio;
    FlowMusic view(audio);
    view.show();
    EXPECT_EQ(audio.readPermission(), State::unknown);
    EXPECT_EQ(view.findChild<TagPill*>()->text(), "Not checked yet");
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
