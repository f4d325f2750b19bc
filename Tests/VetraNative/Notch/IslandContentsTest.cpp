#include "IslandFixture.h"

#include "VetraNative/Sessions/SessionStore.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

namespace vetra {
namespace {

// A shelf card that records what it was asked to show.
struct RecordingShelfCard : IslandShelfCard {
    LayerPtr root = Layer::create();
    std::optional<Look> shown;
    QRectF rect;
    int hides = 0;
    LayerPtr layer() const override { return root; }
    void show(const Look& look, const QList<ShelfPeekFile>&, std::optional<int>, bool, const QRectF& in) override {
        shown = look;
        rect = in;
        root->setHidden(false);
    }
    void hide() override {
        ++hides;
        shown.reset();
        root->setHidden(true);
    }
    std::optional<Hit> hit(QPointF p) const override {
        if (!shown || !rect.contains(p)) return std::nullopt;
        return Hit{Hit::Kind::file, 1};
    }
    double filesWidth(const QList<ShelfPeekFile>& files, bool, double max) const override {
        return std::min(80.0 * double(files.size()), max);
    }
    QImage badge(int count) const override {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(count, 0, 0));
        return image;
    }
};

class IslandContentsTest : public IslandFixture {
protected:
    static LiveSession session(const QString& id) {
        LiveSession s;
        s.id = id;
        return s;
    }
    QStringList shownIds() const {
        QStringList ids;
        for (const LiveSession& s : view->shownSessions())
            ids << s.id;
        return ids;
    }
    static PillPreview::Demo demo(int agents, bool asking) {
        PillPreview::Demo d;
        d.agents = agents;
        d.asking = asking;
        return d;
    }
};

TEST_F(IslandContentsTest, DemoShowsTheAskingSampleFirstThenTheFirstTwo) {
    const auto now = Clock::now();
    const QList<LiveSession> samples = SessionStore::fakes(3, now);
    ASSERT_EQ(samples.size(), 3);
    struct Case {
        int agents;
        bool asking;
        QStringList ids;
    } cases[] = {
        {4, true, {samples[2].id, samples[0].id, samples[1].id}},
        {0, true, {samples[2].id}},
        {1, false, {samples[0].id}},
        {2, true, {samples[2].id, samples[0].id}},
        {0, false, {}},
    };
    for (const Case& c : cases) {
        view->setDemo(demo(c.agents, c.asking));
        EXPECT_EQ(shownIds(), c.ids) << c.agents << " agents, asking " << c.asking;
        view->setDemo(std::nullopt);
    }
}

TEST_F(IslandContentsTest, RealContentsAreRecordedDuringADemoAndComeBackAfterIt) {
    auto card = std::make_shared<RecordingShelfCard>();
    view->setShelfCard(card);
    view->setSessions({session("real")});
    PillPreview::Demo d = demo(1, false);
    d.music = true;
    d.timer = true;
    view->setDemo(d);
    EXPECT_EQ(view->demo(), d);
    EXPECT_TRUE(view->musicOn());
    ASSERT_TRUE(view->live());
    EXPECT_EQ(view->live()->text, "4:12");
    EXPECT_EQ(view->live()->progress, 0.84);

    view->setDemo(d); // the same demo again changes nothing
    view->setShelfHeld(3);
    view->setSessions({session("a"), session("b")});
    view->setMusic(false, {});
    EXPECT_EQ(view->shelfHeld(), 0) << "only recorded while the demo shows";
    EXPECT_EQ(view->real().shelf, 3);
    EXPECT_TRUE(view->musicOn());
    EXPECT_NE(shownIds(), (QStringList{"a", "b"}));

    view->setDemo(std::nullopt);
    EXPECT_EQ(shownIds(), (QStringList{"a", "b"}));
    EXPECT_FALSE(view->musicOn());
    EXPECT_FALSE(view->live());
    EXPECT_EQ(view->shelfHeld(), 3);
    land();
    LayerPtr badge;
    for (const LayerPtr& layer : view->stage().petsLayer()->sublayers())
        if (layer->name() == "shelfBadge") badge = layer;
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->opacity(), 1) << "the held files' badge fades in when the demo ends";
    EXPECT_EQ(badge->contents().pixelColor(0, 0).red(), 3) << "the badge shows the count";
    const Span zone = NotchLayout::wideSlots(metrics, view->geometry().width, 94, PillPlacement::standard(), false,
                                             true, false, 0)
                          .shelfZone;
    EXPECT_EQ(badge->frame().left(), zone.lower);
}

TEST_F(IslandContentsTest, MusicPeekSizesTheChipOnceAndLeavingPeekClosesIt) {
    MusicCard card;
    card.title = "Song";
    card.artist = "Band";
    card.playing = true;
    view->setPeek({});
    view->to(IslandMode::peek, false);
    land();
    view->setMusicPeek(card);
    EXPECT_TRUE(view->isMoving()) << "a new chip size morphs from peek to peek";
    const double t = NotchLayout::pillHeight() + 6;
    EXPECT_EQ(view->geometry().peek.height, std::ceil(t + 90));
    EXPECT_FALSE(view->musicPeekCard().layer()->hidden());
    EXPECT_EQ(view->musicPeekCard().body(),
              QRectF(view->geometry().peek.left + 18, view->geometry().height - t - 76,
                     view->geometry().peek.width() - 36, 76));
    EXPECT_FALSE(view->glow().tone()) << "the music card carries no glow";
    // However narrow the pill, the title has room for more than its first letter.
    EXPECT_GE(view->musicPeekCard().title()->frame().width(), 140);
    land();
    view->setMusicPeek(card);
    EXPECT_FALSE(view->isMoving()) << "the same size again does not replan";
    EXPECT_EQ(view->hoverTarget({view->geometry().width / 2, t + 30}), IslandHover::of(IslandHover::Kind::music));

    view->to(IslandMode::collapsed, false);
    EXPECT_FALSE(view->musicPeek());
    EXPECT_TRUE(view->musicPeekCard().layer()->hidden());
}

