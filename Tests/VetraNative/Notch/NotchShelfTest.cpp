// The shelf under the notch: file drags seen on the desktop, drops on the island, the shelf
// card, and the keys, menu and preview of the summoned shelf, against a stand-in island,
// clock, drag feed, store and previewer.
#include "VetraNative/Notch/NotchController.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Notch/DragWatch.h"

#include "Support/ContextStandIns.h"
#include "Support/FakeNotch.h"

#include <gtest/gtest.h>
#include <QRect>

using namespace vetra;
using test::FakeIsland;
using test::FakeKeys;
using test::FakeTimers;
using Phase = ShelfPeekState::Phase;
using ShelfLook = IslandShelfCard::Look;

namespace {

// Drags told by hand; the files question is answered when the test says.
class FakeFeed : public DragFeed {
public:
    Hooks hooks;
    std::function<void(bool)> answer;
    int asked = 0;
    bool start(Hooks h) override {
        hooks = std::move(h);
        return true;
    }
    void askFiles(std::function<void(bool)> a) override {
        ++asked;
        answer = std::move(a);
    }
};

class FakePreviewer : public FilePreviewer {
public:
    bool works = true;
    QList<QUrl> shown;
    int closes = 0;
    bool show(const QUrl& file) override {
        if (works) shown << file;
        return works;
    }
    void close() override { ++closes; }
    QRect window; // where its preview window stands on the screen
    bool windowAt(const QPoint& point) override { return window.contains(point); }
};

ShelfPeekFile file(const QString& id, bool withUrl = true) {
    return {id, id + QStringLiteral(".pdf"),
            withUrl ? std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/") + id + QStringLiteral(".pdf")))
                    : std::nullopt};
}

struct ShelfRig {
    TileContext ctx;
    FakeKeys keys;
    FakeTimers* timers = nullptr;
    FakeFeed* feed = nullptr;
    FakeIsland island;
    FakePreviewer previewer;
    QList<QUrl> opened, revealed;
    ShelfPreview look{&previewer, [this](const QUrl& u) { opened << u; }};
    QList<ShelfPeekFile> store;
    bool keepDrops = true;
    QList<QList<QUrl>> drops;
    std::function<void()> storeChanged;
    std::function<void()> clickedAway;
    int clickWatches = 0, clickStops = 0;
    test::RecordingTabs tabs{ctx};
    QList<ShelfMenuItem> menu;
    std::unique_ptr<NotchController> c;

    explicit ShelfRig(QList<ShelfPeekFile> held = {}) : store(std::move(held)) {
        NotchController::Deps d;
        d.ctx = &ctx;
        d.keys = &keys;
        auto t = std::make_unique<FakeTimers>();
        timers = t.get();
        d.timers = std::move(t);
        auto f = std::make_unique<FakeFeed>();
        feed = f.get();
        d.dragFeed = std::move(f);
        d.pillRect = [] { return std::optional<QRectF>(QRectF(540, 0, 200, 32)); };
        d.shelfFiles = [this] { return store; };
        d.shelfDrop = [this](const QList<QUrl>& urls) {
            drops << urls;
            if (!keepDrops) return false;
            for (const QUrl& u : urls) store.prepend({u.fileName(), u.fileName(), u});
            return true;
        };
        d.shelfRemove = [this](const QString& id) {
            store.removeIf([&](const ShelfPeekFile& f) { return f.id == id; });
            if (storeChanged) storeChanged();
        };
        d.watchShelf = [this](std::function<void()> f) { storeChanged = std::move(f); };
        d.openFile = [this](const QUrl& u) { opened << u; };
        d.revealFile = [this](const QUrl& u) { revealed << u; };
        d.quickLook = &look;
        d.watchShelfClicks = [this](std::function<void()> f) {
            ++clickWatches;
            clickedAway = std::move(f);
        };
        d.stopShelfClicks = [this] { ++clickStops; };
        d.popMenu = [this](const QList<ShelfMenuItem>& items, QPoint) { menu = items; };
        c = std::make_unique<NotchController>(std::move(d));
        c->setIsland(&island);
        c->wireContext();
        c->startDragWatch();
    }
    IslandMode mode() const { return island.mode_; }
    std::optional<ShelfLook> shownLook() const {
        if (island.shelfShown.isEmpty()) return std::nullopt;
        return island.shelfShown.last().look;
    }
    // A file drag: the feed tells a new drag, the owner says it carries files.
    void fileDrag(QPoint at) {
        feed->hooks.began();
        feed->hooks.moved(at);
        feed->answer(true);
    }
    void summonWith(int files) {
        for (int i = 0; i < files; ++i) store << file(QString::number(i));
        storeChanged();
        c->toggleShelf();
    }
};

} // namespace

