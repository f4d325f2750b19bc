// The Bots screen, the Bots tile and the bot faces, offscreen, over a hub fed by hand.
#include "VetraNative/Bots/Views/BotsScreen.h"
#include "VetraNative/Bots/Views/BotsTile.h"
#include "VetraNative/Bots/Views/GrokFace.h"

#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/BotsWiring.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHoverEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>

using namespace vetra;

namespace {

const double kViewsNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

struct ViewsRig {
    test::TempDir dir;
    TileContext ctx;
    int watches = 0;
    // The links the companion app was asked to open, and whether it opens them.
    QStringList opened;
    bool opens = true;
    std::unique_ptr<BotsHub> hub;

    ViewsRig() {
        BotsHub::Deps d;
        d.home = QDir(dir.path()).canonicalPath();
        d.dataHome = d.home + QStringLiteral("/.local/share");
        d.appFolder = [home = d.home] { return home + QStringLiteral("/.config/Grok Bot"); };
        d.open = [this](QString url) -> QCoro::Task<bool> {
            opened << url;
            co_return opens;
        };
        d.watch = [this](const QString&, std::function<void(const std::optional<QString>&)>,
                         std::function<void()>) -> std::optional<BotsLive::Cancel> {
            ++watches;
            return [] {};
        };
        d.now = [] { return kViewsNow; };
        d.ctx = &ctx;
        hub = std::make_unique<BotsHub>(std::move(d));
    }
    void show(const QList<BotRow>& bots, std::optional<bool> installed = true) {
        BotsSnapshot s;
        s.bots = bots;
        s.grokInstalled = installed;
        hub->send(s);
    }
    std::function<double()> now() const {
        return [] { return kViewsNow; };
    }
};

BotRow viewsBot(const char* id, BotStatus status = BotStatus::idle, qint64 unread = 0) {
    BotRow r = BotRow::named(QLatin1String(id), QStringLiteral("Bot ") + QLatin1String(id));
    r.status = status;
    r.unread = unread;
    return r;
}

} // namespace

TEST(BotsScreen, CardsShareTheWidth) {
    EXPECT_EQ(BotsScreen::cardWidth(700, 1), 300);
    EXPECT_EQ(BotsScreen::cardWidth(700, 3), 236); // 214.7 raised to the least
    EXPECT_NEAR(BotsScreen::cardWidth(900, 3), (900 - 32 - 24) / 3.0, 1e-9);
    ViewsRig rig;
    rig.show({viewsBot("a"), viewsBot("b"), viewsBot("c")});
    BotsScreen screen(*rig.hub, rig.ctx, rig.now());
    screen.resize(700, 330);
    screen.show();
    ASSERT_EQ(screen.cards().size(), 3);
    for (BotCard* card : screen.cards()) {
        EXPECT_EQ(card->width(), 236);
        EXPECT_EQ(card->height(), 330 - 20 - 4);
    }
    EXPECT_GT(screen.row()->widget()->width(), screen.row()->width()); // the row scrolls
    rig.show({viewsBot("a")});
    ASSERT_EQ(screen.cards().size(), 1);
    EXPECT_EQ(screen.cards()[0]->width(), 300);
}

TEST(BotsScreen, EmptyStates) {
    ViewsRig rig;
    BotsScreen screen(*rig.hub, rig.ctx, rig.now());
    screen.resize(700, 330);
    ASSERT_TRUE(screen.empty());
    EXPECT_EQ(screen.empty()->title(), QStringLiteral("No bots yet"));
    EXPECT_EQ(screen.empty()->button()->text(), QStringLiteral("Open Grok Bot"));
    EXPECT_EQ(screen.empty()->button()->kind(), PindleButton::Kind::primary);
    // "Set up in Pindle" asks the panel context's shell for Setup at the Grok Bot row.
    ShellRequests shell;
    QStringList setups;
    QObject::connect(&shell, &ShellRequests::setupWanted, &shell, [&](const QString& focus) { setups << focus; });
    rig.ctx.shell = &shell;
    rig.show({}, false);
    ASSERT_TRUE(screen.empty());
    EXPECT_EQ(screen.empty()->title(), QStringLiteral("Grok Bot is not here yet"));
    EXPECT_EQ(screen.empty()->button()->text(), QStringLiteral("Set up in Pindle"));
    screen.empty()->button()->click();
    EXPECT_EQ(setups, QStringList{QStringLiteral("grok_bot")});
    rig.ctx.shell = nullptr;
    BotsEmpty small(true, false, nullptr);
    EXPECT_EQ(small.button()->kind(), PindleButton::Kind::soft);
    EXPECT_TRUE(small.button()->compact());
}