TEST_F(IslandContentsTest, ShelfPeekSizesByLookAndAnswersClicksInTheCard) {
    auto card = std::make_shared<RecordingShelfCard>();
    view->setShelfCard(card);
    const double pillW = view->geometry().pill.width(), P = NotchLayout::pillHeight();
    const double widest = NotchLayout::chipMax(metrics, view->geometry().width);
    const QList<ShelfPeekFile> files{{"1", "a.txt", QUrl::fromLocalFile("/tmp/a.txt")},
                                     {"2", "b.txt", std::nullopt},
                                     {"3", "c.txt", std::nullopt}};
    struct Case {
        IslandShelfCard::Look look;
        double height, width;
        bool glow;
    } cases[] = {
        {IslandShelfCard::Look::files(), P + 60, std::max(240.0, pillW + 40), false},
        {IslandShelfCard::Look::target(false), 96, std::min(pillW + 56, widest), true},
        {IslandShelfCard::Look::target(true), 108, std::min(pillW + 88, widest), true},
    };
    view->to(IslandMode::peek, true);
    for (const Case& c : cases) {
        view->setShelfPeek(c.look, files, std::nullopt, false);
        land();
        const Shape& peek = view->geometry().peek;
        EXPECT_EQ(peek.height, c.height);
        EXPECT_EQ(peek.width(), std::max(c.width, pillW + 40));
        EXPECT_EQ(card->shown, c.look);
        EXPECT_EQ(bool(view->glow().tone()), c.glow);
    }
    const double h = 108 - (P + 2) - 12;
    EXPECT_EQ(card->rect, QRectF(view->geometry().peek.left + 14, view->geometry().height - (P + 2) - h,
                                 view->geometry().peek.width() - 28, h));
    view->setShelfPeek(IslandShelfCard::Look::files(), files, 0, false);
    land();
    EXPECT_EQ(card->rect, QRectF(view->geometry().peek.left, view->geometry().height - (P + 6) - 40,
                                 view->geometry().peek.width(), 40));
    std::optional<IslandShelfCard::Hit> hit;
    view->onShelf = [&](IslandShelfCard::Hit h) { hit = h; };
    int clicks = 0;
    view->onPillClick = [&] { ++clicks; };
    const QPointF inCard(card->rect.center().x(), view->height() - card->rect.center().y());
    mouse(QEvent::MouseButtonPress, inCard);
    mouse(QEvent::MouseButtonRelease, inCard);
    EXPECT_EQ(hit, std::nullopt) << "one click on a file only picks it up";
    mouse(QEvent::MouseButtonDblClick, inCard);
    EXPECT_EQ(hit, (IslandShelfCard::Hit{IslandShelfCard::Hit::Kind::file, 1}));
    EXPECT_EQ(clicks, 0);

    view->setPeek({});
    EXPECT_FALSE(view->shelfPeek()) << "a notice peek ends the shelf peek";
    EXPECT_TRUE(card->layer()->hidden());
}

TEST_F(IslandContentsTest, TuckedPillRestsFlatAndWatchesThePointerWhileShown) {
    const Shape pill = view->geometry().pill;
    QPoint pointer(0, 0);
    view->pointerPos = [&] { return view->mapToGlobal(pointer); };
    view->offscreen = [] { return false; };
    std::vector<std::optional<IslandHover>> hovers;
    view->onHover = [&](std::optional<IslandHover> h) { hovers.push_back(h); };
    view->show();
    EXPECT_FALSE(view->bareWatching()) << "a pill with contents needs no watch";

    view->setTucked(true, false);
    EXPECT_TRUE(view->tucked());
    land();
    EXPECT_EQ(view->geometry().rest, (Shape{pill.left, pill.right, 0}));
    EXPECT_EQ(presented(view->stage().maskLayer(), "bounds.size.height"), 0);
    EXPECT_TRUE(view->bareWatching());
    pointer = QPoint(int(view->width() / 2), 2);
    QEventLoop loop;
    QTimer::singleShot(80, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(hovers, (std::vector<std::optional<IslandHover>>{IslandHover::of(IslandHover::Kind::panel)}));

    view->to(IslandMode::expanded, true);
    EXPECT_FALSE(view->bareWatching()) << "the open panel gets its own pointer events";
    view->to(IslandMode::collapsed, true);
    EXPECT_TRUE(view->bareWatching());
    view->hide();
    EXPECT_FALSE(view->bareWatching());
    view->show();
    view->setTucked(false, true);
    EXPECT_TRUE(view->bareWatching()) << "armed, the watch stays for the pointer's return";
    view->setTucked(false, false);
    EXPECT_FALSE(view->bareWatching());
    land();
    EXPECT_EQ(view->geometry().rest, pill);
}

} // namespace
} // namespace vetra
