// The shelf card under the pill: the drop target's words, the row of held files with its
// window, ring and "+N" chip, one file's name line, clicks and the pill's badge.
#include "VetraNative/Notch/ShelfPeekCard.h"

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/LayerValue.h"

#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace vetra {
namespace {

QList<ShelfPeekFile> files(int n) {
    QList<ShelfPeekFile> out;
    for (int i = 0; i < n; ++i) {
        const QString id = QString::number(i);
        out << ShelfPeekFile{id, id + QStringLiteral(".txt"), QUrl::fromLocalFile(QStringLiteral("/tmp/") + id)};
    }
    return out;
}

// A card wide enough for exactly four slots beside its count label.
QRectF fourSlots(int count) {
    const double room = 200; // floor((200 + 8) / 48) = 4
    return {100, 10, room + 14 + 16 + 10 + 38 + ShelfPeekCard::label(count, false).width, 40};
}

TEST(ShelfPeekCard, TheDropTargetSaysWhatADropWillDo) {
    struct Case {
        bool over, summoned;
        int held;
        const char* word;
        bool keys;
    };
    for (const Case& k : {Case{false, false, 0, "Drop to keep", false}, Case{false, false, 3, "Drop to keep", false},
                          Case{true, false, 0, "Release to keep", false}, Case{false, true, 0, "Drop files here", true},
                          Case{false, true, 2, "Drop more to keep", true}, Case{true, true, 2, "Release to keep", true}}) {
        SCOPED_TRACE(k.word);
        ShelfPeekCard card;
        card.show(IslandShelfCard::Look::target(k.over), files(k.held), std::nullopt, k.summoned, {0, 0, 300, 80});
        EXPECT_EQ(card.wordText(), QString::fromLatin1(k.word));
        EXPECT_EQ(!card.keys()->hidden(), k.keys);
        EXPECT_TRUE(card.ring()->hidden());
        // The target never takes a click: it falls through to the island.
        EXPECT_EQ(card.hit({150, 40}), std::nullopt);
    }
}

// The summoned shelf's words and its "esc Fold" hint sit side by side: the card asks for the
// width both need, and in a narrower one the words give way rather than run under the hint.
TEST(ShelfPeekCard, TheWordsNeverRunUnderTheKeyHints) {
    ShelfPeekCard card;
    const auto look = IslandShelfCard::Look::target(false);
    const double wanted = card.targetWidth(look, 0, true);
    EXPECT_GT(wanted, card.targetWidth(look, 0, false)) << "the hints take room";
    for (const double width : {wanted, wanted + 80, wanted - 40, 140.0}) {
        SCOPED_TRACE(width);
        card.show(look, files(0), std::nullopt, true, {0, 0, width, 80});
        ASSERT_EQ(card.wordText(), "Drop files here");
        ASSERT_FALSE(card.keys()->hidden());
        EXPECT_LE(card.word()->frame().right(), card.keys()->frame().left() - 8) << "a gap before the hints";
        EXPECT_GE(card.word()->frame().left(), 0);
        if (width >= wanted) {
            EXPECT_GE(card.word()->frame().width(), QFontMetricsF(Theme::font(Theme::Face::text, 13, 500))
                                                             .horizontalAdvance(card.wordText()) - 1)
                << "the words whole where the card is as wide as it asked";
        }
    }
}

TEST(ShelfPeekCard, ARowThatDoesNotFitShowsAWindowAroundTheSelectionAndTheRest) {
    struct Case {
        std::optional<int> selected;
        QList<int> shown;
        bool ring;
    };
    for (const Case& k : {Case{std::nullopt, {0, 1, 2}, false}, Case{0, {0, 1, 2}, true}, Case{4, {2, 3, 4}, true},
                          Case{5, {3, 4, 5}, true}}) {
        SCOPED_TRACE(k.selected.value_or(-1));
        ShelfPeekCard card;
        card.show(IslandShelfCard::Look::files(), files(6), k.selected, false, fourSlots(6));
        EXPECT_EQ(card.shownIndex(), k.shown);
        EXPECT_FALSE(card.more()->hidden());
        EXPECT_EQ(card.moreText(), QStringLiteral("+3"));
        EXPECT_EQ(!card.ring()->hidden(), k.ring);
        if (k.ring) {
            // The ring sits around the selected file's thumbnail, which is the last shown.
            const QRectF thumb = *card.frame(*k.selected);
            EXPECT_EQ(card.ring()->frame(), thumb.translated(-QPointF(100, 10)).adjusted(-4, -4, 4, 4));
        }
    }
}

TEST(ShelfPeekCard, OneFileShowsItsNameAndWhatToDoWithIt) {
    for (const bool summoned : {false, true}) {
        SCOPED_TRACE(summoned);
        ShelfPeekCard card;
        card.show(IslandShelfCard::Look::files(), files(1), 0, summoned, {0, 0, 320, 40});
        EXPECT_FALSE(card.name()->hidden());
        EXPECT_TRUE(card.count()->hidden());
        EXPECT_EQ(card.subText(), summoned ? QStringLiteral("Return or Space to look")
                                           : QStringLiteral("Drag it out to use it"));
        EXPECT_EQ(card.shownIndex(), QList<int>{0});
        EXPECT_TRUE(card.more()->hidden());
    }
}

// The card is built with the island at every start, so its fold glyph, the one symbol it
// draws, waits until the row of files first shows, and is drawn once.
TEST(ShelfPeekCard, TheFoldGlyphIsDrawnWhenTheFilesFirstShow) {
    ShelfPeekCard card;
    EXPECT_TRUE(card.foldGlyph()->contents().isNull()) << "nothing drawn with the card";
    card.show(IslandShelfCard::Look::target(false), {}, std::nullopt, false, {0, 0, 300, 80});
    EXPECT_TRUE(card.foldGlyph()->contents().isNull()) << "the drop target shows no fold";
    card.show(IslandShelfCard::Look::files(), files(3), std::nullopt, false, fourSlots(3));
    const QImage glyph = card.foldGlyph()->contents();
    ASSERT_FALSE(glyph.isNull());
    EXPECT_EQ(glyph.size(), QSize(32, 32)); // 16 points at twice the pixels
    int ink = 0;
    for (int y = 0; y < glyph.height(); ++y) ink += glyph.pixelColor(16, y).alpha();
    EXPECT_GT(ink, 0) << "the chevron is drawn";
    card.hide();
    card.show(IslandShelfCard::Look::files(), files(2), std::nullopt, false, fourSlots(2));
    EXPECT_EQ(card.foldGlyph()->contents().cacheKey(), glyph.cacheKey()) << "drawn once";
}

TEST(ShelfPeekCard, ClicksFoldOpenOrPickAFile) {
    ShelfPeekCard card;
    const QRectF body = fourSlots(6);
    card.show(IslandShelfCard::Look::files(), files(6), 4, false, body);
    const QPointF origin = body.topLeft();
    const QRectF first = *card.frame(2);
    EXPECT_EQ(card.hit(first.center()), (IslandShelfCard::Hit{IslandShelfCard::Hit::Kind::file, 2}));
    EXPECT_EQ(card.hit(origin + QPointF(body.width() - 25, 20)),
              (IslandShelfCard::Hit{IslandShelfCard::Hit::Kind::collapse, 0}));
    EXPECT_EQ(card.hit(origin + QPointF(-10, 20)), (IslandShelfCard::Hit{IslandShelfCard::Hit::Kind::open, 0}));
    EXPECT_EQ(card.hit(origin + QPointF(-20, 20)), std::nullopt);
    EXPECT_EQ(card.frame(0), std::nullopt); // outside the window: no thumbnail
    card.hide();
    EXPECT_EQ(card.hit(first.center()), std::nullopt);
}

TEST(ShelfPeekCard, TheThumbnailsPopInOnlyForANewRow) {
    struct Step {
        IslandShelfCard::Look look;
        int files;
        std::optional<int> selected;
        bool pops;
    };
    ShelfPeekCard card;
    int step = 0;
    for (const Step& k : {Step{IslandShelfCard::Look::files(), 3, std::nullopt, true},
                          Step{IslandShelfCard::Look::files(), 3, 1, false}, // the ring moves, nothing pops
                          Step{IslandShelfCard::Look::files(), 4, 1, true},
                          Step{IslandShelfCard::Look::target(false), 4, std::nullopt, false},
                          Step{IslandShelfCard::Look::files(), 4, std::nullopt, true}}) {
        SCOPED_TRACE(step++);
        card.layer()->setHidden(false);
        for (const LayerPtr& l : card.layer()->sublayers()) l->removeAllAnimations();
        card.show(k.look, files(k.files), k.selected, false, {0, 0, 600, 40});
        const LayerPtr& first = card.layer()->sublayers().back(); // thumbnails sit on top
        EXPECT_EQ(first->animationKeys().contains(QStringLiteral("transform.scale")), k.pops);
    }
}

TEST(ShelfPeekCard, TheTargetSpringsBetweenNearAndOver) {
    ShelfPeekCard card;
    card.show(IslandShelfCard::Look::target(false), {}, std::nullopt, false, {0, 0, 300, 84});
    EXPECT_TRUE(card.layer()->animationKeys().isEmpty());
    card.show(IslandShelfCard::Look::target(true), {}, std::nullopt, false, {-16, 0, 332, 96});
    EXPECT_TRUE(card.layer()->animationKeys().contains(QStringLiteral("morph-bounds")));
    const auto spring = std::dynamic_pointer_cast<const SpringAnimation>(card.layer()->animation(QStringLiteral("morph-bounds")));
    ASSERT_TRUE(spring);
    EXPECT_EQ(std::get<QRectF>(spring->fromValue), QRectF(0, 0, 300, 84));
    // The same look again springs nothing more.
    card.layer()->removeAllAnimations();
    card.show(IslandShelfCard::Look::target(true), {}, std::nullopt, false, {-16, 0, 332, 96});
    EXPECT_TRUE(card.layer()->animationKeys().isEmpty());
}

TEST(ShelfPeekCard, TheWidthTheRowWantsAndTheBadge) {
    ShelfPeekCard card;
    const double label = ShelfPeekCard::label(3, false).width;
    EXPECT_DOUBLE_EQ(card.filesWidth(files(3), false, 1000), 48 * 3 - 8 + 32 + label + 50);
    EXPECT_DOUBLE_EQ(card.filesWidth(files(30), false, 400), 400);
    EXPECT_EQ(ShelfPeekCard::badgeText(7), QStringLiteral("7"));
    EXPECT_EQ(ShelfPeekCard::badgeText(99), QStringLiteral("99"));
    EXPECT_EQ(ShelfPeekCard::badgeText(120), QStringLiteral("99+"));
    EXPECT_EQ(card.badge(3).size(), QSize(64, 40));
    // Summoned, the count gives way to the keys.
    EXPECT_EQ(ShelfPeekCard::label(3, true).height, 18);
    EXPECT_GT(ShelfPeekCard::label(3, true).width, ShelfPeekCard::label(3, false).width);
}

} // namespace
} // namespace vetra
