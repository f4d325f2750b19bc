// The assistant tile in its card, drawn offscreen in each of its states, light and dark.
#include "VetraNative/Voice/Views/VetraTile.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Voice/VoiceController.h"

#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "VetraNative/Panel/Tiles/PartMotionRig.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "VoiceFakes.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>

using namespace vetra;
using test::waitFor;
using test::PartMotionCase;
using test::partMotionCases;
using test::SteppedMotion;
using test::leavingPictures;
using test::swapLookOf;

namespace {

const LocalCal vetraCal(QByteArray("UTC"));
const double vetraNow = vetraCal.make(2025, 2, 3, 9, 40, 0);

struct VetraRig : test::VoiceParts {
    std::unique_ptr<VoiceController> voice;
    std::unique_ptr<VetraTile> tile;
    int glasses = 3;
    test::RecordingTabs tabs{ctx};

    // `talkedBefore`: the voice was used on an earlier run, so the typed box is offered.
    explicit VetraRig(bool talkedBefore = true) {
        store.write({{"voiceOn", false}});
        if (talkedBefore) store.write({{"voiceUsed", true}});
        VoiceController::Deps d = deps(vetraNow);
        d.assistant.calendar = [] { return vetraCal; };
        voice = std::make_unique<VoiceController>(std::move(d));
        VetraTile::Sources s;
        s.glance = [this] {
            AssistantTileRules::GlanceInput in;
            DayEvent e;
            e.title = "Design review";
            e.start = JSDate::iso(vetraNow + 20 * 60000.0);
            e.end = JSDate::iso(vetraNow + 50 * 60000.0);
            in.events = {e};
            in.agentsNeed = 1;
            in.glasses = glasses;
            in.goal = 8;
            return in;
        };
        s.addGlass = [this] {
            ++glasses;
            tile->refresh();
        };
        s.now = [] { return vetraNow; };
        s.cal = [] { return vetraCal; };
        s.talkKey = [] { return std::optional<QString>("Ctrl+Shift+D"); };
        tile = std::make_unique<VetraTile>(*voice, bar, std::move(s));
        bar.setSpaceHint(true);
    }
};

class VetraTileRender : public ::testing::TestWithParam<ThemePref> {
protected:
    void SetUp() override {
        Theme::registerFonts();
        ThemeController::shared().choose(GetParam());
    }
    void TearDown() override { ThemeController::shared().choose(ThemePref::light); }
};

} // namespace

TEST_P(VetraTileRender, EachStateDrawsWhatTheControllerHolds) {
    const QString scheme = GetParam() == ThemePref::dark ? "dark" : "light";
    VetraRig rig;
    TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
    frame.resize(232, 330);
    frame.show();
    auto* body = frame.findChild<VetraBody*>();
    ASSERT_TRUE(body);
    const auto shoot = [&](const char* state) {
        test::turnTheLoop();
        const QImage image = test::shotOf(frame);
        EXPECT_GT(test::colourCount(image), 40) << state;
        test::keepShot(image, "vetra-" + QString(state) + "-" + scheme);
    };

    EXPECT_EQ(body->heading(), "Good morning");
    EXPECT_EQ(body->statusLine(), "Ask me anything");
    ASSERT_EQ(body->rows().size(), 3);
    EXPECT_EQ(body->rows()[0].text, "Design review");
    EXPECT_EQ(body->rows()[0].value, "10:00 am");
    // Someone who has talked to it before is offered the typed box beside the glance.
    ASSERT_TRUE(body->field());
    EXPECT_TRUE(body->field()->isVisibleTo(&frame));
    EXPECT_EQ(body->field()->input()->placeholderText(), "Say it, or type it");
    shoot("idle");

    rig.voice->startHold(true);
    ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
    rig.input->say("what is on today");
    EXPECT_EQ(body->heading(), "Listening");
    EXPECT_EQ(body->faceState(), "waiting");
    shoot("listening");

    rig.transport->answers.append(R"({"content":[{"type":"tool_use","id":"1","name":"say_status","input":{}}],)"
                                  R"("stop_reason":"tool_use"})");
    rig.transport->answers.append(test::VoiceParts::words("A design review at ten, then nothing until lunch. Water is at three."));
    rig.transport->hold = true;
    rig.input->finalText = "what is on today";
    rig.voice->stopHold();
    rig.transport->release();
    ASSERT_TRUE(waitFor([&] { return rig.voice->steps().size() == 1; }));
    EXPECT_EQ(body->heading(), "Thinking");
    ASSERT_TRUE(body->field());
    EXPECT_EQ(body->field()->input()->text(), "what is on today");
    EXPECT_FALSE(body->sendEnabled()) << "no second send while busy";
    shoot("thinking");

    rig.transport->hold = false;
    rig.transport->release();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy(); }));
    EXPECT_EQ(body->heading(), "Ready");
    EXPECT_TRUE(rig.voice->steps()[0].done);
    EXPECT_TRUE(body->sendEnabled());
    EXPECT_TRUE(body->sendOn()) << "the field holds text";
    shoot("answered");

    rig.transport->answers.append("not json");
    rig.voice->setHeard("status");
    rig.voice->send();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && rig.voice->reply().startsWith("Anthropic"); }));
    shoot("error");
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, VetraTileRender, ::testing::Values(ThemePref::light, ThemePref::dark));

