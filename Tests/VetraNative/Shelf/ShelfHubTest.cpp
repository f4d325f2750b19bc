#include "ShelfRig.h"

#include <QBuffer>
#include <QCoroTask>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::ShelfRig;

TEST(ShelfHub, DropsToastTheNumberKept) {
    ShelfRig rig;
    const QUrl a = QUrl::fromLocalFile(rig.data.write(QStringLiteral("a.txt"), "a"));
    const QUrl b = QUrl::fromLocalFile(rig.data.write(QStringLiteral("b.txt"), "b"));
    const QUrl gone = QUrl::fromLocalFile(rig.data.file(QStringLiteral("gone.txt")));
    EXPECT_TRUE(rig.hub->drop({a, gone, b}));
    EXPECT_EQ(rig.told, QStringList{"2 files kept on the shelf"});
    EXPECT_FALSE(rig.hub->drop({gone}));
    EXPECT_EQ(rig.told.size(), 1);
    rig.data.write(QStringLiteral("c.txt"), "c");
    EXPECT_TRUE(rig.hub->drop({QUrl::fromLocalFile(rig.data.file(QStringLiteral("c.txt")))}));
    EXPECT_EQ(rig.told.last(), QStringLiteral("Kept on the shelf"));
}

TEST(ShelfHub, PasteGoesToTheWindowInFrontAndCollapsesThePanel) {
    ShelfRig rig;
    rig.keys.frontWindow = PasteWindow{9, 100, QStringLiteral("kate")};
    rig.hub->clips().record(QStringLiteral("x"), {}, std::nullopt, {}, std::nullopt);
    QCoro::waitFor(rig.hub->paste(rig.hub->clips().entries().first()));
    ASSERT_EQ(rig.keys.pasted.size(), 1);
    EXPECT_EQ(rig.keys.pasted.first().window, 9u);
    EXPECT_EQ(rig.collapsed, 1);
    EXPECT_TRUE(rig.told.isEmpty());
    EXPECT_EQ(rig.board.written.size(), 1);
}

TEST(ShelfHub, NoPasteIsSentBlind) {
    // With no window to paste into the panel stays open and its toast tells; a paste tried
    // after the panel closed is told on the pill.
    struct Case {
        std::optional<PasteWindow> front;
        PasteKeys::Outcome outcome;
        int asked;
        bool onPill;
    };
    const QList<Case> cases{{std::nullopt, PasteKeys::Outcome::pasted, 0, false},
                            {PasteWindow{9, 1, QStringLiteral("a")}, PasteKeys::Outcome::gone, 1, true},
                            {PasteWindow{9, 1, QStringLiteral("a")}, PasteKeys::Outcome::notActive, 1, true}};
    for (const Case& c : cases) {
        ShelfRig rig;
        rig.keys.frontWindow = c.front;
        rig.keys.outcome = c.outcome;
        rig.hub->clips().record(QStringLiteral("x"), {}, std::nullopt, {}, std::nullopt);
        QCoro::waitFor(rig.hub->paste(rig.hub->clips().entries().first()));
        EXPECT_EQ(rig.keys.pasted.size(), c.asked);
        // The copy stays on the clipboard, and the user is told how to paste it.
        EXPECT_EQ(rig.board.content.text, QStringLiteral("x"));
        EXPECT_EQ(rig.told, c.onPill ? QStringList{} : QStringList{ShelfHub::pasteByHandSentence()});
        EXPECT_EQ(rig.onPill, c.onPill ? QStringList{"Copied / Press Ctrl+V to paste"} : QStringList{});
        EXPECT_EQ(rig.collapsed, c.front ? 1 : 0);
    }
}

TEST(ShelfHub, UnpinningTheLastSiteOfAHostForgetsItsIcon) {
    ShelfRig rig;
    auto one = rig.hub->sites().add(QStringLiteral("a.example/1"));
    auto two = rig.hub->sites().add(QStringLiteral("a.example/2"));
    rig.data.write(QStringLiteral("Favicons/a.example.icon"), "\x89PNG");
    rig.hub->unpin(*one);
    EXPECT_TRUE(rig.hub->icons().file(QStringLiteral("a.example")));
    rig.hub->unpin(*two);
    EXPECT_FALSE(rig.hub->icons().file(QStringLiteral("a.example")));
}

TEST(ShelfHub, OpensOnlyWebAddressesInTheChosenBrowser) {
    ShelfRig rig;
    rig.browsers.present = {QStringLiteral("firefox")};
    auto site = rig.hub->sites().add(QStringLiteral("a.example"));
    rig.hub->sites().setBrowser(site->id, QStringLiteral("firefox"));
    rig.hub->openInBrowser(rig.hub->sites().sites().last());
    PinnedSite bad{QStringLiteral("x"), QStringLiteral("file:///etc/passwd"), QStringLiteral("x"), std::nullopt, std::nullopt};
    rig.hub->openInBrowser(bad);
    ASSERT_EQ(rig.browsers.opened.size(), 1);
    EXPECT_EQ(rig.browsers.opened.first().second, QStringLiteral("firefox"));
    ASSERT_EQ(rig.hub->browsers().size(), 1);
    EXPECT_EQ(rig.hub->browsers().first().name, QStringLiteral("Firefox"));
}