// ---- the desktop-wide drag watch

TEST(DragWatch, OnlyAFileDragReachesTheNotchAndOnlyItsReleaseEndsIt) {
    struct Case {
        const char* name;
        bool began;           // a new owner took the drag selection (a window drag never does)
        std::optional<bool> files; // the owner's answer
        bool answerLate;      // the answer comes after the button went up
        int moves, ends;
    };
    for (const Case& k : {
             Case{"a window drag", false, std::nullopt, false, 0, 0},
             Case{"a text drag", true, false, false, 0, 0},
             Case{"a file drag", true, true, false, 3, 1},
             Case{"an owner that never answers", true, std::nullopt, false, 0, 0},
             Case{"an answer after the release", true, true, true, 0, 0},
         }) {
        SCOPED_TRACE(k.name);
        auto owned = std::make_unique<FakeFeed>();
        FakeFeed* feed = owned.get();
        DragWatch watch(std::move(owned));
        QList<QPointF> moves;
        int ends = 0;
        watch.onMove = [&](QPointF at) { moves << at; };
        watch.onEnd = [&] { ++ends; };
        watch.start();
        if (k.began) feed->hooks.began();
        feed->hooks.moved({10, 10}); // before the answer: remembered only
        if (k.files && !k.answerLate) feed->answer(*k.files);
        feed->hooks.moved({20, 20});
        feed->hooks.moved({30, 30});
        feed->hooks.released();
        if (k.files && k.answerLate) feed->answer(*k.files);
        EXPECT_EQ(moves.size(), k.moves);
        if (k.moves == 3) {
            EXPECT_EQ(moves.first(), QPointF(10, 10));
        }
        EXPECT_EQ(ends, k.ends);
        EXPECT_EQ(feed->asked, k.began ? 1 : 0);
    }
}

TEST(DragWatch, AnAnswerAboutAnEarlierDragIsNotTakenForTheNextOne) {
    auto owned = std::make_unique<FakeFeed>();
    FakeFeed* feed = owned.get();
    DragWatch watch(std::move(owned));
    int moves = 0;
    watch.onMove = [&](QPointF) { ++moves; };
    watch.start();
    feed->hooks.began();
    auto first = feed->answer;
    feed->hooks.began(); // a new owner before the first answered
    first(true);
    feed->hooks.moved({5, 5});
    EXPECT_EQ(moves, 0);
    EXPECT_FALSE(watch.files());
}

TEST(FileDrags, AUriListNamesFilesOnlyWithALocalFile) {
    struct Case {
        QByteArray list;
        bool files;
    };
    for (const Case& k : {Case{"file:///home/a/report.pdf\r\n", true},
                          Case{"# a comment\r\nhttps://example.com/\r\nfile:///tmp/x%20y\r\n", true},
                          Case{"https://example.com/a.pdf\r\n", false}, Case{"", false},
                          Case{"not a url at all", false}}) {
        SCOPED_TRACE(k.list.toStdString());
        EXPECT_EQ(XdndDragFeed::namesFiles(k.list), k.files);
    }
}

// ---- the road of a file drag

TEST(NotchShelf, AFileDragGrowsTheTargetTurnsItOverAndADropKeepsTheFiles) {
    ShelfRig r;
    r.fileDrag({640, 100});
    EXPECT_EQ(r.c->shelf().phase, Phase::dragNear);
    EXPECT_EQ(r.shownLook(), ShelfLook::target(false));
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_TRUE(r.c->away().open); // a drag near the pill keeps it out
    r.feed->hooks.moved({640, 40});
    EXPECT_EQ(r.shownLook(), ShelfLook::target(true));
    // Points inside the same zone send nothing more.
    const auto shown = r.island.shelfShown.size();
    r.feed->hooks.moved({645, 45});
    EXPECT_EQ(r.island.shelfShown.size(), shown);

    r.feed->hooks.released();
    r.timers->advance(0.1);
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))};
    EXPECT_TRUE(r.c->filesDropped(urls));
    r.timers->advance(1); // the drop cancelled the drag's pending end
    EXPECT_EQ(r.c->shelf().phase, Phase::holding);
    EXPECT_EQ(r.c->heldFiles().size(), 2);
    EXPECT_EQ(r.shownLook(), ShelfLook::files());
    EXPECT_EQ(r.island.shelfHeld, 2);
    EXPECT_EQ(r.c->dragZone(), DragZone::far);
    // The store's change after the drop leaves the card open.
    r.storeChanged();
    EXPECT_EQ(r.c->shelf().phase, Phase::holding);
    EXPECT_EQ(r.mode(), IslandMode::peek);
}

