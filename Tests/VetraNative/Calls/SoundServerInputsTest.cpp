// The call watcher's audio inputs over the sound server's facts: each kind of listener hears
// only the changes that are its own.
#include "VetraNative/Calls/CallSystem.h"

#include "FakeSoundServer.h"

#include <gtest/gtest.h>

using namespace vetra;
using Facts = SoundServer::Facts;

namespace {

Facts base() {
    Facts f;
    f.defaultSource = QStringLiteral("mic");
    f.sources.insert(1, {QStringLiteral("mic"), false, false});
    f.sources.insert(2, {QStringLiteral("test.monitor"), false, true});
    return f;
}

struct Case {
    const char* name;
    std::function<void(Facts&)> change;
    int defaults, captures, micChanges;
};

} // namespace

TEST(SoundServerInputs, EachListenerHearsOnlyItsOwnChanges) {
    const Case cases[] = {
        {"same facts again", [](Facts&) {}, 0, 0, 0},
        {"new default input", [](Facts& f) { f.defaultSource = QStringLiteral("test.monitor"); }, 1, 0, 0},
        {"the device starts capturing", [](Facts& f) { f.sources[1].running = true; }, 0, 0, 1},
        {"another device starts capturing", [](Facts& f) { f.sources[2].running = true; }, 0, 0, 0},
        {"the device goes", [](Facts& f) { f.sources.remove(1); }, 0, 0, 1},
        {"a capture stream comes",
         [](Facts& f) {
             f.sourceOutputs.insert(7, {42, QStringLiteral("zoom"), QStringLiteral("Zoom"), {}, false});
         },
         0, 1, 0},
        {"the server is lost", [](Facts& f) { f = {}; }, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_shared<test::FakeSoundServer>();
        server->current = base();
        auto inputs = AudioInputs::pulse(server);
        int defaults = 0, captures = 0, micChanges = 0;
        Subscription a = inputs->onDefaultInputChanged([&] { ++defaults; });
        Subscription b = inputs->onCapturesChanged([&] { ++captures; });
        Subscription d = inputs->onDeviceChanged(QStringLiteral("mic"), [&] { ++micChanges; });
        inputs->start();
        EXPECT_EQ(server->starts, 1);
        ASSERT_EQ(inputs->defaultInput(), QLatin1String("mic")); // read when it starts
        defaults = 0;
        micChanges = 0;

        Facts next = base();
        c.change(next);
        server->set(next);
        EXPECT_EQ(defaults, c.defaults);
        EXPECT_EQ(captures, c.captures);
        EXPECT_EQ(micChanges, c.micChanges);
        EXPECT_EQ(inputs->defaultInput(), next.defaultSource);
    }
}

TEST(SoundServerInputs, ACaptureStreamReadsAsTheServerTellsIt) {
    auto server = std::make_shared<test::FakeSoundServer>();
    auto inputs = AudioInputs::pulse(server);
    inputs->start();
    Facts f = base();
    f.sources[1].running = true;
    f.sourceOutputs.insert(
        3, {4242, QStringLiteral("zoom"), QStringLiteral("Zoom"), QStringLiteral("us.zoom.Zoom"), true, 1});
    server->set(f);
    EXPECT_TRUE(inputs->deviceRunning(QStringLiteral("mic")));
    EXPECT_FALSE(inputs->deviceRunning(QStringLiteral("test.monitor")));
    ASSERT_EQ(inputs->captures().size(), 1);
    EXPECT_EQ(inputs->captures().first(),
              (AudioInputs::Capture{4242, QStringLiteral("zoom"), QStringLiteral("Zoom"),
                                    QStringLiteral("us.zoom.Zoom"), false, false}));

    // The same stream moved to an output's monitor records what is played.
    f.sourceOutputs[3].source = 2;
    server->set(f);
    ASSERT_EQ(inputs->captures().size(), 1);
    EXPECT_TRUE(inputs->captures().first().monitor);
}