TEST(VetraTile, TheBoxTypesSendsAndClearsAndTheGlanceRowsAct) {
    VetraRig rig;
    TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
    frame.resize(232, 330);
    frame.show();
    auto* body = frame.findChild<VetraBody*>();
    body->open(AssistantTileRules::GlanceRow::Target::water);
    EXPECT_EQ(rig.glasses, 4);
    EXPECT_EQ(body->rows().last().value, "4/8");
    body->open(AssistantTileRules::GlanceRow::Target::reminders);
    EXPECT_EQ(rig.tabs.ids(), QStringList{"reminders"});
    body->open(AssistantTileRules::GlanceRow::Target::agents);
    EXPECT_EQ(rig.ctx.screen().screen, PanelScreen::agents);

    rig.transport->answers.append(test::VoiceParts::words("Done and dusted."));
    rig.voice->setHeard("x");
    rig.voice->send();
    ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
    ASSERT_TRUE(body->field());
    QLineEdit* edit = body->field()->input();
    edit->clear();
    EXPECT_TRUE(edit->text().isEmpty());
    edit->setText("  ");
    emit edit->textEdited("  ");
    EXPECT_EQ(rig.voice->heard(), "  ");
    EXPECT_TRUE(body->sendOn());
    emit edit->returnPressed();
    test::turnTheLoop();
    EXPECT_EQ(rig.transport->posts, 1) << "blank text sends nothing";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &escape);
    EXPECT_TRUE(rig.voice->reply().isEmpty());
    EXPECT_TRUE(rig.voice->steps().isEmpty());
    EXPECT_EQ(body->heading(), "Ready");
    EXPECT_TRUE(rig.voice->boxShown()) << "clearing keeps the box";
    EXPECT_FALSE(body->sendOn());
}

