// The look setting's rules, the plain status and the working scene's tracks.
#include "VetraCore/Notch/Look.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

TEST(LookTest, ParsingAndRules) {
    EXPECT_EQ(MascotLook::parse(std::nullopt), MascotMode::vetra);
    EXPECT_EQ(MascotLook::parse(QString()), MascotMode::vetra);
    EXPECT_EQ(MascotLook::parse(QStringLiteral("Professional")), MascotMode::vetra);
    EXPECT_EQ(MascotLook::parse(QStringLiteral("professional")), MascotMode::professional);
    EXPECT_EQ(MascotLook::label(MascotMode::professional), QStringLiteral("Professional"));
    // The user meets the app's own name, never the code's.
    EXPECT_EQ(MascotLook::label(MascotMode::vetra), QStringLiteral("Pindle"));
    EXPECT_FALSE(MascotLook::showsMascot(MascotMode::professional));
    EXPECT_EQ(MascotLook::notchStyle(MascotMode::professional, NotchStyle::alwaysOn), NotchStyle::minimal);
    EXPECT_EQ(MascotLook::notchStyle(MascotMode::vetra, NotchStyle::alwaysOn), NotchStyle::alwaysOn);
    struct Row {
        MascotMode mode;
        double wait;
        bool strip;
        double want;
    };
    for (const Row& r : {Row{MascotMode::professional, 0.1, true, 0.35}, Row{MascotMode::vetra, 0.1, true, 0.1},
                         Row{MascotMode::professional, 0.6, true, 0.6}, Row{MascotMode::vetra, 0.6, true, 0.6},
                         Row{MascotMode::professional, 0.1, false, 0.1}})
        EXPECT_DOUBLE_EQ(MascotLook::hoverOpenWait(r.mode, r.wait, r.strip), r.want);
}

TEST(LookTest, PlainStatusOfSessions) {
    using A = LiveActivity;
    using W = WaitReason;
    struct Row {
        A activity;
        std::optional<W> waiting;
        PlainStatus status;
    };
    const Row rows[] = {{A::idle, {}, PlainStatus::quiet},          {A::asleep, W::approval, PlainStatus::quiet},
                        {A::thinking, {}, PlainStatus::working},    {A::tool, {}, PlainStatus::working},
                        {A::waiting, W::reply, PlainStatus::done},  {A::waiting, W::approval, PlainStatus::needsYou},
                        {A::waiting, {}, PlainStatus::needsYou},    {A::finished, {}, PlainStatus::done}};
    for (const Row& r : rows) EXPECT_EQ(plainStatus(r.activity, r.waiting), r.status) << qPrintable(rawValue(r.status));
    EXPECT_TRUE(pulses(PlainStatus::working));
    EXPECT_FALSE(pulses(PlainStatus::needsYou));
}

TEST(LookTest, WorkingSceneTracks) {
    const auto tracks = WorkLoop::tracks(36);
    ASSERT_EQ(tracks.size(), 10);
    const Loop& lift = tracks.at(5).second;
    EXPECT_EQ(tracks.at(5).first.kind, WorkLoop::Part::Kind::lift);
    const QList<double> times{0,      0.075,  0.095,  0.115,  0.145,  0.165,  0.185,  0.2675, 0.2875,
                              0.3075, 0.3225, 0.3425, 0.3625, 0.4725, 0.4925, 0.5125, 0.5375, 0.5575,
                              0.5775, 0.6425, 0.6625, 0.6825, 0.6875, 0.7075, 0.7275, 1};
    ASSERT_EQ(lift.keyTimes.size(), 26);
    for (qsizetype i = 0; i < times.size(); ++i) EXPECT_NEAR(lift.keyTimes.at(i), times.at(i), 1e-12) << i;
    EXPECT_NEAR(*std::min_element(lift.values.begin(), lift.values.end()), -0.18, 1e-12);
    EXPECT_EQ(tracks.at(9).first, (WorkLoop::Part{WorkLoop::Part::Kind::line, 3}));
    EXPECT_NEAR(tracks.at(6).second.keyTimes.at(2), 0.2, 1e-12);
}

} // namespace
} // namespace vetra
