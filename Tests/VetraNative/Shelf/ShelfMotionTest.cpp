// The motion of the Clipboard and Sites tiles on a stepped media clock: the sample fading in
// where it rests, the hover light of a copy, copies and sites coming and going with the
// kit's insertion and removal, and a site rising under the pointer.
#include "ShelfViewsRig.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Motion.h"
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
#include <QApplication>
#include <QDateTime>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>

using namespace vetra;
using namespace vetra::test;

namespace {

struct ShelfMotion : ShelfViews {
    TileList tiles;

    void SetUp() override {
        ShelfViews::SetUp();
        shelf.clock = double(QDateTime::currentMSecsSinceEpoch());
        shelf.hub->clipboard().start();
        tiles = ShelfTilesNative::makeWith(*shelf.hub);
    }
    // Lets the views that were just made show (a layout shows new children on the next turn).
    static void settle() { QCoreApplication::processEvents(); }
    std::unique_ptr<TileFrame> card(const QString& id) {
        for (const auto& t : tiles) {
            if (t->spec().id != id) continue;
            auto frame = std::make_unique<TileFrame>(*t, ctx, 420, nullptr);
            frame->resize(int(t->spec().width) + 32, 420);
            frame->show();
            turnTheLoop();
            return frame;
        }
        return nullptr;
    }
};

// Where the ink of a picture sits against a ground: the centre of how much each pixel
// differs from the ground inside `area`, and how much differs in all; `apart` is left out.
std::pair<QPointF, double> inkCentre(const QImage& picture, const QImage& ground, const QRect& area,
                                     const QRect& apart = {}) {
    double sum = 0, x = 0, y = 0;
    for (int py = area.top(); py <= area.bottom(); py += 2)
        for (int px = area.left(); px <= area.right(); px += 2) {
            if (apart.contains(px, py)) continue;
            const QRgb a = picture.pixel(px, py), b = ground.pixel(px, py);
            const double d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            sum += d;
            x += d * px;
            y += d * py;
        }
    return {sum > 0 ? QPointF(x / sum, y / sum) : QPointF(), sum};
}

} // namespace

// The sample comes in with the kit's swap where it will rest: at every frame, a picture of
// the card (drawn through render(), as the panel's snapshot and the shots are) has the
// sample's ink centred where it is at rest, the frames of the spring's overshoot included.
TEST_F(ShelfMotion, TheClipboardSampleFadesInWhereItRests) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const auto frame = card(QStringLiteral("clipboard"));
        auto* body = qobject_cast<ClipboardBody*>(frame->body());
        ASSERT_TRUE(body);
        shelf.hub->clipboard().setEnabled(false);
        step(3);
        shelf.hub->clipboard().setEnabled(true);
        settle();
        ASSERT_EQ(body->face(), ClipboardBody::Face::empty);
        const QImage ground = drawAt2x(*frame); // the sample's first frame: not there yet
        QList<QImage> frames;
        for (int i = 0; i < 40; ++i) {
            step(1.0 / 40);
            frames << drawAt2x(*frame);
        }
        step(3);
        const QImage rest = drawAt2x(*frame);
        const QRect area(QRect(body->mapTo(frame.get(), QPoint(0, 0)) * 2, body->size() * 2));
        // The sample's own ink: the mark on it stands still and only fades, and its blurred
        // glyphs, light on dark, would weigh as less ink than they are.
        const auto* mark = body->findChild<SampleMark*>();
        ASSERT_NE(mark, nullptr);
        const QRect apart(QRect(mark->mapTo(frame.get(), QPoint(0, 0)) * 2, mark->size() * 2));
        const auto [restCentre, restInk] = inkCentre(rest, ground, area, apart);
        ASSERT_GT(restInk, 0) << "the sample shows at rest";
        int checked = 0;
        for (int i = 0; i < frames.size(); ++i) {
            const auto [centre, ink] = inkCentre(frames[i], ground, area, apart);
            if (ink < restInk * 0.3) continue; // too faint to place
            ++checked;
            EXPECT_NEAR(centre.x(), restCentre.x(), 4) << "frame " << i;
            EXPECT_NEAR(centre.y(), restCentre.y(), 4) << "frame " << i;
        }
        EXPECT_GT(checked, 15);
    }
}

