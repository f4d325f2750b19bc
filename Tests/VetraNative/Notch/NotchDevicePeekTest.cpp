// The device peek: an audio output that has just connected, shown at once with its symbol and
// what the devices last said of its battery, then the fresh levels.
#include "ControllerRig.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

using test::ControllerRig;

// A rig whose devices answer from `known` at once and from `fresh` when a read is asked for
// (the read's answer waits until `answer` runs, as the real read comes back later).
struct DeviceRig {
    QList<DeviceBattery> known;
    QList<DeviceBattery> fresh;
    bool peeks = true;
    int reads = 0;
    std::function<void(const QList<DeviceBattery>&)> pending;
    ControllerRig r{[this](NotchController::Deps& d) {
        d.headphonePeeks = [this] { return peeks; };
        d.deviceBatteries = [this] { return known; };
        d.refreshDevices = [this](std::function<void(const QList<DeviceBattery>&)> then) {
            ++reads;
            pending = std::move(then);
        };
    }};
    void answer() {
        if (pending) std::exchange(pending, {})(fresh);
    }
};

TEST(NotchDevicePeek, ShowsAtOnceWithTheSymbolAndTheBlueThenTheFreshBattery) {
    DeviceRig d;
    d.known = {DeviceBattery{QStringLiteral("Keyboard"), {}, 50, {}, {}, {}}};
    d.fresh = {DeviceBattery{QStringLiteral("AirPods Pro (2nd generation)"), {}, std::nullopt, 80, 75, 50}};
    d.r.c->peekDevice(QStringLiteral("AirPods Pro"));
    EXPECT_EQ(d.r.mode(), IslandMode::peek) << "no wait for the battery read";
    EXPECT_EQ(d.r.c->peekingId(), QStringLiteral("device"));
    ASSERT_EQ(d.r.island.peeks.size(), 1);
    const IslandView::PeekLine first = d.r.island.peeks.last();
    EXPECT_EQ(first.title, QStringLiteral("AirPods Pro"));
    EXPECT_EQ(first.sub, QStringLiteral("Connected"));
    EXPECT_EQ(first.lines, 1);
    EXPECT_EQ(first.color, QStringLiteral("#8CCBFF"));
    EXPECT_EQ(first.symbol, QStringLiteral("airpodspro"));
    EXPECT_EQ(first.tone, NoticeGlow::Tone::info());
    EXPECT_FALSE(first.ask);
    EXPECT_EQ(d.r.island.mood, Mood::happy);
    EXPECT_EQ(d.r.island.moments, QStringList{QStringLiteral("mood happy")});
    EXPECT_EQ(d.reads, 1);

    d.answer();
    ASSERT_EQ(d.r.island.peeks.size(), 2);
    EXPECT_EQ(d.r.island.peeks.last().sub, QStringLiteral("Connected \u00B7 L 80% \u00B7 R 75% \u00B7 Case 50%"));
    EXPECT_EQ(d.r.island.peeks.last().symbol, QStringLiteral("airpodspro"));
    EXPECT_EQ(d.r.island.peeks.last().color, QStringLiteral("#8CCBFF"));
    // The peek the user previews in Setup is the same line.
    const IslandView::PeekLine sample =
        NotchController::deviceLine(QStringLiteral("AirPods Pro"), d.fresh.first());
    EXPECT_EQ(sample.color, d.r.island.peeks.last().color);
    EXPECT_EQ(sample.symbol, d.r.island.peeks.last().symbol);
    EXPECT_EQ(sample.sub, d.r.island.peeks.last().sub);
}

TEST(NotchDevicePeek, ABatteryKnownAlreadyShowsFirstAndAReadThatFindsNoneKeepsIt) {
    DeviceRig d;
    d.known = {DeviceBattery{QStringLiteral("Sony WH-1000XM5"), {}, 64, {}, {}, {}}};
    d.r.c->peekDevice(QStringLiteral("Sony WH-1000XM5"));
    ASSERT_EQ(d.r.island.peeks.size(), 1);
    EXPECT_EQ(d.r.island.peeks.last().sub, QStringLiteral("Connected \u00B7 64%"));
    EXPECT_EQ(d.r.island.peeks.last().symbol, QStringLiteral("headphones"));
    d.answer(); // the fresh read has no such device
    EXPECT_EQ(d.r.island.peeks.size(), 1);

    // A read that comes back after the peek ended changes nothing.
    DeviceRig late;
    late.fresh = {DeviceBattery{QStringLiteral("Buds"), {}, 30, {}, {}, {}}};
    late.r.c->peekDevice(QStringLiteral("Buds"));
    late.r.timers->advance(10);
    ASSERT_EQ(late.r.mode(), IslandMode::collapsed);
    late.answer();
    EXPECT_EQ(late.r.island.peeks.size(), 1);
}

// The peek stays the one-line length of the "Peeks stay" setting and 800 ms more, then the
// pill rests with its mood looked at again.
TEST(NotchDevicePeek, StaysTheOneLineLengthAndEightHundredMilliseconds) {
    const struct {
        MotionSettings::PeekLength length;
        double ms;
    } cases[] = {
        {MotionSettings::PeekLength::short_, 1690 + 800},
        {MotionSettings::PeekLength::standard, 2600 + 800},
        {MotionSettings::PeekLength::long_, 4160 + 800},
    };
    for (const auto& c : cases) {
        DeviceRig d;
        d.r.motion.peekLength = c.length;
        d.r.c->peekDevice(QStringLiteral("Headphones"));
        ASSERT_EQ(d.r.mode(), IslandMode::peek) << c.ms;
        d.r.timers->advance((c.ms - 1) / 1000);
        EXPECT_EQ(d.r.mode(), IslandMode::peek) << c.ms;
        EXPECT_EQ(d.r.c->peekingId(), QStringLiteral("device")) << c.ms;
        d.r.timers->advance(0.002);
        EXPECT_EQ(d.r.mode(), IslandMode::collapsed) << c.ms;
        EXPECT_FALSE(d.r.c->peekingId()) << c.ms;
    }
}

TEST(NotchDevicePeek, NothingShowsWhileSomethingStandsInTheWay) {
    const struct {
        const char* obstacle;
        std::function<void(DeviceRig&)> make;
    } cases[] = {
        {"the headphones peeks are off", [](DeviceRig& d) { d.peeks = false; }},
        {"the panel is open", [](DeviceRig& d) { d.r.c->expand(); }},
        {"another peek is up",
         [](DeviceRig& d) { d.r.c->peekLine(QStringLiteral("Meeting mode off"), QStringLiteral("back"), 1800); }},
        {"the pill is off this desktop", [](DeviceRig& d) { d.r.c->setOffDesktop(true); }},
        {"meeting mode tucks the pill", [](DeviceRig& d) { d.r.c->toggleMeeting(); }},
    };
    for (const auto& c : cases) {
        DeviceRig d;
        c.make(d);
        const qsizetype before = d.r.island.peeks.size();
        const std::optional<QString> was = d.r.c->peekingId();
        d.r.c->peekDevice(QStringLiteral("Headphones"));
        EXPECT_EQ(d.r.island.peeks.size(), before) << c.obstacle;
        EXPECT_EQ(d.r.c->peekingId(), was) << c.obstacle;
        EXPECT_EQ(d.reads, 0) << c.obstacle;
    }
}

} // namespace
} // namespace vetra
