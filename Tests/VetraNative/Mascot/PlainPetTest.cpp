// The plain look's pet: redraws only on a change, pops the dot on a new status.
#include "VetraNative/Mascot/PlainPet.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

LiveSession petSession(LiveActivity a, std::optional<WaitReason> w = std::nullopt) {
    LiveSession s;
    s.id = QStringLiteral("s1");
    s.agent = AgentKind::codex;
    s.activity = a;
    s.waitingFor = w;
    return s;
}

TEST(PlainPetTest, StatusDotAndPop) {
    MascotMotion::overrideForTesting(false, true);
    auto pet = PlainPet::create(20);
    EXPECT_EQ(pet->dot()->frame(), QRectF(13, 0, 7, 7));
    pet->show(petSession(LiveActivity::thinking));
    EXPECT_FALSE(pet->dot()->hidden());
    EXPECT_FALSE(pet->dot()->animation(QStringLiteral("pop"))); // the first show never pops
    const QString key = pet->key();
    pet->show(petSession(LiveActivity::tool)); // still working: nothing redrawn
    EXPECT_EQ(pet->key(), key);
    EXPECT_FALSE(pet->dot()->animation(QStringLiteral("pop")));
    const QColor working = pet->dot()->backgroundColor();
    EXPECT_EQ(working, Theme::ns(QStringLiteral("blue"), ThemeName::dark));
    pet->show(petSession(LiveActivity::waiting, WaitReason::approval));
    EXPECT_EQ(pet->dot()->backgroundColor(), Theme::ns(QStringLiteral("pink"), ThemeName::dark));
    EXPECT_TRUE(pet->dot()->animation(QStringLiteral("pop")));
    EXPECT_EQ(pet->mark()->opacity(), 1);
    pet->dot()->removeAllAnimations();
    pet->show(petSession(LiveActivity::idle));
    EXPECT_EQ(pet->mark()->opacity(), 0.5);
    EXPECT_TRUE(pet->dot()->hidden());
    EXPECT_FALSE(pet->dot()->animation(QStringLiteral("pop")));
    pet->clearKey();
    pet->show(*pet->last());
    EXPECT_FALSE(pet->key().isEmpty());
    MascotMotion::overrideForTesting(std::nullopt, std::nullopt);
}

// Every agent's tile in the professional look draws the brand mark the app ships.
TEST(PlainPetTest, EveryAgentsShippedMarkIsDrawn) {
    for (const BrandMark::Kind kind : {BrandMark::Kind::claude, BrandMark::Kind::codex, BrandMark::Kind::grok,
                                       BrandMark::Kind::cursor, BrandMark::Kind::gemini, BrandMark::Kind::aider,
                                       BrandMark::Kind::opencode}) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        const auto mark = PlainPet::image(kind, 30, 3);
        ASSERT_TRUE(mark);
        int drawn = 0;
        for (int y = 0; y < mark->height(); ++y)
            for (int x = 0; x < mark->width(); ++x) drawn += qAlpha(mark->pixel(x, y)) > 0;
        EXPECT_GT(drawn, mark->width() * mark->height() / 20);
    }
}

TEST(PlainPetTest, BrandPicturesWhiteMarksAndLeads) {
    const auto saved = PlainPet::brandPicture;
    QImage red(8, 8, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(200, 40, 40));
    PlainPet::brandPicture = [red](BrandMark::Kind) { return std::optional<QImage>(red); };
    const auto codex = PlainPet::image(BrandMark::Kind::codex, 36, 5);
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->size(), QSize(72, 72));
    EXPECT_EQ(QColor::fromRgba(codex->pixel(5, 5)).alpha(), 0);    // inside the 10-pixel margin
    EXPECT_EQ(QColor::fromRgba(codex->pixel(36, 36)).red(), 200);
    const auto grok = PlainPet::image(BrandMark::Kind::grok, 24, 0);
    EXPECT_EQ(QColor::fromRgba(grok->pixel(10, 10)), QColor(Qt::white)); // white on the pill
    EXPECT_FALSE(PlainPet::plainLead(QStringLiteral("codex"))); // the mascot look has no lead
    ThemeController::shared().chooseMascot(MascotMode::professional);
    EXPECT_TRUE(PlainPet::plainLead(QStringLiteral("codex")));
    EXPECT_FALSE(PlainPet::plainLead(QStringLiteral("nobody")));
    ThemeController::shared().chooseMascot(MascotMode::vetra);
    PlainPet::brandPicture = saved;
}

} // namespace
} // namespace vetra