// A copy's row lights with "wash-1" along the snappy motion while hovered, and its actions
// fade in with it; a cut where the skin keeps still, a fade under reduce motion; nothing
// while the panel is shut.
TEST_F(ShelfMotion, ACopysHoverLightFollowsTheKitRule) {
    struct Case {
        Skin skin;
        bool reduce;
        const MotionCurve* curve;
        double partway; // a time inside the move, 0 for a cut
        double done;    // a time by which it has landed
    };
    for (const Case c : {Case{Skin::og, false, &Motion::snappy(), 0.04, 1.0}, Case{Skin::og, true, &Motion::fade(), 0.09, 0.2},
                         Case{Skin::eink, false, &Motion::cut(), 0, 0}}) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        shelf.copyText(QStringLiteral("first copy"));
        shelf.copyText(QStringLiteral("second copy"));
        const auto frame = card(QStringLiteral("clipboard"));
        auto* body = qobject_cast<ClipboardBody*>(frame->body());
        ASSERT_EQ(body->rows().size(), 2);
        ClipRow* row = body->rows()[1];
        const QImage dark = drawAt2x(*row);

        enter(row, true);
        EXPECT_TRUE(row->hovered());
        if (c.partway > 0) {
            EXPECT_NEAR(row->hoverShown(), 0, 1e-6) << "the light starts from nothing";
            step(c.partway);
            EXPECT_NEAR(row->hoverShown(), c.curve->at(c.partway), 0.01) << "part-way along its curve";
            ASSERT_TRUE(look(row->forget()));
            EXPECT_NEAR(look(row->forget())->look().opacity, row->hoverShown(), 1e-6) << "the actions fade with it";
            step(c.done);
        }
        EXPECT_NEAR(row->hoverShown(), 1, 1e-3);
        EXPECT_TRUE(row->forget()->isVisible());
        EXPECT_FALSE(row->forget()->graphicsEffect()) << "drawn plainly once in";
        const QImage lit = drawAt2x(*row);
        const QPoint spot(row->width() * 2 - 8, row->height()); // right of the texts, left of nothing
        EXPECT_NE(lit.pixel(spot), dark.pixel(spot)) << "the wash shows";

        enter(row, false);
        step(c.done + 0.01);
        EXPECT_NEAR(row->hoverShown(), 0, 1e-3);
        EXPECT_FALSE(row->forget()->isVisible());
        EXPECT_EQ(drawAt2x(*row), dark);

        ctx.setPanelOpen(false);
        enter(row, true);
        EXPECT_FALSE(row->hovered()) << "no hover while the panel is shut";
        EXPECT_FALSE(row->forget()->isVisible());
        enter(row, false);
        ctx.setPanelOpen(true);
        shelf.hub->clips().clear();
    }
}

