#include "IslandFixture.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>

namespace vetra {
namespace {

// Lines that bring no picture of their own are led by the session's small mascot, in the
// chip under the pill and in the bubble label.
class IslandLeadPetTest : public IslandFixture {
protected:
    IslandLeadPetTest() : IslandFixture(32, 4000) {}

    void SetUp() override {
        IslandFixture::SetUp();
        look = ThemeController::shared().mascot();
        appearance = Theme::appearance();
        ThemeController::shared().chooseMascot(MascotMode::vetra);
        view->themeChanged();
        ASSERT_TRUE(Atlas::shared().hasSets()) << "the bundled atlas holds the panel sets";
    }
    void TearDown() override {
        ThemeController::shared().chooseMascot(look);
        Theme::setAppearance(appearance);
        IslandFixture::TearDown();
    }

    static LiveSession session(const QString& id, const QString& color) {
        LiveSession s;
        s.id = id;
        s.activity = LiveActivity::thinking;
        s.color = color;
        return s;
    }
    static IslandView::PeekLine notice(const QString& color) {
        IslandView::PeekLine line;
        line.title = "Build finished";
        line.sub = "All 212 tests passed";
        line.color = color;
        line.tone = NoticeGlow::Tone::done();
        return line;
    }
    // Pixels of a view-space square (y up) in a 2x render that are clearly not the black
    // ground, and how many of them carry colour rather than grey.
    std::pair<int, int> inked(const QImage& shot, const QRectF& square) const {
        int lit = 0, tinted = 0;
        const double H = view->height();
        for (int y = int(2 * (H - square.bottom())); y < int(2 * (H - square.top())); ++y)
            for (int x = int(2 * square.left()); x < int(2 * square.right()); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) < 70) continue;
                ++lit;
                if (c.hsvSaturation() > 60) ++tinted;
            }
        return {lit, tinted};
    }

    MascotMode look = MascotMode::vetra;
    ThemeName appearance = ThemeName::light;
};

TEST_F(IslandLeadPetTest, AChipLineWithoutAPictureIsLedByTheMascotInTheSessionsColourInBothThemes) {
    const QString pink = SessionColors::all()[1];
    ASSERT_EQ(SessionColors::name(pink), "pink");
    for (const ThemeName theme : {ThemeName::light, ThemeName::dark}) {
        Theme::setAppearance(theme);
        view->themeChanged();
        view->setPeek(notice(pink));
        view->to(IslandMode::peek, true);
        const auto& pet = view->chip().pet();
        ASSERT_TRUE(pet) << int(theme);
        EXPECT_EQ(pet->superlayer(), view->stage().chipLayer().get());
        EXPECT_EQ(pet->setName(), "sibling-pink-panel");
        EXPECT_EQ(pet->mood(), Mood::waiting);
        EXPECT_FALSE(pet->hidden());
        EXPECT_TRUE(view->chip().leadIcon()->hidden()) << "no picture leads this line";
        // The mark square: 30 points, 3.5 above the text's top (34 under a 32-point pill),
        // and the title 42 points to its right.
        const QRectF f = pet->frame();
        EXPECT_EQ(f.size(), QSizeF(30, 30));
        EXPECT_DOUBLE_EQ(view->height() - f.bottom(), 34 - 3.5);
        EXPECT_DOUBLE_EQ(view->chip().title()->frame().left(), f.left() + 42);

        const auto [lit, tinted] = inked(view->renderToImage(2), f);
        EXPECT_GT(lit, 200) << "the face is drawn on the black chip, theme " << int(theme);
        EXPECT_GT(tinted, 100) << "in its colour, theme " << int(theme);
        view->to(IslandMode::collapsed, true);
    }
}

TEST_F(IslandLeadPetTest, APictureOrThePlainLookLeadsInsteadOfTheMascot) {
    const QString blue = SessionColors::all()[0];
    IslandView::PeekLine symbol = notice(blue);
    symbol.symbol = "timer";
    view->setPeek(symbol);
    EXPECT_FALSE(view->chip().pet()) << "made only when it would show";
    EXPECT_FALSE(view->chip().leadIcon()->hidden());

    view->setPeek(notice(blue));
    const auto pet = view->chip().pet();
    ASSERT_TRUE(pet);
    EXPECT_FALSE(pet->hidden());
    view->setPeek(notice(SessionColors::all()[3]));
    EXPECT_EQ(view->chip().pet(), pet) << "one mascot for the life of the view";
    EXPECT_EQ(pet->setName(), "sibling-" + SessionColors::name(SessionColors::all()[3]) + "-panel");
    view->setPeek(symbol);
    EXPECT_TRUE(pet->hidden());

    // The plain look shows no face: the tone's own symbol leads.
    ThemeController::shared().chooseMascot(MascotMode::professional);
    view->themeChanged();
    view->setPeek(notice(blue));
    EXPECT_TRUE(pet->hidden());
    EXPECT_FALSE(view->chip().leadIcon()->hidden());
    EXPECT_FALSE(view->chip().leadIcon()->contents().isNull());
}