TEST(BotCard, WhatACardShows) {
    ViewsRig rig;
    struct Case {
        const char* what;
        BotRow bot;
        bool badge, ring;
        const char* button;
        PindleButton::Kind kind;
    };
    const Case cases[] = {
        {"active with two unread", viewsBot("a", BotStatus::active, 2), true, true, "Reply",
         PindleButton::Kind::primary},
        {"waiting, nothing unread", viewsBot("w", BotStatus::waiting), false, true, "Reply",
         PindleButton::Kind::primary},
        {"idle", viewsBot("i"), false, false, "Open chat", PindleButton::Kind::soft},
    };
    for (const Case& c : cases) {
        BotCard card(c.bot, 280, 320, {}, rig.ctx, rig.now());
        EXPECT_EQ(card.badge() != nullptr, c.badge) << c.what;
        EXPECT_EQ(card.ringed(), c.ring) << c.what;
        EXPECT_EQ(card.button()->text(), QLatin1String(c.button)) << c.what;
        EXPECT_EQ(card.button()->kind(), c.kind) << c.what;
    }
    BotRow asking = viewsBot("q", BotStatus::waiting);
    asking.ask = QStringLiteral("Which branch?");
    asking.lastMessage = QStringLiteral("Done with the tests");
    const BotCard::Line ask = BotCard(asking, 280, 320, {}, rig.ctx, rig.now()).line();
    EXPECT_EQ(ask.text, QStringLiteral("Which branch?"));
    EXPECT_EQ(ask.symbol, QStringLiteral("questionmark.bubble.fill"));
    EXPECT_EQ(ask.ink, QStringLiteral("ink-pink"));
    BotRow mint = viewsBot("m");
    mint.accent = BotRow::Accent::mint;
    mint.lastMessage = QStringLiteral("Shipped");
    EXPECT_EQ(botAccentLook(mint.accent).tone, QStringLiteral("tone-mint"));
    EXPECT_EQ(BotCard(mint, 280, 320, {}, rig.ctx, rig.now()).line().ink, QStringLiteral("ink-green"));
    mint.lastMessageFrom = BotLine::From::you;
    EXPECT_EQ(BotCard(mint, 280, 320, {}, rig.ctx, rig.now()).line().box, QStringLiteral("tint-blue"));
}

TEST(BotCard, LiftsOnlyInTheOpenPanel) {
    ViewsRig rig;
    int opened = 0;
    BotCard card(
        viewsBot("a"), 280, 320, [&] { ++opened; }, rig.ctx, rig.now());
    QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(10, 10), QPointF(-1, -1));
    QApplication::sendEvent(&card, &enter);
    EXPECT_FALSE(card.hovered()); // a panel on its way closed keeps the card flat
    rig.ctx.setPanelOpen(true);
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.hovered());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(10, 10));
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.hovered());
    card.button()->click();
    EXPECT_EQ(opened, 1);
}