// A new copy takes the newest row's place; the copy that was newest comes in among the older
// rows with the kit's insertion (opacity and a scale from 0.9; opacity alone under reduce
// motion; nothing where the skin keeps still). A forgotten row leaves where it stood.
TEST_F(ShelfMotion, CopiesComeAndGoWithTheKitTransition) {
    struct Case {
        Skin skin;
        bool reduce;
        SwapLook away;
    };
    for (const Case c : {Case{Skin::og, false, {0, 0.9, 0}}, Case{Skin::og, true, {0, 1, 0}}, Case{Skin::eink, false, {}}}) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        shelf.copyText(QStringLiteral("first copy"));
        const auto frame = card(QStringLiteral("clipboard"));
        auto* body = qobject_cast<ClipboardBody*>(frame->body());
        ASSERT_EQ(body->rows().size(), 1);

        shelf.copyText(QStringLiteral("second copy"));
        settle();
        QList<ClipRow*> rows = body->rows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_FALSE(rows[0]->graphicsEffect()) << "the newest row stands without a transition";
        if (c.away == SwapLook{}) {
            EXPECT_FALSE(rows[1]->graphicsEffect());
        } else {
            ASSERT_TRUE(look(rows[1])) << "the copy that was newest comes in among the older ones";
            EXPECT_EQ(look(rows[1])->look(), c.away);
            step(0.05);
            EXPECT_GT(look(rows[1])->look().opacity, 0.05);
            EXPECT_LT(look(rows[1])->look().opacity, 1);
            step(2);
            EXPECT_FALSE(rows[1]->graphicsEffect()) << "at rest it draws itself";
        }

        // Forgetting the older row: its picture leaves where the row stood.
        const QRect stood(rows[1]->mapTo(body, QPoint(0, 0)), rows[1]->size());
        shelf.hub->clips().remove(rows[1]->entry().id);
        QList<QWidget*> leaving;
        for (QWidget* w : body->findChildren<QWidget*>())
            if (w->parentWidget() == body && w->geometry() == stood && qobject_cast<const SwapEffect*>(w->graphicsEffect()))
                leaving << w;
        if (c.away == SwapLook{}) {
            EXPECT_TRUE(leaving.isEmpty()) << "nothing lingers where the skin keeps still";
        } else {
            ASSERT_EQ(leaving.size(), 1);
            EXPECT_EQ(look(leaving[0])->look(), SwapLook{}) << "it starts where it rested";
            step(0.05);
            EXPECT_LT(look(leaving[0])->look().opacity, 1);
            QPointer<QWidget> gone(leaving[0]);
            step(2);
            EXPECT_EQ(look(gone)->look(), c.away) << "it ends away";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(gone.isNull()) << "and then goes";
        }
        EXPECT_EQ(body->rows().size(), 1);
        shelf.hub->clips().clear();
    }
}

// A hovered site rises by 2 points along the kit motion, its badge with it; not at all under
// reduce motion, and not while the panel is shut.
TEST_F(ShelfMotion, AHoveredSiteRisesTwoPoints) {
    struct Case {
        Skin skin;
        bool reduce;
        double rise;
        bool moves;
    };
    for (const Case c : {Case{Skin::og, false, 2, true}, Case{Skin::og, true, 0, false}, Case{Skin::eink, false, 2, false}}) {
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        const auto frame = card(QStringLiteral("sites"));
        auto* body = qobject_cast<SitesBody*>(frame->body());
        ASSERT_FALSE(body->siteSlots().isEmpty());
        SiteSlot* slot = body->siteSlots()[0];
        EXPECT_DOUBLE_EQ(slot->rise(), 0);
        enter(slot, true);
        EXPECT_TRUE(slot->hovered());
        if (c.moves) {
            step(0.04);
            EXPECT_NEAR(slot->rise(), 2 * Motion::spring().at(0.04), 0.02) << "part-way along the spring";
        }
        step(3);
        EXPECT_NEAR(slot->rise(), c.rise, 1e-3);
        enter(slot, false);
        step(3);
        EXPECT_NEAR(slot->rise(), 0, 1e-3);
    }
    ctx.setPanelOpen(false);
    const auto frame = card(QStringLiteral("sites"));
    SiteSlot* slot = qobject_cast<SitesBody*>(frame->body())->siteSlots()[0];
    enter(slot, true);
    step(3);
    EXPECT_FALSE(slot->hovered());
    EXPECT_DOUBLE_EQ(slot->rise(), 0);
}