TEST(NotchShelf, ADropTheShelfRefusesSettlesAsAnEndedDrag) {
    ShelfRig r;
    r.keepDrops = false;
    r.fileDrag({640, 40});
    EXPECT_FALSE(r.c->filesDropped({QUrl::fromLocalFile(QStringLiteral("/tmp/gone"))}));
    EXPECT_EQ(r.c->shelf().phase, Phase::idle);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchShelf, DragsAreIgnoredWhileThePanelIsOpenButADropThereIsKept) {
    ShelfRig r;
    r.c->expand();
    r.fileDrag({640, 40});
    EXPECT_EQ(r.c->shelf().phase, Phase::idle);
    r.c->fileDragEntered();
    EXPECT_EQ(r.tabs.ids(), QStringList{QStringLiteral("shelf")});
    EXPECT_TRUE(r.c->filesDropped({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))}));
    EXPECT_EQ(r.drops.size(), 1);
    EXPECT_EQ(r.mode(), IslandMode::expanded);
}

TEST(NotchShelf, ADragEnteringTheIslandTurnsTheTargetOver) {
    ShelfRig r;
    r.c->fileDragEntered();
    EXPECT_EQ(r.c->shelf().phase, Phase::dragOver);
    EXPECT_EQ(r.shownLook(), ShelfLook::target(true));
}

TEST(NotchShelf, ADragTakesTheIslandFromAPeekButNeverFromAnAsk) {
    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask);
        ShelfRig r;
        if (ask) {
            PeekAsk a;
            a.id = QStringLiteral("a");
            a.ms = 10000;
            a.other = [] {};
            r.c->peekAsk(a);
            r.c->fileDragEntered(); // the island's own drop target still hears it
        } else {
            r.c->peekLine(QStringLiteral("Saved"), QStringLiteral("x"), 5000);
            r.fileDrag({640, 100});
        }
        EXPECT_EQ(r.island.shelfShown.isEmpty(), ask);
        EXPECT_EQ(r.c->peekingId().has_value(), ask);
    }
}

TEST(NotchShelf, EveryNewIslandStartsFromTheHeldFiles) {
    ShelfRig r({file(QStringLiteral("a")), file(QStringLiteral("b"))});
    EXPECT_EQ(r.c->shelf().phase, Phase::collapsed);
    EXPECT_EQ(r.c->shelf().count, 2);
    EXPECT_EQ(r.island.shelfHeld, 2);
    FakeIsland next;
    r.store.removeLast();
    r.c->setIsland(&next);
    EXPECT_EQ(next.shelfHeld, 1);
}

TEST(NotchShelf, HoveringTheBadgeOpensTheFilesAndLeavingClosesThemAfterAFifth) {
    ShelfRig r({file(QStringLiteral("a"))});
    r.c->hover(IslandHover::of(IslandHover::Kind::shelf));
    EXPECT_EQ(r.c->shelf().phase, Phase::holding);
    EXPECT_EQ(r.shownLook(), ShelfLook::files());
    r.c->hover(std::nullopt);
    r.timers->advance(0.19);
    EXPECT_EQ(r.mode(), IslandMode::peek);
    r.timers->advance(0.02);
    EXPECT_EQ(r.c->shelf().phase, Phase::collapsed);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchShelf, CardClicksFoldOpenThePanelOrOpenAFile) {
    ShelfRig r({file(QStringLiteral("a")), file(QStringLiteral("b"), false)});
    r.c->hover(IslandHover::of(IslandHover::Kind::shelf));
    r.c->shelfHit({IslandShelfCard::Hit::Kind::file, 0});
    r.c->shelfHit({IslandShelfCard::Hit::Kind::file, 1}); // no URL: nothing opens
    r.c->shelfHit({IslandShelfCard::Hit::Kind::file, 7});
    EXPECT_EQ(r.opened, QList<QUrl>{*file(QStringLiteral("a")).url});
    r.c->shelfHit({IslandShelfCard::Hit::Kind::collapse});
    EXPECT_EQ(r.c->shelf().phase, Phase::collapsed);
    r.c->shelfHit({IslandShelfCard::Hit::Kind::open});
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    EXPECT_EQ(r.tabs.ids(), QStringList{QStringLiteral("shelf")});
}

