#include "VetraNative/Notch/PanelMemory.h"

#include "VetraNative/Notch/NotchWiring.h"

#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Music/Views/PosterStage.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Tiles/TileKitShadow.h"

#include "Support/MappedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

using namespace vetra;

namespace {

// The process's anonymous resident memory (the heap's and every private mapping's), as the
// system counts it; the pages read from files, which the give-back also drops, are left out.
long anonymousKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

// The panel keeps pictures of the rows it draws while rows, texts and counts come and go around
// them, and some of those outlive the pictures. Once the panel folds, the memory the pictures
// held goes back to the system, not only to the heap, where what lives on between them would
// pin it.
TEST(PanelMemory, TheGiveBackHandsThePaintCachesPicturesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose, to catch late uses of it";
#endif
    QImage device(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&device);
    const auto picture = [&](int i) {
        // 6 KiB of pixels, a short row's line.
        PaintCache::paint(painter, QRectF(0, 0, 48, 32), QStringLiteral("cell|%1").arg(i),
                          [](QPainter& p) { p.fillRect(QRectF(0, 0, 48, 32), QColor(40, 90, 200)); });
    };
    picture(-1);
    PanelMemory::giveBack();

    constexpr int count = 2000;
    std::vector<std::unique_ptr<char[]>> livesOn;
    livesOn.reserve(count);
    const long before = anonymousKiB();
    ASSERT_GT(before, 0);
    const int recorded = PaintCache::records();
    for (int i = 0; i < count; ++i) {
        picture(i);
        livesOn.emplace_back(new char[64]());
    }
    ASSERT_EQ(PaintCache::records() - recorded, count) << "every picture is kept";
    const long filled = anonymousKiB() - before;
    ASSERT_GE(filled, count * 6 * 9 / 10) << "the pictures' pixels are resident";

    PanelMemory::giveBack();
    const long kept = anonymousKiB() - before;
    EXPECT_LT(kept, filled / 8) << "of " << filled << " KiB the pictures took, " << kept << " KiB stay";
}

// The shadows of the open panel's cards are composed at each card's size, hundreds of
// kilobytes each at 2x; once the panel has folded, the give-back lets every one of them go.
TEST(PanelMemory, TheGiveBackLetsTheCardsComposedShadowsGo) {
    QImage device(QSize(900, 700), QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(2);
    device.fill(Qt::transparent);
    {
        QPainter p(&device);
        for (const QRectF& card : {QRectF(20, 20, 200, 160), QRectF(20, 200, 300, 120)})
            paintShadowBehind(p, card, ShadowShape::rounded(22), QStringLiteral("sh-2"), ThemeName::light, true);
    }
    ASSERT_GE(ShadowImage::composedHeld(), 2) << "each card size has its composed shadow";
    PanelMemory::giveBack();
    EXPECT_EQ(ShadowImage::composedHeld(), 0);
}

// A use of the panel runs across the code of every screen it shows; once folded, the pages
// read from the program's files go as the start's do, and read the same when touched again.
TEST(PanelMemory, TheGiveBackLetsThePagesReadFromFilesGo) {
    test::MappedFile code;
    ASSERT_NE(code.at, MAP_FAILED);
    code.readAll();
    ASSERT_GE(test::residentKiB(code.at), long(test::MappedFile::kSize / 1024));
    PanelMemory::giveBack();
    EXPECT_EQ(test::residentKiB(code.at), 0);
    EXPECT_TRUE(code.sameAsFile());
}

// The painting thread keeps its offscreen buffers between frames, a panel's size each (4 MiB
// at 2x); a folded panel draws nothing for a while, so the give-back lets them go.
TEST(PanelMemory, TheGiveBackLetsThePaintingThreadsScratchBuffersGo) {
    { ScratchImage panel(QSize(1040, 1000), 2); }
    { ScratchImage card(QSize(400, 300), 2); }
    ASSERT_GE(ScratchImage::keptBytes(), size_t(1040 * 1000 * 4));
    PanelMemory::giveBack();
    EXPECT_EQ(ScratchImage::keptBytes(), 0u);
    // Drawing goes on as before, from fresh memory.
    ScratchImage again(QSize(64, 64), 1);
    EXPECT_EQ(again.image.size(), QSize(64, 64));
}

// The music tile's poster behind a folded panel bakes its placeholder and veil again when it
// shows; until then the give-back lets them go.
TEST(PanelMemory, TheGiveBackLetsAHiddenPostersPicturesGo) {
    MusicPulse pulse{MusicPulse::Deps{}};
    PosterStage stage{pulse};
    stage.resize(360, 300);
    stage.show();
    stage.configure(PosterStage::Config{PosterStage::Look::cover, QImage(), QStringLiteral("rest"), false, false});
    ASSERT_FALSE(stage.scene().art->contents().isNull());
    stage.hide();
    PanelMemory::giveBack();
    EXPECT_TRUE(stage.scene().art->contents().isNull());
    stage.show();
    EXPECT_FALSE(stage.scene().art->contents().isNull());
}

// A peek and the folded panel's views rebuilt for its news free their memory among what lives
// on. The app's notch hands the heap's free pages back as the pill comes back to rest: pages
// freed in the middle of the heap, which glibc keeps for its next allocation, leave the
// process.
TEST(PanelMemory, ThePillsTrimAfterAPeekHandsTheHeapsFreedPagesBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose, to catch late uses of it";
#endif
    const NotchController::Deps deps = NotchWiring::deps({});
    ASSERT_TRUE(deps.trimHeap);
    constexpr int count = 4000;
    constexpr std::size_t block = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < count; ++i) {
        blocks.emplace_back(new char[block]);
        std::memset(blocks.back().get(), 1, block);
    }
    // Every other block goes; each freed one lies below the highest block, which stays, so none
    // of them can join the heap's free top, which glibc does hand back by itself.
    const auto highest = std::max_element(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
        return std::less<const char*>()(a.get(), b.get());
    });
    const std::size_t keep = std::size_t(highest - blocks.begin());
    const long full = anonymousKiB();
    long taken = 0;
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        if (i != keep) {
            blocks[i].reset();
            taken += long(block / 1024);
        }
    const long beforeTrim = anonymousKiB();
    deps.trimHeap();
    const long afterTrim = anonymousKiB();
    ASSERT_GT(full, 0);
    // The blocks lay between the kept ones, so freeing them alone gave little back.
    EXPECT_GT(beforeTrim, full - taken / 4) << "freed " << taken << " KiB";
    EXPECT_LT(afterTrim, beforeTrim - taken / 2) << "before the trim " << beforeTrim << " KiB, after " << afterTrim;
}

} // namespace