TEST(BotsTile, MetaRowsAndWatching) {
    ViewsRig rig;
    BotsTile tile(*rig.hub);
    EXPECT_EQ(tile.spec().id, QStringLiteral("bots"));
    EXPECT_EQ(tile.spec().width, 288);
    EXPECT_EQ(tile.meta(), QString());
    rig.show({viewsBot("a", BotStatus::waiting)});
    EXPECT_EQ(tile.meta(), QStringLiteral("1 need you"));
    BotRow unread = viewsBot("u", BotStatus::idle, 3);
    BotRow replied = viewsBot("r");
    replied.lastMessageFrom = BotLine::From::bot;
    replied.lastMessageAt = JSDate::iso(kViewsNow - 60'000);
    replied.lastMessage = QStringLiteral("All done");
    BotRow asking = viewsBot("q", BotStatus::waiting);
    asking.ask = QStringLiteral("Merge now?");
    asking.lastMessage = QStringLiteral("Tests pass");
    rig.show({unread, replied, asking});
    EXPECT_EQ(tile.meta(), QStringLiteral("2 need you"));
    BotsBody body(*rig.hub, rig.now());
    ASSERT_EQ(body.rows().size(), 3);
    QHash<QString, BotRowView*> byId;
    for (BotRowView* row : body.rows())
        byId.insert(row->bot().id, row);
    EXPECT_EQ(byId[QStringLiteral("u")]->markToken(), QStringLiteral("pink"));
    EXPECT_EQ(byId[QStringLiteral("r")]->markToken(), QStringLiteral("green"));
    EXPECT_EQ(byId[QStringLiteral("q")]->news(), QStringLiteral("Merge now?"));
    EXPECT_EQ(byId[QStringLiteral("r")]->toolTip(), QStringLiteral("Open Bot r in Grok Bot"));
    // The row's veil follows the pointer even with the panel closed.
    QHoverEvent hoverEnter(QEvent::HoverEnter, QPointF(10, 10), QPointF(10, 10), QPointF(-1, -1));
    QApplication::sendEvent(byId[QStringLiteral("r")], &hoverEnter);
    EXPECT_TRUE(byId[QStringLiteral("r")]->hovered());
    // Every open of the panel turns watching on, every close off, as the app wires the hub to
    // its panel (the tile itself plays no part); switching the bots off stops it too.
    BotsWiring::watchWhileOpen(*rig.hub, rig.ctx);
    EXPECT_FALSE(rig.hub->live() && rig.hub->live()->watching());
    rig.ctx.setPanelOpen(true);
    ASSERT_TRUE(rig.hub->live());
    EXPECT_TRUE(rig.hub->live()->watching());
    rig.ctx.setPanelOpen(false);
    EXPECT_FALSE(rig.hub->live()->watching());
    rig.ctx.setPanelOpen(true);
    EXPECT_TRUE(rig.hub->live()->watching());
    rig.ctx.setShowBots(false);
    EXPECT_FALSE(rig.hub->live()->watching());
    rig.ctx.setShowBots(true);
    EXPECT_TRUE(rig.hub->live()->watching());
    rig.ctx.setPanelOpen(false);
    EXPECT_FALSE(rig.hub->live()->watching());
    rig.show({});
    BotsBody empty(*rig.hub, rig.now());
    EXPECT_TRUE(empty.empty());
}

// A bot's face is passed over by a screen reader: its card says whose it is and how the bot is.
TEST(GrokFace, ReadsAsInvisibleBesideItsCard) {
    GrokFace face(QStringLiteral("squircle"), QStringLiteral("black"), QStringLiteral("a"), BotMood::idle, 40);
    face.show();
    QApplication::processEvents();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&face);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->state().invisible);
}

TEST(GrokFace, OutlinesFitAndAreParsedOncePerName) {
    const QPainterPath square =
        FaceOutline::path(QStringLiteral("test-square"), QStringLiteral("M0 0L10 0L10 10Z"));
    const int parsed = FaceOutline::parsed();
    const QPainterPath again =
        FaceOutline::path(QStringLiteral("test-square"), QStringLiteral("M0 0L99 99Z"));
    EXPECT_EQ(FaceOutline::parsed(), parsed);
    EXPECT_EQ(again, square); // the first text under a name stands
    const QPainterPath full = FaceOutline::fitted(square, QRectF(0, 0, 259, 259));
    EXPECT_EQ(full.elementAt(1).x, 25);
    EXPECT_EQ(full.elementAt(1).y, 15);
    const QPainterPath small = FaceOutline::fitted(square, QRectF(0, 0, 40, 40));
    EXPECT_NEAR(small.elementAt(1).x, 25 * 40.0 / 259, 1e-9);
    // A wider box keeps the scale of its height and the spare room at the right.
    const QPainterPath wide = FaceOutline::fitted(square, QRectF(5, 5, 518, 259));
    EXPECT_EQ(wide.elementAt(0).x, 5 + 15);
}