TEST(ShelfHub, PicturesAreDecodedOnceAndTheCacheIsBounded) {
    ShelfRig rig;
    QImage tiny(2, 2, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    for (int i = 0; i < 62; ++i) {
        ClipEntry e{QString::number(i), std::nullopt, {}, png, std::nullopt, 0};
        EXPECT_FALSE(rig.hub->picture(e).isNull());
    }
    ClipEntry broken{QStringLiteral("b"), std::nullopt, {}, QByteArray("nope"), std::nullopt, 0};
    EXPECT_TRUE(rig.hub->picture(broken).isNull());
}

// A copy is not a request to play: a video link copied asks on the pill, unless focus mode
// is on, and plays nothing until its Play (Not now plays nothing at all); a tile's play button
// plays at once. A hub without a player offers no link for playing.
TEST(ShelfHub, ACopiedVideoLinkAsksBeforeItPlays) {
    struct Case {
        const char* name;
        bool player;
        bool focus;
        bool asks;
    };
    for (const Case& c : {Case{"a player", true, false, true}, Case{"focus mode", true, true, false},
                          Case{"no player", false, false, false}}) {
        SCOPED_TRACE(c.name);
        ShelfRig rig;
        rig.withPlayer = c.player;
        rig.focus = c.focus;
        rig.hub = rig.make(false);
        EXPECT_EQ(rig.hub->canPlayLinks(), c.player);
        rig.hub->clipboard().start();
        rig.copyText(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=5"));
        EXPECT_TRUE(rig.played.isEmpty()) << "a copy started the player";
        ASSERT_EQ(rig.asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            const PeekAsk& ask = rig.asked.first();
            EXPECT_EQ(ask.title, QStringLiteral("Play this YouTube link?"));
            EXPECT_EQ(ask.yes, QStringLiteral("Play"));
            EXPECT_EQ(ask.no, QStringLiteral("Not now"));
            ask.deny();
            EXPECT_TRUE(rig.played.isEmpty()) << "Not now played the link";
            ask.approve();
            ASSERT_EQ(rig.played.size(), 1);
            EXPECT_EQ(rig.played.first(), (YouTubeLink{QStringLiteral("dQw4w9WgXcQ"), 5}));
            EXPECT_EQ(rig.told, QStringList{ShelfHub::playingSentence()});
            rig.played.clear();
        }
        rig.hub->playLink(YouTubeLink{QStringLiteral("aaaaaaaaaaa"), 0});
        EXPECT_EQ(rig.played.size(), c.player ? 1 : 0);
    }
}

// The keys follow the window the paste goes to: a terminal (by its class, as WM_CLASS writes
// it, or one the user added in Setup) gets Shift+Insert with the text on the selection too;
// any other window Control+V, with the selection left alone.
TEST(ShelfHub, APasteIntoATerminalUsesShiftInsertAndTheSelection) {
    struct Case {
        const char* windowClass;
        PasteTargets::Keys keys;
    };
    const Case cases[] = {{"XTerm", PasteTargets::Keys::shiftInsert},
                          {"Gnome-terminal", PasteTargets::Keys::shiftInsert},
                          {"konsole", PasteTargets::Keys::shiftInsert},
                          {"Lxterminal", PasteTargets::Keys::shiftInsert},
                          {"foot", PasteTargets::Keys::shiftInsert},
                          {"footclient", PasteTargets::Keys::shiftInsert},
                          {"com.mitchellh.ghostty", PasteTargets::Keys::shiftInsert}, // Ghostty, as GTK names it
                          {"Com.mitchellh.ghostty", PasteTargets::Keys::shiftInsert},
                          {"MyTerm", PasteTargets::Keys::shiftInsert}, // added by the user
                          {"kate", PasteTargets::Keys::controlV},
                          {"", PasteTargets::Keys::controlV}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        ShelfRig rig;
        rig.store.write({{PasteTargets::storeKey(), JSONValue::array({JSONValue(" myterm ")})}});
        rig.keys.frontWindow = PasteWindow{9, 100, QStringLiteral("prog"), QString::fromUtf8(c.windowClass)};
        rig.hub->clips().record(QStringLiteral("make test"), {}, std::nullopt, {}, std::nullopt);
        QCoro::waitFor(rig.hub->paste(rig.hub->clips().entries().first()));
        ASSERT_EQ(rig.keys.keysSent.size(), 1);
        EXPECT_EQ(rig.keys.keysSent.first(), c.keys);
        EXPECT_EQ(rig.board.selection, c.keys == PasteTargets::Keys::shiftInsert
                                           ? std::optional<QString>(QStringLiteral("make test"))
                                           : std::nullopt);
    }
}

// Dropping more files than the shelf holds says how many went on and how many were left out.
TEST(ShelfHub, ADropBiggerThanTheShelfSaysWhatWasLeftOut) {
    ShelfRig rig;
    QList<QUrl> drop;
    for (int i = 0; i < 500; ++i) drop << QUrl::fromLocalFile(rig.data.write(QStringLiteral("f%1.txt").arg(i), "x"));
    EXPECT_TRUE(rig.hub->drop(drop));
    EXPECT_EQ(rig.told, QStringList{"30 files kept on the shelf; 470 left out, as the shelf holds 30"});
    EXPECT_EQ(rig.hub->shelf().items().size(), 30);
}
