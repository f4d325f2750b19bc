#include "VetraCore/Notch/MotionSettings.h"

#include <gtest/gtest.h>

using namespace vetra;
using M = MotionSettings;

TEST(MotionSettings, MissingOrOddValuesKeepDefaults) {
    EXPECT_EQ(M::fromRecord({}), M());
    EXPECT_EQ(M::fromRecord({{"other", "x"}}), M());
    const M s = M::fromRecord({{"bounce", "Playful"},
                               {"openWith", ""},
                               {"reduceMotion", "always"},
                               {"peeks", "asks"},
                               {"speed", "snappy"}});
    EXPECT_EQ(s.bounce, M::Bounce::island);
    EXPECT_EQ(s.openWith, M::OpenWith::hover);
    EXPECT_EQ(s.reduceMotion, M::ReduceMotion::system);
    EXPECT_EQ(s.peeks, M::Peeks::all);
    EXPECT_EQ(s.speed, M::Speed::snappy);
}

TEST(MotionSettings, RecordRoundTripsWithNineKeys) {
    M s;
    s.bounce = M::Bounce::playful;
    s.speed = M::Speed::snappy;
    s.peekLength = M::PeekLength::short_;
    s.openWith = M::OpenWith::click;
    s.peeks = M::Peeks::asksOnly;
    const auto r = s.record();
    EXPECT_EQ(r.size(), 9);
    EXPECT_EQ(r.value("peekLength"), "short");
    EXPECT_EQ(r.value("peeks"), "asksOnly");
    EXPECT_EQ(M::fromRecord(r), s);
    EXPECT_EQ(M().record().value("blur"), "standard");
}

TEST(MotionSettings, EveryCaseRoundTrips) {
    for (auto v : allBounces)
        EXPECT_EQ(parseBounce(rawValue(v)), v);
    for (auto v : allSpeeds)
        EXPECT_EQ(parseSpeed(rawValue(v)), v);
    for (auto v : allBlurs)
        EXPECT_EQ(parseBlur(rawValue(v)), v);
    for (auto v : allHoverOpens)
        EXPECT_EQ(parseHoverOpen(rawValue(v)), v);
    for (auto v : allCloseAfters)
        EXPECT_EQ(parseCloseAfter(rawValue(v)), v);
    for (auto v : allPeekLengths)
        EXPECT_EQ(parsePeekLength(rawValue(v)), v);
    for (auto v : allReduceMotions)
        EXPECT_EQ(parseReduceMotion(rawValue(v)), v);
    for (auto v : allOpenWiths)
        EXPECT_EQ(parseOpenWith(rawValue(v)), v);
    for (auto v : allPeeks)
        EXPECT_EQ(parsePeeks(rawValue(v)), v);
}