// The black bot on a dark card keeps a light rim and light eyes, so its face still reads; on a
// light card it needs no rim.
TEST(GrokFace, TheBlackFaceReadsOnADarkCard) {
    for (ThemeName scheme : {ThemeName::dark, ThemeName::light}) {
        Theme::setAppearance(scheme);
        QImage picture(120, 120, QImage::Format_ARGB32_Premultiplied);
        picture.fill(scheme == ThemeName::dark ? QColor(24, 24, 28) : QColor(250, 250, 250));
        QPainter p(&picture);
        GrokFace::paint(p, GrokFaceData::face(QStringLiteral("squircle"), QStringLiteral("black"), std::nullopt),
                        GrokFace::look(BotMood::idle), 120);
        p.end();
        int light = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (picture.pixelColor(x, y).lightness() > 150) ++light;
        if (scheme == ThemeName::dark)
            EXPECT_GT(light, 120) << "a rim and eyes to see in the dark";
        else
            EXPECT_GT(light, 3000) << "the light card around it";
    }
    Theme::setAppearance(ThemeName::light);
}

TEST(GrokFace, MoodsAndLooks) {
    EXPECT_EQ(GrokFace::look(BotMood::sleepy), (GrokFace::Look{1, 0.35, 1, 0.72, -4}));
    EXPECT_EQ(GrokFace::look(BotMood::waiting), (GrokFace::Look{1.08, 1.08, -1, 1, 0}));
    EXPECT_EQ(GrokFace::look(BotMood::working).eyeY, 0.82);
    GrokFace face(std::nullopt, std::nullopt, QStringLiteral("abc"), BotMood::idle, 40);
    EXPECT_EQ(face.face().shape.name, QStringLiteral("bean"));
    // Drawn, a face fills its colour's gradient and leaves the corners clear.
    QImage picture(120, 120, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    GrokFace::paint(p, GrokFaceData::face(QStringLiteral("squircle"), QStringLiteral("green"), std::nullopt),
                    GrokFace::look(BotMood::idle), 120);
    p.end();
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
    const QColor middle = picture.pixelColor(60, 90);
    EXPECT_GT(middle.green(), middle.red() + 60);
}

TEST(BotsScreen, CardsAreKeyedByBotAndSlideWhenTheOrderChanges) {
    ViewsRig rig;
    rig.ctx.setPanelOpen(true);
    rig.show({viewsBot("a"), viewsBot("b")});
    BotsScreen screen(*rig.hub, rig.ctx, rig.now());
    screen.resize(900, 330);
    screen.show();
    BotCard* a = screen.cards()[0];
    const int firstX = a->x();
    // "b" comes to need the user, so it moves in front; "a" keeps its card and slides right.
    rig.show({viewsBot("a"), viewsBot("b", BotStatus::waiting)});
    ASSERT_EQ(screen.cards().size(), 2);
    EXPECT_EQ(screen.cards()[1], a);
    EXPECT_EQ(screen.cards()[0]->bot().id, QStringLiteral("b"));
    EXPECT_EQ(a->x(), firstX); // on its way, not there yet
    ASSERT_TRUE(test::waitFor([&] { return a->x() == 16 + 300 + 12; }, 5000));
    // With the panel closed the order changes at once.
    rig.ctx.setPanelOpen(false);
    rig.show({viewsBot("a", BotStatus::waiting), viewsBot("b")});
    EXPECT_EQ(screen.cards()[0], a);
    EXPECT_EQ(a->x(), 16);
}

namespace {
// Steps the layer engine's clock by hand.
struct BotsClock {
    double media = 5000;
    BotsClock() {
        FrameClock::shared().setTimeSource([this] { return media; });
    }
    ~BotsClock() {
        FrameClock::shared().setTimeSource({});
        ThemeController::shared().reduceMotionSetting = [] { return false; };
        Theme::setSkin(Skin::og);
    }
    void step(double seconds) {
        media += seconds;
        FrameClock::shared().tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

SwapLook botsLookOf(QWidget* w) {
    auto* e = w ? qobject_cast<SwapEffect*>(w->graphicsEffect()) : nullptr;
    return e ? e->look() : SwapLook{};
}

struct BotsMotionCase {
    const char* what;
    Skin skin;
    bool reduce;
    std::optional<double> scale; // the away scale; nothing when nothing moves
};
const BotsMotionCase kBotsMotion[] = {{"spring", Skin::og, false, 0.9},
                                      {"reduce motion", Skin::og, true, 1.0},
                                      {"still skin", Skin::eink, false, std::nullopt}};
} // namespace

// A new bot's card fades in with a scale from 0.9 (only a fade under reduce motion, nothing in
// a still skin); a card whose bot went fades out where it stood, then is gone; the empty state
// comes and goes the same way.
TEST(BotsScreen, CardsAndTheEmptyStateComeAndGoWithTheInsertion) {
    for (const BotsMotionCase& c : kBotsMotion) {
        BotsClock clock;
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        ViewsRig rig;
        rig.ctx.setPanelOpen(true);
        rig.show({viewsBot("a")});
        BotsScreen screen(*rig.hub, rig.ctx, rig.now());
        screen.resize(900, 330);
        screen.show();
        ASSERT_EQ(screen.cards().size(), 1);
        EXPECT_EQ(screen.cards()[0]->graphicsEffect(), nullptr) << c.what << ": the first fill does not move";

        rig.show({viewsBot("a"), viewsBot("b")});
        ASSERT_EQ(screen.cards().size(), 2) << c.what;
        BotCard* added = screen.cards()[1];
        if (!c.scale) {
            EXPECT_EQ(added->graphicsEffect(), nullptr) << c.what;
        } else {
            EXPECT_EQ(botsLookOf(added), (SwapLook{0, *c.scale, 0})) << c.what;
            clock.step(0.05);
            EXPECT_GT(botsLookOf(added).opacity, 0.02) << c.what;
            EXPECT_LT(botsLookOf(added).opacity, 0.98) << c.what;
            if (*c.scale < 1) {
                EXPECT_GT(botsLookOf(added).scale, 0.9) << c.what;
            }
            clock.step(3);
            EXPECT_EQ(added->graphicsEffect(), nullptr) << c.what << ": at rest the card draws itself";
        }

        QPointer<BotCard> gone(added);
        const QPoint stood = added->pos();
        rig.show({viewsBot("a")});
        EXPECT_EQ(screen.cards().size(), 1);
        if (!c.scale) {
            EXPECT_TRUE(gone.isNull()) << c.what;
        } else {
            ASSERT_FALSE(gone.isNull()) << c.what;
            EXPECT_EQ(screen.leavingCards(), QList<BotCard*>{gone.data()});
            EXPECT_EQ(gone->pos(), stood);
            EXPECT_TRUE(gone->testAttribute(Qt::WA_TransparentForMouseEvents));
            clock.step(0.05);
            EXPECT_LT(botsLookOf(gone).opacity, 0.98) << c.what;
            if (*c.scale < 1) {
                EXPECT_LT(botsLookOf(gone).scale, 1) << c.what;
            }
            clock.step(3);
            EXPECT_TRUE(gone.isNull()) << c.what;
            EXPECT_TRUE(screen.leavingCards().isEmpty());
        }

        // The last card goes as the empty state comes in; the row stays until the card has gone.
        QPointer<BotCard> last(screen.cards()[0]);
        rig.show({});
        ASSERT_TRUE(screen.empty()) << c.what;
        EXPECT_EQ(botsLookOf(screen.empty()).scale, c.scale ? *c.scale : 1.0) << c.what;
        EXPECT_EQ(screen.row()->isHidden(), !c.scale) << c.what;
        clock.step(3);
        EXPECT_TRUE(last.isNull()) << c.what;
        EXPECT_TRUE(screen.row()->isHidden()) << c.what;
        EXPECT_EQ(screen.empty()->graphicsEffect(), nullptr) << c.what;

        // Bots again: the empty state fades out where it stood, under the new card.
        QPointer<BotsEmpty> empty(screen.empty());
        rig.show({viewsBot("c")});
        EXPECT_EQ(screen.empty(), nullptr);
        EXPECT_EQ(!empty.isNull(), c.scale.has_value()) << c.what << ": it stays while it fades";
        if (c.scale) {
            EXPECT_EQ(screen.leavingEmpty(), empty.data());
            clock.step(0.05);
            EXPECT_LT(botsLookOf(empty).opacity, 0.98) << c.what;
        }
        clock.step(3);
        EXPECT_TRUE(empty.isNull()) << c.what;
    }
}

// An unread count comes in on the face's corner with the insertion along the snappy spring,
// rolls to a new number, and leaves showing the number it had; the pink ring follows. With the
// panel closed it all changes at once.
TEST(BotCard, TheBadgeComesRollsAndLeavesWithTheRing) {
    for (const BotsMotionCase& c : kBotsMotion) {
        BotsClock clock;
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        ViewsRig rig;
        rig.ctx.setPanelOpen(true);
        BotCard card(viewsBot("a"), 280, 320, {}, rig.ctx, rig.now());
        card.show();
        EXPECT_EQ(card.badge(), nullptr);
        EXPECT_EQ(card.ring(), 0);

        card.setBot(viewsBot("a", BotStatus::idle, 2));
        ASSERT_NE(card.badge(), nullptr) << c.what;
        BotBadge* badge = card.badge();
        EXPECT_EQ(badge->text(), QStringLiteral("2"));
        EXPECT_TRUE(card.ringed());
        if (c.scale) {
            EXPECT_NEAR(badge->presence(), 0, 1e-6) << c.what;
            EXPECT_NEAR(card.ring(), 0, 1e-6) << c.what;
            clock.step(0.04);
            EXPECT_GT(badge->presence(), 0.05) << c.what;
            EXPECT_LT(badge->presence(), 0.95) << c.what;
            EXPECT_GT(card.ring(), 0.05) << c.what;
            clock.step(3);
        }
        EXPECT_NEAR(badge->presence(), 1, 1e-3) << c.what;
        EXPECT_NEAR(card.ring(), 1, 1e-3) << c.what;
        EXPECT_EQ(card.button()->text(), QStringLiteral("Reply"));

        card.setBot(viewsBot("a", BotStatus::idle, 3));
        EXPECT_EQ(card.badge(), badge) << c.what << ": the same badge takes the new number";
        EXPECT_EQ(badge->text(), QStringLiteral("3"));
        EXPECT_EQ(badge->rolling(), c.scale.has_value()) << c.what;
        clock.step(3);
        EXPECT_FALSE(badge->rolling());

        card.setBot(viewsBot("a"));
        if (c.scale) {
            EXPECT_EQ(card.badge(), badge) << c.what << ": it shows while it leaves";
            EXPECT_EQ(badge->text(), QStringLiteral("3"));
            clock.step(0.04);
            EXPECT_LT(badge->presence(), 0.95) << c.what;
            EXPECT_LT(card.ring(), 0.95) << c.what;
            clock.step(3);
        }
        EXPECT_EQ(card.badge(), nullptr) << c.what;
        EXPECT_NEAR(card.ring(), 0, 1e-3) << c.what;
        EXPECT_EQ(card.button()->text(), QStringLiteral("Open chat"));

        rig.ctx.setPanelOpen(false);
        card.setBot(viewsBot("a", BotStatus::idle, 4));
        ASSERT_NE(card.badge(), nullptr);
        EXPECT_EQ(card.badge()->presence(), 1) << c.what << ": a closed panel shows it at once";
        EXPECT_EQ(card.ring(), 1);
    }
}

// A card keeps its face through an unread change, so the face's mood moves instead of a new
// face appearing.
TEST(BotCard, AnUnreadChangeKeepsTheFace) {
    ViewsRig rig;
    BotCard card(viewsBot("a"), 280, 320, {}, rig.ctx, rig.now());
    const QPointer<GrokFace> face(card.face());
    card.setBot(viewsBot("a", BotStatus::waiting, 1));
    EXPECT_EQ(card.face(), face.data());
    EXPECT_EQ(face->mood(), BotMood::waiting);
}

// A tile row's hover veil and its unread capsule move along the snappy spring; the row stays
// the same widget through the change.
TEST(BotsTile, RowsHoverAndTheirCountsMove) {
    for (const BotsMotionCase& c : kBotsMotion) {
        BotsClock clock;
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        ViewsRig rig;
        rig.show({viewsBot("a"), viewsBot("b")});
        BotsBody body(*rig.hub, rig.now());
        body.resize(288, 300);
        body.show();
        ASSERT_EQ(body.rows().size(), 2);
        BotRowView* row = body.rows()[1];
        ASSERT_EQ(row->bot().id, QStringLiteral("b"));
        QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(10, 10), QPointF(-1, -1));
        QApplication::sendEvent(row, &enter);
        if (c.scale) {
            EXPECT_NEAR(row->veil(), 0, 1e-6) << c.what;
            clock.step(0.04);
            EXPECT_GT(row->veil(), 0.05) << c.what;
            EXPECT_LT(row->veil(), 0.95) << c.what;
            clock.step(3);
        }
        EXPECT_NEAR(row->veil(), 1, 1e-3) << c.what;

        // "a" gains unread messages (and stays first): the same row, its capsule coming in.
        rig.show({viewsBot("a", BotStatus::idle, 3), viewsBot("b")});
        ASSERT_EQ(body.rows().size(), 2);
        BotRowView* a = body.rows()[0];
        EXPECT_EQ(a->bot().unread, 3);
        EXPECT_EQ(body.rows()[1], row) << c.what << ": the row keeps its widget";
        if (c.scale) {
            EXPECT_NEAR(a->capsule(), 0, 1e-6) << c.what;
            clock.step(0.04);
            EXPECT_GT(a->capsule(), 0.05) << c.what;
            clock.step(3);
        }
        EXPECT_NEAR(a->capsule(), 1, 1e-3) << c.what;
        // "b" comes to need the user and moves to the top: the rows are laid out again, each
        // bot keeping its row.
        rig.show({viewsBot("a", BotStatus::idle, 3), viewsBot("b", BotStatus::waiting)});
        ASSERT_EQ(body.rows().size(), 2);
        EXPECT_TRUE(body.rows().contains(row));
        EXPECT_TRUE(body.rows().contains(a));
    }
}

// Later cards lie over earlier ones however they came, so cards passing one another in a slide
// overlap as the row reads.
TEST(BotsScreen, LaterCardsLieOverEarlierOnes) {
    ViewsRig rig;
    rig.ctx.setPanelOpen(true);
    rig.show({viewsBot("a")});
    BotsScreen screen(*rig.hub, rig.ctx, rig.now());
    screen.resize(900, 330);
    screen.show();
    // "b" is made after "a" but comes first, as it needs the user.
    rig.show({viewsBot("a"), viewsBot("b", BotStatus::waiting)});
    ASSERT_EQ(screen.cards().size(), 2);
    const QObjectList stack = screen.row()->widget()->children();
    EXPECT_LT(stack.indexOf(screen.cards()[0]), stack.indexOf(screen.cards()[1]));
}

// A drafted message shows on its bot's card, whose button becomes Send; Send queues it in the
// bridge file and the card goes back to its own button.
TEST(BotsScreen, ADraftShowsOnItsCardAndSendQueuesIt) {
    ViewsRig rig;
    const QString bridge = QDir(rig.dir.path()).canonicalPath() + QStringLiteral("/.local/share/vetra/bots-bridge.json");
    QDir().mkpath(QFileInfo(bridge).path());
    {
        QFile f(bridge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1,"bots":[{"id":"a","name":"Bot a"},{"id":"b","name":"Bot b"}],"outbox":[]})");
    }
    QCoro::waitFor(rig.hub->refresh());
    BotsScreen screen(*rig.hub, rig.ctx, rig.now());
    screen.resize(900, 260);
    ASSERT_EQ(screen.cards().size(), 2);
    rig.hub->keepDraft({QStringLiteral("b"), QStringLiteral("Bot b"), QStringLiteral("Ship it")});
    BotCard* b = nullptr;
    for (BotCard* c : screen.cards())
        if (c->bot().id == QLatin1String("b")) b = c;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->line().text, "Ship it");
    ASSERT_NE(b->button(), nullptr);
    EXPECT_EQ(b->button()->text(), "Send");
    for (BotCard* c : screen.cards()) {
        if (c != b) {
            EXPECT_FALSE(c->draft().has_value());
        }
    }
    b->button()->click();
    ASSERT_TRUE(test::waitFor([&] { return !rig.hub->draftFor(QStringLiteral("b")); }));
    QFile f(bridge);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const JSONValue doc = *JSONValue::parse(f.readAll());
    ASSERT_EQ(doc[QStringLiteral("outbox")]->items().size(), 1);
    EXPECT_EQ(doc[QStringLiteral("outbox")]->items().at(0)[QStringLiteral("botId")]->string(), "b");
    ASSERT_TRUE(test::waitFor([&] { return b->button() && b->button()->text() != QLatin1String("Send"); }));
}