// ---- the summoned shelf

TEST(NotchShelf, SummoningTakesTheKeyboardAndASecondToggleGivesItBack) {
    ShelfRig r;
    r.c->toggleShelf();
    EXPECT_TRUE(r.c->shelf().summoned);
    EXPECT_EQ(r.shownLook(), ShelfLook::target(false)); // the empty shelf invites a drop
    EXPECT_TRUE(r.island.shelfShown.last().summoned);
    EXPECT_TRUE(r.c->keyboard().keyboardHeld());
    EXPECT_TRUE(r.c->shelfKeysHeld());
    EXPECT_EQ(r.clickWatches, 1);
    r.c->toggleShelf();
    EXPECT_FALSE(r.c->shelf().summoned);
    EXPECT_FALSE(r.c->keyboard().keyboardHeld());
    EXPECT_FALSE(r.c->shelfKeysHeld());
    EXPECT_EQ(r.clickStops, 1);
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
}

TEST(NotchShelf, ThePlainKeysAreNeverTakenFromTheDesktop) {
    ShelfRig r;
    r.summonWith(2);
    // Only Escape is held desktop-wide; arrows, Space, Return and Backspace act in the notch
    // window, which has the keyboard while the shelf is summoned.
    EXPECT_EQ(r.keys.held.size(), 1u);
    EXPECT_EQ(r.keys.held.count(QStringLiteral("Escape")), 1u);
    EXPECT_TRUE(r.c->shelfKey(QStringLiteral("Right")));
    EXPECT_EQ(r.c->shelfSelected(), 1);
    r.c->toggleShelf();
    EXPECT_TRUE(r.keys.held.empty());
    EXPECT_FALSE(r.c->shelfKey(QStringLiteral("Left"))); // not summoned: the key is not ours
}

TEST(NotchShelf, ReleasingTheShelfKeysLeavesAnEscapeHeldByAnAsk) {
    ShelfRig r;
    QStringList answers;
    PeekAsk a;
    a.id = QStringLiteral("a");
    a.ms = 10000;
    a.escapable = true;
    a.other = [&] { answers << QStringLiteral("other"); };
    r.c->peekAsk(a);
    ASSERT_TRUE(r.c->askEscapeHeld());
    r.summonWith(1);
    r.c->toggleShelf();
    EXPECT_TRUE(r.c->askEscapeHeld());
    EXPECT_TRUE(r.keys.press(QStringLiteral("Escape")));
    EXPECT_EQ(answers, QStringList{QStringLiteral("other")});
}

TEST(NotchShelf, ArrowsMoveTheSelectionWithinTheHeldFiles) {
    struct Case {
        std::optional<int> from;
        const char* key;
        std::optional<int> to;
        bool relaid;
    };
    for (const Case& k : {Case{std::nullopt, "Right", 0, true}, Case{std::nullopt, "Left", 0, true},
                          Case{0, "Right", 1, true}, Case{1, "Down", 2, true}, Case{2, "Right", 2, false},
                          Case{0, "Left", 0, false}, Case{2, "Up", 1, true}}) {
        SCOPED_TRACE(std::string(k.key) + " from " + (k.from ? std::to_string(*k.from) : "none"));
        ShelfRig r;
        r.summonWith(3);
        // Summoning selects the first file; walk to the case's start.
        if (!k.from) {
            r.store.clear();
            r.storeChanged();
            r.store = {file(QStringLiteral("0")), file(QStringLiteral("1")), file(QStringLiteral("2"))};
            r.storeChanged();
        } else {
            for (int i = 0; i < *k.from; ++i) r.c->shelfKey(QStringLiteral("Right"));
        }
        ASSERT_EQ(r.c->shelfSelected(), k.from);
        const auto shown = r.island.shelfShown.size();
        r.c->shelfKey(QString::fromLatin1(k.key));
        EXPECT_EQ(r.c->shelfSelected(), k.to);
        EXPECT_EQ(r.island.shelfShown.size() > shown, k.relaid);
        if (k.relaid) {
            EXPECT_EQ(r.island.shelfShown.last().selected, k.to);
        }
    }
}

