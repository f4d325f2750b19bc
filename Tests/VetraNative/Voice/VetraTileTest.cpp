// The assistant tile in its card, drawn offscreen in each of its states, light and dark.
#include "VetraNative/Panel/Tiles/Voice/VetraTile.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Voice/VoiceController.h"

#include "Support/EventLoop.h"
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

namespace {

const LocalCal vetraCal(QByteArray("UTC"));
const double vetraNow = vetraCal.make(2025, 2, 3, 9, 40, 0);

struct VetraRig : test::VoiceParts {
    std::unique_ptr<VoiceController> voice;
    std::unique_ptr<VetraTile> tile;
    int glasses = 3;
    QStringList tabs;

    VetraRig() {
        store.write({{"voiceOn", false}});
        ctx.onSelectTab = [this](const QString& id, bool, bool, bool) { tabs.append(id); };
        VoiceController::Deps d = deps(vetraNow);
        d.assistant.calendar = [] { return vetraCal; };
        voice = std::make_unique<VoiceController>(std::move(d));
        voice->install(AssistantHosts{}, nullptr, nullptr);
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
    EXPECT_FALSE(body->field()) << "no ask box before the assistant is used";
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
    EXPECT_EQ(rig.tabs, QStringList{"reminders"});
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