// Reply on a card opens the bot's chat in the companion app, and only a chat that opened is
// read: its unread count goes from the bridge file. A bot with no companion id, or a link the
// companion did not open, says why and keeps its count for another try.
TEST(BotsScreen, ReplyClearsTheUnreadCountOnlyWhenTheChatOpened) {
    struct Case {
        const char* name;
        const char* bot;
        bool opens;
        std::optional<QString> toast;
        double unreadAfter;
        bool asked;
    };
    const Case cases[] = {
        {"no companion id", R"({"id":"a","name":"Bot a","status":"waiting","unread":2})", true,
         QStringLiteral("This bot has no Grok Bot id"), 2, false},
        {"the companion did not open", R"({"id":"a","name":"Bot a","agentId":"g-a","unread":3})", false,
         QStringLiteral("Grok Bot did not open"), 3, true},
        {"the chat opened", R"({"id":"a","name":"Bot a","agentId":"g-a","unread":1})", true, std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewsRig rig;
        rig.opens = c.opens;
        const QString bridge = QDir(rig.dir.path()).canonicalPath() + QStringLiteral("/.local/share/vetra/bots-bridge.json");
        QDir().mkpath(QFileInfo(bridge).path());
        {
            QFile f(bridge);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(R"({"version":1,"bots":[)") + c.bot + "]}");
        }
        const auto unread = [&]() -> std::optional<double> {
            QFile f(bridge);
            if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
            const auto doc = JSONValue::parse(f.readAll());
            if (!doc) return std::nullopt;
            return (*doc)[QStringLiteral("bots")]->items().at(0)[QStringLiteral("unread")]->number();
        };
        QCoro::waitFor(rig.hub->refresh());
        BotsScreen screen(*rig.hub, rig.ctx, rig.now());
        screen.resize(900, 260);
        ASSERT_EQ(screen.cards().size(), 1);
        BotCard* card = screen.cards().first();
        ASSERT_NE(card->button(), nullptr);
        ASSERT_EQ(card->button()->text(), QStringLiteral("Reply"));
        card->button()->click();
        if (c.toast) {
            ASSERT_TRUE(test::waitFor([&] { return rig.ctx.toastText().has_value(); })) << "nothing said";
            EXPECT_EQ(rig.ctx.toastText(), *c.toast);
            test::turnTheLoop();
        } else {
            ASSERT_TRUE(test::waitFor([&] { return unread() == 0; })) << "the count stayed";
            EXPECT_FALSE(rig.ctx.toastText().has_value());
        }
        EXPECT_EQ(unread(), c.unreadAfter);
        EXPECT_EQ(rig.opened.size(), c.asked ? 1 : 0);
    }
}