// Beside the glance, the typed box is offered once the voice has been used, on this run or an
// earlier one, or when the microphone check finds none; a first start with a microphone
// shows the glance alone, and a hold there brings the box.
TEST(VetraTile, TheTypedBoxWaitsForTheVoiceUnlessThereIsNoMicrophone) {
    struct Case {
        const char* what;
        bool talkedBefore;
        bool microphone;
        bool offered; // before any hold, once the check has answered
        const char* asks; // what the box asks for
    };
    const Case cases[] = {
        {"a first start with a microphone", false, true, false, "Say it, or type it"},
        {"a first start without one", false, false, true, "Type it"},
        {"a later start with a microphone", true, true, true, "Say it, or type it"},
    };
    for (const Case& c : cases) {
        VetraRig rig(c.talkedBefore);
        rig.input->hasMicrophone = c.microphone;
        TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
        frame.resize(232, 330);
        frame.show();
        auto* body = frame.findChild<VetraBody*>();
        ASSERT_TRUE(body) << c.what;
        rig.voice->checkMicrophone();
        ASSERT_TRUE(waitFor([&] { return rig.input->microphoneChecks == 1; })) << c.what;
        test::turnTheLoop();
        const auto boxShown = [&] { return body->field() && body->field()->isVisibleTo(&frame); };
        EXPECT_FALSE(rig.voice->boxShown()) << c.what << ": the glance is shown";
        EXPECT_FALSE(body->rows().isEmpty()) << c.what;
        EXPECT_EQ(boxShown(), c.offered) << c.what;
        if (c.offered) {
            // Without a microphone the box does not ask to be spoken to.
            EXPECT_EQ(body->field()->input()->placeholderText(), c.asks) << c.what;
            continue;
        }

        // The first hold: the box comes with the listening, and stays beside the glance
        // from then on, on this run and the next.
        rig.voice->startHold(true);
        ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); })) << c.what;
        test::turnTheLoop();
        EXPECT_TRUE(boxShown()) << c.what << ": listening shows the box";
        EXPECT_TRUE(rig.voice->typingOffered()) << c.what;
        EXPECT_EQ(rig.store[QStringLiteral("voiceUsed")].value_or(JSONValue()).boolValue(), std::optional<bool>(true))
            << c.what << ": the use is kept";
        rig.input->finalText = "";
        rig.voice->stopHold();
        ASSERT_TRUE(waitFor([&] { return !rig.voice->listening(); })) << c.what;
        const VoiceController nextRun(rig.deps(vetraNow));
        EXPECT_TRUE(nextRun.typingOffered()) << c.what << ": the next run offers the box at once";
    }
}

namespace {
QWidget* vetraPart(QWidget* body, const QString& lead) {
    for (QWidget* w : body->findChildren<QWidget*>())
        if (w->objectName().startsWith(lead)) return w;
    return nullptr;
}

} // namespace

// Behind the card the pink light brightens from 0.8 to 1 and grows by 1.15 while listening,
// along the panel animation, and back after; at once in a still skin.
TEST(VetraTileMotion, TheGlowBrightensAndGrowsWhileListening) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        VetraRig rig;
        VetraGlow glow(*rig.voice);
        glow.resize(232, 330);
        glow.show();
        EXPECT_DOUBLE_EQ(glow.pinkOpacity(), 0.8) << c.what;
        EXPECT_DOUBLE_EQ(glow.pinkScale(), 1) << c.what;
        rig.voice->startHold(true);
        ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
        if (c.moves) {
            EXPECT_NEAR(glow.lit(), 0, 1e-6) << c.what;
            clock.step(0.05);
            EXPECT_GT(glow.pinkOpacity(), 0.81) << c.what;
            EXPECT_LT(glow.pinkOpacity(), 0.99) << c.what;
            EXPECT_GT(glow.pinkScale(), 1.005) << c.what;
            clock.step(3);
        }
        EXPECT_NEAR(glow.pinkOpacity(), 1, 1e-3) << c.what;
        EXPECT_NEAR(glow.pinkScale(), 1.15, 1e-3) << c.what;
        rig.input->finalText = "";
        rig.voice->stopHold();
        ASSERT_TRUE(waitFor([&] { return !rig.voice->listening(); }));
        if (c.moves) {
            clock.step(0.05);
            EXPECT_LT(glow.pinkScale(), 1.149) << c.what << ": on its way back";
            clock.step(3);
        }
        EXPECT_NEAR(glow.pinkOpacity(), 0.8, 1e-3) << c.what;
        EXPECT_NEAR(glow.pinkScale(), 1, 1e-3) << c.what;
    }
}