// A line's pet stays with its line: the music card (its cover sits where the pet stood) and the
// shelf's card never show it, whichever line came before, and the next line brings it back.
TEST_F(IslandLeadPetTest, TheMusicAndShelfCardsShowNoPetOfTheLineBefore) {
    const QString pink = SessionColors::all()[1];
    MusicCard song;
    song.title = "Song";
    song.artist = "Band";
    song.playing = true;
    const QList<ShelfPeekFile> files{{"1", "a.txt", QUrl::fromLocalFile("/tmp/a.txt")}};
    struct Case {
        const char* card;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"music", [&] { view->setMusicPeek(song); }},
        {"shelf files", [&] { view->setShelfPeek(IslandShelfCard::Look::files(), files, std::nullopt, false); }},
        {"shelf target", [&] { view->setShelfPeek(IslandShelfCard::Look::target(false), files, std::nullopt, false); }},
    };
    for (const Case& c : cases) {
        view->setPeek(notice(pink));
        view->to(IslandMode::peek, true);
        const auto pet = view->chip().pet();
        ASSERT_TRUE(pet) << c.card;
        ASSERT_FALSE(pet->hidden()) << c.card;
        const QRectF square = pet->frame();
        c.show();
        step(0.5);
        EXPECT_TRUE(pet->hidden()) << c.card;
        // Nothing of the pet's pink is drawn where it stood.
        const QImage shot = view->renderToImage(2);
        int pinkish = 0;
        const double H = view->height();
        for (int y = int(2 * (H - square.bottom())); y < int(2 * (H - square.top())); ++y)
            for (int x = int(2 * square.left()); x < int(2 * square.right()); ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (px.hsvSaturation() > 60 && px.red() > px.green() + 40 && px.red() > 120) ++pinkish;
            }
        EXPECT_LT(pinkish, 20) << c.card;
        view->setPeek(notice(pink));
        EXPECT_FALSE(pet->hidden()) << "the next line is led by it again, after the " << c.card << " card";
        view->to(IslandMode::collapsed, true);
        step(0.5);
    }
}

TEST_F(IslandLeadPetTest, TheBubbleLabelOfAnAgentShowsItsMascotBesideTheWords) {
    const QString mint = SessionColors::all()[3];
    view->setSessions({session("a", mint)});
    const double H = view->geometry().height;
    for (const ThemeName theme : {ThemeName::light, ThemeName::dark}) {
        Theme::setAppearance(theme);
        view->themeChanged();
        view->showLabel(QRectF(view->geometry().pill.right + 8, H - 32, 32, 32), PillFit::Bubble::agents,
                        WingIcon::agent("a"));
        step(0.3);
        const auto& pet = view->label().pet();
        ASSERT_TRUE(pet);
        EXPECT_EQ(pet->superlayer(), view->label().back().get());
        EXPECT_EQ(pet->setName(), "sibling-" + SessionColors::name(mint) + "-panel");
        EXPECT_EQ(pet->mood(), Mood::waiting);
        EXPECT_FALSE(pet->hidden());
        // 17.25 up from the label's bottom, its left at the row's start, 42 points before the title.
        EXPECT_DOUBLE_EQ(pet->frame().top(), 17.25);
        EXPECT_DOUBLE_EQ(view->label().title()->frame().left(), pet->frame().left() + 42);

        const QRectF square = pet->frame().translated(view->label().on()->rect.topLeft());
        const auto [lit, tinted] = inked(view->renderToImage(2), square);
        EXPECT_GT(lit, 200) << "theme " << int(theme);
        EXPECT_GT(tinted, 100) << "theme " << int(theme);
        view->hideLabel();
        step(0.3);
    }
}

} // namespace
} // namespace vetra