TEST(NotchShelf, SpaceAndReturnPreviewTheSelectedFileAndTheArrowsMoveThePreview) {
    for (const char* key : {"Space", "Return"}) {
        SCOPED_TRACE(key);
        ShelfRig r;
        r.summonWith(3);
        const QString k = QString::fromLatin1(key);
        r.c->shelfKey(k);
        ASSERT_TRUE(r.look.visible());
        EXPECT_EQ(r.previewer.shown.last(), *r.store[0].url);
        r.c->shelfKey(QStringLiteral("Down"));
        EXPECT_EQ(r.previewer.shown.last(), *r.store[1].url);
        EXPECT_EQ(r.island.shelfShown.last().selected, 1);
        r.c->shelfKey(k);
        EXPECT_FALSE(r.look.visible());
        EXPECT_EQ(r.previewer.closes, 1);
    }
}

TEST(NotchShelf, EscapeClosesThePreviewFirstThenTheShelf) {
    ShelfRig r;
    r.summonWith(1);
    r.c->shelfKey(QStringLiteral("Space"));
    EXPECT_TRUE(r.keys.press(QStringLiteral("Escape")));
    EXPECT_FALSE(r.look.visible());
    EXPECT_TRUE(r.c->shelf().summoned);
    EXPECT_TRUE(r.keys.press(QStringLiteral("Escape")));
    EXPECT_FALSE(r.c->shelf().summoned);
    EXPECT_FALSE(r.c->shelfKeysHeld());
    EXPECT_TRUE(r.keys.held.empty());
}

TEST(NotchShelf, ThePreviewSkipsFilesThatCannotBeFound) {
    ShelfRig r;
    r.store = {file(QStringLiteral("a"), false), file(QStringLiteral("b")), file(QStringLiteral("c"))};
    r.storeChanged();
    r.c->toggleShelf();
    r.c->shelfKey(QStringLiteral("Right"));
    r.c->shelfKey(QStringLiteral("Right"));
    r.c->shelfKey(QStringLiteral("Space"));
    EXPECT_EQ(r.look.urls().size(), 2);
    EXPECT_EQ(r.look.current(), 1);
    // The first file has nothing to preview.
    r.c->shelfKey(QStringLiteral("Space"));
    r.c->shelfKey(QStringLiteral("Left"));
    r.c->shelfKey(QStringLiteral("Left"));
    const auto previews = r.previewer.shown.size();
    r.c->shelfKey(QStringLiteral("Space"));
    EXPECT_EQ(r.previewer.shown.size(), previews);
}

TEST(NotchShelf, WithoutAPreviewerTheFileOpensWithItsApplication) {
    ShelfRig r;
    r.previewer.works = false;
    r.summonWith(1);
    r.c->shelfKey(QStringLiteral("Space"));
    EXPECT_FALSE(r.look.visible());
    EXPECT_EQ(r.opened, QList<QUrl>{*r.store[0].url});
}

TEST(NotchShelf, BackspaceRemovesTheSelectedFileAndTheSelectionFollows) {
    ShelfRig r;
    r.summonWith(3);
    r.c->shelfKey(QStringLiteral("Right"));
    r.c->shelfKey(QStringLiteral("Right"));
    r.c->shelfKey(QStringLiteral("Backspace")); // the last: the selection moves to the new last
    EXPECT_EQ(r.c->heldFiles().size(), 2);
    EXPECT_EQ(r.c->shelfSelected(), 1);
    r.c->shelfKey(QStringLiteral("Backspace"));
    r.c->shelfKey(QStringLiteral("Backspace"));
    EXPECT_TRUE(r.c->heldFiles().isEmpty());
    EXPECT_EQ(r.c->shelfSelected(), std::nullopt);
    // The summoned empty shelf shows the target again.
    EXPECT_EQ(r.shownLook(), ShelfLook::target(false));
    EXPECT_EQ(r.island.shelfHeld, 0);
}

TEST(NotchShelf, AClickElsewhereDismissesTheShelf) {
    ShelfRig r;
    r.summonWith(1);
    ASSERT_TRUE(r.clickedAway);
    r.clickedAway();
    EXPECT_FALSE(r.c->shelf().summoned);
    EXPECT_FALSE(r.c->shelfKeysHeld());
    EXPECT_EQ(r.clickStops, 1);
}

