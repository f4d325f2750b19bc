// The Clipboard and Sites tiles over a hub of fakes: their faces, the larger newest row, the
// sample, the foot that follows the switch, reordering sites and the pin form's answers;
// drawn light and dark (kept under VETRA_SHOTS when set).
#include "ShelfRig.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Shelf/Views/ClipboardTile.h"
#include "VetraNative/Shelf/Views/ShelfTiles.h"
#include "VetraNative/Shelf/Views/SitesTile.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Shelf/ClipboardWatcher.h"
#include "VetraNative/Theme/ThemeController.h"
#include "Support/CardShots.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QImage>

using namespace vetra;
using namespace vetra::test;

namespace {

struct ShelfTilesRig {
    TileContext ctx;
    ShelfRig shelf;
    TileList tiles = ShelfTilesNative::makeWith(*shelf.hub);
    Tile& tile(const QString& id) {
        for (const auto& t : tiles)
            if (t->spec().id == id) return *t;
        throw std::runtime_error("no tile");
    }
    ShelfTilesRig() {
        shelf.clock = double(QDateTime::currentMSecsSinceEpoch());
        shelf.hub->clipboard().start();
        ctx.setPanelOpen(true);
    }
    // The tile in its card, shown and laid out.
    std::unique_ptr<TileFrame> card(const QString& id) {
        Tile& t = tile(id);
        auto frame = std::make_unique<TileFrame>(t, ctx, 420, nullptr);
        frame->resize(int(t.spec().width) + 32, 420);
        frame->show();
        turnTheLoop();
        return frame;
    }
};

void keepShelfShot(QWidget& card, const QString& name) {
    turnTheLoop(); // laid out, the faces it replaced gone
    keepShot(drawAt2x(card), name);
}

QString schemeName() {
    return ThemeController::shared().current() == ThemeName::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// Off, empty (the sample, its newest row larger) and listing; the foot follows the switch.
TEST(ShelfTiles, TheClipboardTileShowsEachFaceAndTheNewestLarger) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        ShelfTilesRig rig;
        Tile& tile = rig.tile(QStringLiteral("clipboard"));
        const auto card = rig.card(QStringLiteral("clipboard"));
        TileFrame& frame = *card;
        auto* body = qobject_cast<ClipboardBody*>(frame.body());
        ASSERT_TRUE(body);
        auto* foot = frame.findChild<ClipboardFoot*>();
        ASSERT_TRUE(foot);

        rig.shelf.hub->clipboard().setEnabled(false);
        EXPECT_EQ(body->face(), ClipboardBody::Face::off);
        EXPECT_TRUE(foot->isHidden()) << "no foot while history is off";
        keepShelfShot(frame, QStringLiteral("clipboard-off-") + schemeName());

        rig.shelf.hub->clipboard().setEnabled(true);
        EXPECT_EQ(body->face(), ClipboardBody::Face::empty);
        EXPECT_FALSE(foot->isHidden());
        EXPECT_FALSE(foot->clear()->isEnabled()) << "nothing to clear";
        EXPECT_EQ(tile.meta(), QString());
        keepShelfShot(frame, QStringLiteral("clipboard-sample-") + schemeName());
        const QList<ClipEntry> sample = ClipboardBody::sample(1000);
        ASSERT_EQ(sample.size(), 5);
        EXPECT_EQ(ClipKinds::of(sample[1]), ClipKind::youtube) << "the sample's newest row is the video link";
        EXPECT_EQ(ClipKinds::of(sample[3]), ClipKind::files);

        rig.shelf.copyText(QStringLiteral("Meeting notes: ship the shelf on Friday, then the picker on Monday."));
        rig.shelf.copyText(QStringLiteral("https://www.debian.org/releases/"));
        rig.shelf.copyText(QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=42"));
        turnTheLoop();
        EXPECT_EQ(body->face(), ClipboardBody::Face::list);
        EXPECT_TRUE(foot->clear()->isEnabled());
        EXPECT_EQ(tile.meta(), QStringLiteral("3"));
        const QList<ClipRow*> rows = body->rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_TRUE(rows[0]->latest());
        EXPECT_FALSE(rows[1]->latest());
        EXPECT_GT(rows[0]->height(), rows[1]->height()) << "the newest stands larger";
        keepShelfShot(frame, QStringLiteral("clipboard-list-") + schemeName());

        // Forgetting from the hovered row removes only that copy.
        rows[1]->forget()->click();
        EXPECT_EQ(rig.shelf.hub->clips().entries().size(), 2);
        EXPECT_EQ(*rig.shelf.hub->clips().entries()[0].text, QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=42"));
        foot->clear()->click();
        EXPECT_EQ(body->face(), ClipboardBody::Face::empty);
    }
    ThemeController::shared().choose(ThemePref::light);
}

// The column of pinned sites: two to a row, the odd one on the left, the dashed globe when
// none is pinned; a site dropped on another takes its place; the pin form's sentences.
TEST(ShelfTiles, SitesSitTwoToARowAndMove) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        ShelfTilesRig rig;
        Tile& tile = rig.tile(QStringLiteral("sites"));
        const auto card = rig.card(QStringLiteral("sites"));
        TileFrame& frame = *card;
        auto* body = qobject_cast<SitesBody*>(frame.body());
        ASSERT_TRUE(body);
        EXPECT_EQ(tile.meta(), QStringLiteral("6"));
        const QList<SiteSlot*> six = body->siteSlots();
        ASSERT_EQ(six.size(), 6);
        EXPECT_EQ(six[0]->y(), six[1]->y()) << "two to a row";
        EXPECT_LT(six[0]->x(), six[1]->x());
        keepShelfShot(frame, QStringLiteral("sites-") + schemeName());

        rig.shelf.hub->sites().remove(QStringLiteral("default-notion"));
        turnTheLoop();
        const QList<SiteSlot*> five = body->siteSlots();
        ASSERT_EQ(five.size(), 5);
        EXPECT_EQ(five[4]->x(), five[0]->x()) << "the odd one keeps to the left";

        EXPECT_TRUE(rig.shelf.hub->sites().move(QStringLiteral("default-claude"), 0));
        turnTheLoop();
        EXPECT_EQ(body->siteSlots()[0]->site().id, QStringLiteral("default-claude"));

        EXPECT_EQ(body->pin(QStringLiteral("   ")), std::nullopt);
        EXPECT_EQ(body->pin(QStringLiteral("notaddress")), QStringLiteral("That is not a web address"));
        body->pinButton()->click();
        ASSERT_TRUE(body->popover()->presented());
        EXPECT_EQ(body->pin(QStringLiteral("lwn.net")), std::nullopt);
        EXPECT_FALSE(body->popover()->presented()) << "a pinned site closes the form";
        turnTheLoop();
        EXPECT_EQ(body->siteSlots().size(), 6);

        const QList<PinnedSite> pinned = rig.shelf.hub->sites().sites();
        for (const PinnedSite& s : pinned) rig.shelf.hub->unpin(s);
        turnTheLoop();
        EXPECT_TRUE(body->siteSlots().isEmpty());
        keepShelfShot(frame, QStringLiteral("sites-empty-") + schemeName());
        for (int i = 0; i < PinnedSites::max; ++i) rig.shelf.hub->sites().add(QStringLiteral("site%1.example").arg(i));
        EXPECT_EQ(body->pin(QStringLiteral("one-more.example")), QStringLiteral("That is all the pins there is room for"));
    }
    ThemeController::shared().choose(ThemePref::light);
}