// When listening begins the glance goes where it stood and the ask box comes in with the
// insertion, the Clear button with it, while the heading cross-fades to "Listening"; a step
// comes in the same way, its dot turns into a check once done, and the reply swaps in. Nothing
// moves in a still skin.
TEST(VetraTileMotion, TheBoxTheStepsAndTheReplyComeIn) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        VetraRig rig;
        TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
        frame.resize(232, 330);
        frame.show();
        auto* body = frame.findChild<VetraBody*>();
        ASSERT_TRUE(body);
        EXPECT_EQ(vetraPart(body, "vetra-in:glance")->graphicsEffect(), nullptr) << c.what << ": the first build is still";

        rig.voice->startHold(true);
        ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
        QWidget* box = vetraPart(body, "vetra-in:box");
        QWidget* clear = vetraPart(body, "vetra-in:clear");
        QWidget* heading = vetraPart(body, "vetra-fade:heading:l");
        ASSERT_TRUE(box && clear && heading) << c.what;
        EXPECT_FALSE(vetraPart(body, "vetra-in:glance")) << c.what;
        if (!c.moves) {
            EXPECT_EQ(box->graphicsEffect(), nullptr) << c.what;
            EXPECT_EQ(heading->graphicsEffect(), nullptr) << c.what;
            EXPECT_EQ(int(leavingPictures(body).size()), 0) << c.what;
        } else {
            EXPECT_EQ(swapLookOf(box), (SwapLook{0, c.awayScale, 0})) << c.what;
            EXPECT_EQ(swapLookOf(heading), (SwapLook{0, 1, 0})) << c.what << ": a cross-fade does not grow";
            EXPECT_EQ(swapLookOf(clear).opacity, 0) << c.what;
            EXPECT_GE(int(leavingPictures(body).size()), 2) << c.what << ": the glance and the old heading fade where they stood";
            clock.step(0.05);
            EXPECT_GT(swapLookOf(box).opacity, 0.02) << c.what;
            EXPECT_LT(swapLookOf(box).opacity, 0.98) << c.what;
            clock.step(3);
            EXPECT_EQ(vetraPart(body, "vetra-in:box")->graphicsEffect(), nullptr) << c.what;
            EXPECT_EQ(int(leavingPictures(body).size()), 0) << c.what;
        }

        rig.transport->answers.append(R"({"content":[{"type":"tool_use","id":"1","name":"say_status","input":{}}],)"
                                      R"("stop_reason":"tool_use"})");
        rig.transport->answers.append(test::VoiceParts::words("All quiet."));
        rig.transport->hold = true;
        rig.input->finalText = "status";
        rig.voice->stopHold();
        rig.transport->release();
        ASSERT_TRUE(waitFor([&] { return rig.voice->steps().size() == 1; }));
        QWidget* step = vetraPart(body, "vetra-in:step:");
        ASSERT_TRUE(step) << c.what;
        EXPECT_EQ(swapLookOf(step).opacity, c.moves ? 0 : 1) << c.what;
        if (c.moves) {
            EXPECT_EQ(swapLookOf(step).scale, c.awayScale) << c.what;
        }
        rig.transport->hold = false;
        rig.transport->release();
        ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
        QWidget* reply = vetraPart(body, "vetra-swap:reply");
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(swapLookOf(reply).opacity, c.moves ? 0 : 1) << c.what;
        EXPECT_EQ(swapLookOf(reply).scale, 1) << c.what << ": a swap does not grow";
        // The finished step's dot is replaced by the check along the panel animation.
        ASSERT_EQ(body->stepsDoneShown().size(), 1) << c.what;
        if (c.moves) {
            EXPECT_LT(body->stepsDoneShown()[0], 0.05) << c.what;
            clock.step(0.05);
            EXPECT_GT(body->stepsDoneShown()[0], 0.05) << c.what;
            EXPECT_LT(body->stepsDoneShown()[0], 0.98) << c.what;
        }
        clock.step(3);
        EXPECT_EQ(vetraPart(body, "vetra-swap:reply")->graphicsEffect(), nullptr) << c.what;
        EXPECT_NEAR(body->stepsDoneShown()[0], 1, 1e-3) << c.what;
    }
}