TEST(NotchShelf, OpeningThePanelDismissesTheShelfAndSettlingHandsTheKeyboardBack) {
    ShelfRig r;
    r.summonWith(1);
    r.c->expand();
    EXPECT_FALSE(r.c->shelf().summoned);
    EXPECT_FALSE(r.c->keyboard().keyboardHeld());
    // A field of the open panel holds the keys; closing the panel ends its lease.
    QObject field;
    KeyboardLease typing = r.c->keyboard().takeKeyboard(&field);
    ASSERT_TRUE(typing.held());
    r.c->collapse();
    r.c->settled(IslandMode::collapsed);
    EXPECT_FALSE(typing.held());
    EXPECT_FALSE(r.c->keyboard().keyboardHeld());
}

TEST(NotchShelf, AFileWithoutALocationCanOnlyBeRemovedFromItsMenu) {
    ShelfRig r;
    r.summonWith(0);
    r.store = {file(QStringLiteral("gone"), false)};
    r.storeChanged();
    r.c->shelfMenu(0, {10, 10});
    // Nothing here sends a file to another device, so no such item is offered.
    QStringList titles;
    for (const ShelfMenuItem& item : r.menu)
        titles << item.title;
    ASSERT_EQ(titles.join(u'|').toStdString(), "Open|Preview|Show in Folder||Remove from the Shelf");
    QStringList enabled;
    for (const ShelfMenuItem& item : r.menu)
        if (!item.separator() && item.enabled) enabled << item.title;
    EXPECT_EQ(enabled, QStringList{QStringLiteral("Remove from the Shelf")});
    r.menu.last().action();
    EXPECT_TRUE(r.c->heldFiles().isEmpty());
}

TEST(NotchShelf, AMenuActsOnTheFileItWasOpenedFor) {
    ShelfRig r;
    r.summonWith(2);
    r.c->shelfMenu(1, {10, 10});
    const auto menu = r.menu;
    r.store.removeFirst(); // the list changes under the open menu
    r.storeChanged();
    menu[0].action(); // Open
    menu[2].action(); // Show in Folder
    EXPECT_EQ(r.opened, QList<QUrl>{*file(QStringLiteral("1")).url});
    EXPECT_EQ(r.revealed, QList<QUrl>{*file(QStringLiteral("1")).url});
    r.c->shelfMenu(5, {0, 0}); // outside the list: no menu
    EXPECT_EQ(r.menu.size(), menu.size());
}

TEST(NotchShelf, PassingOverABubbleWaitsBeforeActing) {
    for (const bool bubble : {false, true}) {
        SCOPED_TRACE(bubble);
        ShelfRig r;
        if (bubble) r.island.bubbleKind = PillFit::Bubble::agents;
        int ran = 0;
        r.c->passOver([&] { ++ran; });
        EXPECT_EQ(ran, bubble ? 0 : 1);
        r.timers->advance(0.18);
        EXPECT_EQ(ran, 1);
    }
}

TEST(NotchShelf, EveryModeChangeDecidesAgainWhetherThePanelCountsAsOpen) {
    ShelfRig r;
    r.island.mode_ = IslandMode::expanded;
    r.c->syncAwayOpen();
    EXPECT_TRUE(r.c->away().open);
    r.island.mode_ = IslandMode::collapsed;
    r.c->syncAwayOpen();
    EXPECT_FALSE(r.c->away().open);
    r.summonWith(1);
    r.island.mode_ = IslandMode::collapsed;
    r.c->syncAwayOpen();
    EXPECT_TRUE(r.c->away().open) << "a summoned shelf keeps the pill out as the open panel does";
}

// A click in the preview of a held file lands on the previewer's own window: it is the
// shelf's while the preview shows, and only then.
TEST(ShelfPreviewCovers, ThePreviewWindowCountsOnlyWhileItShows) {
    FakePreviewer previewer;
    previewer.window = QRect(400, 200, 600, 500);
    ShelfPreview look(&previewer, [](const QUrl&) {});
    const QPoint inPreview(700, 450), elsewhere(100, 700);
    EXPECT_FALSE(look.covers(inPreview)) << "no preview yet";
    look.show({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))}, 0);
    ASSERT_TRUE(look.visible());
    EXPECT_TRUE(look.covers(inPreview));
    EXPECT_FALSE(look.covers(elsewhere));
    look.close();
    EXPECT_FALSE(look.covers(inPreview));
}