// Pinning the first site replaces the dashed globe with a slot that comes in with the kit's
// insertion, the globe leaving where it stood; a later pin comes in the same way, and an
// unpinned site leaves where it stood.
TEST_F(ShelfMotion, PinnedSitesComeAndGoWithTheKitInsertion) {
    const QList<PinnedSite> pinned = shelf.hub->sites().sites();
    for (const PinnedSite& s : pinned)
        shelf.hub->unpin(s);
    const auto frame = card(QStringLiteral("sites"));
    auto* body = qobject_cast<SitesBody*>(frame->body());
    ASSERT_TRUE(body->siteSlots().isEmpty());
    auto lingering = [&] {
        QList<QWidget*> out;
        for (QWidget* w : body->findChildren<QWidget*>())
            if (w->parentWidget() == body && w->isVisible() && look(w) && !qobject_cast<SiteSlot*>(w)) out << w;
        return out;
    };

    ASSERT_TRUE(shelf.hub->sites().add(QStringLiteral("lwn.net")));
    settle();
    ASSERT_EQ(body->siteSlots().size(), 1);
    SiteSlot* first = body->siteSlots()[0];
    ASSERT_TRUE(look(first)) << "the first pin comes in too";
    EXPECT_EQ(look(first)->look(), (SwapLook{0, 0.9, 0}));
    EXPECT_EQ(lingering().size(), 1) << "the globe leaves where it stood";
    step(3);
    EXPECT_FALSE(first->graphicsEffect());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lingering().isEmpty()) << "and is gone once it has left";

    ASSERT_TRUE(shelf.hub->sites().add(QStringLiteral("debian.org")));
    settle();
    const QList<SiteSlot*> two = body->siteSlots();
    ASSERT_EQ(two.size(), 2);
    int arriving = 0;
    for (SiteSlot* s : two)
        if (look(s)) ++arriving;
    EXPECT_EQ(arriving, 1) << "only the new site comes in";
    step(3);

    shelf.hub->unpin(two[0]->site());
    EXPECT_EQ(body->siteSlots().size(), 1);
    EXPECT_EQ(lingering().size(), 1) << "the unpinned site leaves where it stood";
    step(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lingering().isEmpty());
}

// A fetched favicon takes the letter tile's place along the kit's snappy motion (a cut where
// the skin keeps still), sitting on near-white in the dark.
TEST_F(ShelfMotion, AFetchedFaviconTakesTheLettersPlace) {
    ThemeController::shared().choose(ThemePref::dark);
    for (const Skin skin : {Skin::og, Skin::eink}) {
        Theme::setSkin(skin);
        const auto frame = card(QStringLiteral("sites"));
        SiteSlot* slot = qobject_cast<SitesBody*>(frame->body())->siteSlots()[0];
        EXPECT_DOUBLE_EQ(slot->faviconShown(), 0) << "a letter tile while no favicon is known";
        const QPoint middle(slot->width(), 54); // the icon's middle at 2x
        const QRgb letter = drawAt2x(*slot).pixel(middle.x() - 30, middle.y());
        QImage favicon(32, 32, QImage::Format_ARGB32);
        favicon.fill(Qt::transparent);
        slot->setFavicon(favicon);
        if (skin == Skin::og) {
            EXPECT_NEAR(slot->faviconShown(), 0, 1e-6);
            step(0.04);
            EXPECT_NEAR(slot->faviconShown(), Motion::snappy().at(0.04), 0.01);
            step(1);
        }
        EXPECT_NEAR(slot->faviconShown(), 1, 1e-3);
        const QRgb ground = drawAt2x(*slot).pixel(middle.x() - 30, middle.y());
        EXPECT_NE(ground, letter);
        EXPECT_GT(qGray(ground), 220) << "near-white under the favicon in the dark";
    }
}

// A list rebuilt in place keeps where the user had scrolled it (here a copy forgotten deep
// in a long history).
TEST_F(ShelfMotion, TheClipboardListKeepsItsScrollWhenItChanges) {
    for (int i = 0; i < 12; ++i) shelf.copyText(QStringLiteral("copy number %1").arg(i));
    const auto frame = card(QStringLiteral("clipboard"));
    auto* body = qobject_cast<ClipboardBody*>(frame->body());
    const auto scrollOf = [body] { return body->findChildren<TileScroll*>().value(0); };
    auto* before = scrollOf();
    ASSERT_TRUE(before);
    QScrollBar* bar = before->scroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 80) << "the history is longer than the tile";
    bar->setValue(80);
    shelf.hub->clips().remove(shelf.hub->clips().entries().last().id);
    turnTheLoop();
    TileScroll* after = nullptr;
    for (TileScroll* s : body->findChildren<TileScroll*>())
        if (s != before && s->isVisible()) after = s;
    ASSERT_TRUE(after);
    EXPECT_EQ(after->scroller()->verticalScrollBar()->value(), 80);
}