// The tile in its card half way into listening (the box coming in, the glow brightening) and
// half way into the reply, light and dark: the pictures go to VETRA_SHOTS when it is set; half
// way differs from at rest.
TEST(VetraTileMotion, HalfWayShots) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        SteppedMotion clock;
        ThemeController::shared().choose(pref);
        const QString scheme = pref == ThemePref::dark ? "dark" : "light";
        VetraRig rig;
        TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
        frame.resize(232, 330);
        frame.show();
        test::turnTheLoop();
        rig.voice->startHold(true);
        ASSERT_TRUE(waitFor([&] { return rig.voice->listening(); }));
        test::turnTheLoop(); // the new build shows once the loop turns
        clock.step(0.07);
        const QImage half = test::shotOf(frame);
        test::keepShot(half, "vetra-listening-halfway-" + scheme);
        clock.step(3);
        const QImage rest = test::shotOf(frame);
        test::keepShot(rest, "vetra-listening-rest-" + scheme);
        EXPECT_NE(half, rest);

        rig.transport->answers.append(test::VoiceParts::words("A design review at ten."));
        rig.input->finalText = "what is on today";
        rig.voice->stopHold();
        ASSERT_TRUE(waitFor([&] { return !rig.voice->busy() && !rig.voice->reply().isEmpty(); }));
        test::turnTheLoop();
        clock.step(0.06);
        const QImage reply = test::shotOf(frame);
        test::keepShot(reply, "vetra-reply-halfway-" + scheme);
        clock.step(3);
        EXPECT_NE(reply, test::shotOf(frame));
    }
    ThemeController::shared().choose(ThemePref::light);
}

// A glass logged from the glance: the water bar moves from 3/8 to 4/8 with the panel's spring
// and the count rolls from "3/8" to "4/8"; at once in a still skin.
TEST(VetraTileMotion, TheWaterBarMovesAndItsCountRolls) {
    for (const PartMotionCase& c : partMotionCases) {
        SteppedMotion clock;
        c.apply();
        VetraRig rig;
        TileFrame frame(*rig.tile, rig.ctx, 330, nullptr);
        frame.resize(232, 330);
        frame.show();
        auto* body = frame.findChild<VetraBody*>();
        ASSERT_TRUE(body);
        ASSERT_EQ(body->glanceShown().size(), 3);
        EXPECT_DOUBLE_EQ(body->glanceShown().last().first, 3.0 / 8) << c.what;
        body->open(AssistantTileRules::GlanceRow::Target::water);
        ASSERT_EQ(body->rows().last().value, "4/8");
        const auto water = [&] { return body->glanceShown().last(); };
        if (!c.moves) {
            EXPECT_DOUBLE_EQ(water().first, 0.5) << c.what;
            EXPECT_EQ(water().second, 1) << c.what;
            continue;
        }
        EXPECT_DOUBLE_EQ(water().first, 3.0 / 8) << c.what << ": the bar starts where it stood";
        EXPECT_LT(water().second, 0.05) << c.what;
        clock.step(0.05);
        EXPECT_GT(water().first, 3.0 / 8 + 0.005) << c.what;
        EXPECT_GT(water().second, 0.05) << c.what;
        EXPECT_LT(water().second, 0.98) << c.what;
        clock.step(3);
        EXPECT_NEAR(water().first, 0.5, 1e-3) << c.what;
        EXPECT_NEAR(water().second, 1, 1e-3) << c.what;
        // The agents row, unchanged, does not move.
        EXPECT_EQ(body->glanceShown()[1].second, 1) << c.what;
    }
}