// A card too short for every pinned site: its "+N more" counts the sites out of sight, not
// the rows of two they sit in, at each height that cuts some off.
TEST(ShelfTiles, SitesMoreCountsTheSitesOutOfSight) {
    ShelfTilesRig rig;
    rig.shelf.hub->sites().add(QStringLiteral("lwn.net"));
    ASSERT_EQ(rig.shelf.hub->sites().sites().size(), 7);
    Tile& tile = rig.tile(QStringLiteral("sites"));
    for (const int height : {220, 260, 300}) {
        SCOPED_TRACE(height);
        TileFrame frame(tile, rig.ctx, height, nullptr);
        frame.show();
        turnTheLoop();
        auto* body = qobject_cast<SitesBody*>(frame.body());
        ASSERT_TRUE(body);
        auto* list = body->findChild<TileScroll*>();
        ASSERT_TRUE(list);
        int hidden = 0;
        for (SiteSlot* slot : body->siteSlots())
            if (slot->visibleRegion().isEmpty()) ++hidden;
        ASSERT_GT(hidden, 0) << "every site shows at this height";
        EXPECT_EQ(list->footerText(), QStringLiteral("+%1 more").arg(hidden));
    }
}

// The letter tile's tone comes from a 16-bit hash of the host, its letter from the title.
// Favicons are fetched when the panel first opens, not while the app starts behind it
// closed, and once: closing and opening again asks for nothing more.
TEST(ShelfTiles, SiteFaviconsAreFetchedWhenThePanelFirstOpens) {
    ShelfTilesRig rig;
    rig.ctx.setPanelOpen(false);
    const auto card = rig.card(QStringLiteral("sites"));
    auto* body = qobject_cast<SitesBody*>(card->body());
    ASSERT_TRUE(body);
    ASSERT_FALSE(body->siteSlots().isEmpty());
    turnTheLoop();
    EXPECT_TRUE(rig.shelf.http.sent.isEmpty()) << "nothing fetched behind the closed panel";
    rig.ctx.setPanelOpen(true);
    turnTheLoop();
    const qsizetype asked = rig.shelf.http.sent.size();
    EXPECT_GE(asked, body->siteSlots().size()) << "each site's icon asked for once the panel opens";
    rig.ctx.setPanelOpen(false);
    rig.ctx.setPanelOpen(true);
    turnTheLoop();
    EXPECT_EQ(rig.shelf.http.sent.size(), asked) << "opened again: no second fetch";
}

TEST(ShelfTiles, SiteIconTonesAndLetters) {
    EXPECT_EQ(SiteIcon::tone(QStringLiteral("a")), QStringLiteral("tone-mist"));
    EXPECT_EQ(SiteIcon::tone(QStringLiteral("ab")), QStringLiteral("tone-lilac"));
    EXPECT_EQ(SiteIcon::tone(QStringLiteral("abcd")), QStringLiteral("tone-sky")) << "the hash wraps at 16 bits";
    EXPECT_EQ(SiteIcon::tone(QString()), QStringLiteral("tone-sky"));
    EXPECT_EQ(SiteIcon::letter(QStringLiteral("www.debian.org")), QStringLiteral("D"));
    EXPECT_EQ(SiteIcon::letter(QStringLiteral("lwn")), QStringLiteral("L"));
    EXPECT_EQ(SiteIcon::letter(QString()), QStringLiteral("\u2022"));
}
