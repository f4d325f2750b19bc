#include "IslandFixture.h"

#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <QPainter>
#include <QThread>

namespace vetra {
namespace {

// Bars standing in for the music component: a green box.
struct Bars : IslandMusicBars {
    LayerPtr box = Layer::create();
    Bars() { box->setBackgroundColor(QColor(60, 220, 120)); }
    LayerPtr layer() const override { return box; }
    void setRunning(bool) override {}
};

class IslandBubbleTest : public IslandFixture {
protected:
    static LiveSession session(const QString& id, LiveActivity activity = LiveActivity::thinking) {
        LiveSession s;
        s.id = id;
        s.activity = activity;
        s.color = SessionColors::all()[0];
        return s;
    }
    static QList<LiveSession> busy(int count) {
        QList<LiveSession> list;
        for (int i = 0; i < count; ++i)
            list << session(QString(QChar('A' + i)));
        return list;
    }
    void SetUp() override {
        IslandFixture::SetUp();
        view->setMusicBars(bars);
        view->setWidth(PillWidth::compact);
    }
    // Shows sessions, music and a timer, and lets the pill and the bubble settle.
    void show(int agents, bool music, bool timer) {
        view->setSessions(busy(agents));
        view->setMusic(music, {});
        if (timer) {
            view->setLive(LiveLine{IslandLive::Kind::timer, QStringLiteral("12:04"), 0.4, 0, {}, false, false,
                                   std::nullopt, std::nullopt});
        } else {
            view->setLive(std::nullopt);
        }
        land();
        run(0.7);
    }
    QPointF widget(QPointF layer) const { return {layer.x(), view->height() - layer.y()}; }
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60)
            step(1.0 / 60);
    }
    std::shared_ptr<Bars> bars = std::make_shared<Bars>();
};

TEST_F(IslandBubbleTest, RimsAndCountFollowTheCoinsOfTheStack) {
    struct Case {
        int agents;
        bool music, timer;
        int coins;
        int rims;
        QString count; // empty: no badge
    } cases[] = {
        {2, false, true, 1, 0, ""},
        {2, true, false, 2, 1, "+1"},
        {4, false, false, 3, 2, "+2"},
        {5, true, true, 6, 2, "+5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        show(c.agents, c.music, c.timer);
        ASSERT_TRUE(view->bubble().on());
        EXPECT_EQ(PillPins::coins(view->fit()).size(), c.coins);
        int rims = 0;
        for (const auto& rim : view->bubble().stackRims())
            rims += rim->hidden() ? 0 : 1;
        EXPECT_EQ(rims, c.rims);
        EXPECT_EQ(view->bubble().stackCount()->hidden(), c.count.isEmpty());
        if (!c.count.isEmpty()) {
            EXPECT_EQ(view->bubble().stackCount()->string(), c.count);
        }
    }
}

TEST_F(IslandBubbleTest, SplitLandsAtRestBesideThePillAndShowsTheFrontItem) {
    show(2, true, false);
    const auto on = view->bubble().on();
    ASSERT_TRUE(on);
    EXPECT_EQ(on->kind, PillFit::Bubble::agents);
    EXPECT_EQ(on->side, view->fit().bubbleSide);
    const QRectF square = view->bubble().square(on->side);
    const double P = NotchLayout::pillHeight();
    EXPECT_EQ(square.left(), on->side == PillPlacement::Side::right ? view->geometry().pill.right + 7
                                                                     : view->geometry().pill.left - 7 - P);
    const LayerPtr& disc = view->bubble().disc();
    EXPECT_EQ(disc->position(), square.center());
    EXPECT_EQ(presented(disc, "opacity"), 1);
    EXPECT_EQ(presented(disc, "transform.scale.x"), 1);
    EXPECT_TRUE(view->bubble().goo().neck()->path().boundingRect().isEmpty()) << "the neck has torn";
    // The face of the first agent in the bubble rides in the disc with its status dot.
    const auto id = view->bubbleSession();
    ASSERT_TRUE(id);
    EXPECT_EQ(view->faces().pets().value(*id)->superlayer(), disc.get());
    EXPECT_FALSE(view->bubble().dot()->hidden());
    // Drawn: black beside the pill end, where the desktop shows between.
    const QImage shot = view->renderToImage(2);
    const double y = view->height() - square.center().y();
    EXPECT_EQ(pixel(shot, square.left() + 2, y).alpha(), 255) << "the ball";
    EXPECT_EQ(pixel(shot, on->side == PillPlacement::Side::right ? square.left() - 3.5 : square.right() + 3.5, y + 8)
                  .alpha(),
              0)
        << "the gap below the neck";
}

TEST_F(IslandBubbleTest, GooFramesRunForWholeMillisecondsOfTheirFrameCount) {
    show(2, true, false);
    view->to(IslandMode::peek, false);
    EXPECT_FALSE(view->bubble().on()) << "no bubble beside a peek";
    const auto merge = view->bubble().goo().ball()->animation("goo-path");
    ASSERT_TRUE(merge);
    EXPECT_DOUBLE_EQ(merge->duration, 0.45) << "28 frames at 60 Hz end at 450 ms";
    land();
    run(0.5);
    EXPECT_TRUE(view->bubble().goo().ball()->hidden());
    EXPECT_TRUE(view->bubble().disc()->hidden());
    view->to(IslandMode::collapsed, false);
    land();
    ASSERT_TRUE(view->bubble().on()) << "back after the morph settled";
    const auto split = view->bubble().goo().ball()->animation("goo-path");
    ASSERT_TRUE(split);
    EXPECT_DOUBLE_EQ(split->duration, 0.55);
}

TEST_F(IslandBubbleTest, ABubbleBackBeforeTheMergeEndsKeepsItsGoo) {
    show(2, true, false);
    view->to(IslandMode::peek, false);
    ASSERT_TRUE(view->bubble().goo().ball()->animation("goo-path"));
    view->to(IslandMode::collapsed, true); // lands at once: the bubble splits out again
    ASSERT_TRUE(view->bubble().on());
    run(1);
    EXPECT_FALSE(view->bubble().goo().ball()->hidden());
    EXPECT_FALSE(view->bubble().disc()->hidden());
}

TEST_F(IslandBubbleTest, WideWidthMergesTheBubbleAndBringsItemsHome) {
    show(2, true, false);
    const auto id = view->bubbleSession();
    ASSERT_TRUE(id);
    view->setWidth(PillWidth::wide);
    EXPECT_FALSE(view->bubble().on());
    EXPECT_EQ(view->faces().pets().value(*id)->superlayer(), view->stage().petsLayer().get());
    EXPECT_EQ(bars->box->superlayer(), view->stage().faceLayer().get());
}

TEST_F(IslandBubbleTest, FanShowsAtMostFourCoinsAndFoldsBack) {
    show(5, true, true);
    ASSERT_EQ(PillPins::coins(view->fit()).size(), 6);
    view->scatter();
    EXPECT_TRUE(view->bubble().scattered());
    EXPECT_EQ(view->bubble().scatterDiscs().size(), 3u);
    const QList<QRectF> rects = view->bubble().scatterRects();
    ASSERT_EQ(rects.size(), 4);
    EXPECT_EQ(rects[0], view->bubble().square(view->bubble().on()->side));
    for (const auto& rim : view->bubble().stackRims())
        EXPECT_TRUE(rim->hidden());
    const auto hit = view->bubble().scatterHit(rects[2].center());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, 2);
    EXPECT_EQ(hit->second, PillPins::coins(view->fit())[2]);
    // Gathered and fanned again before the fold ends: the discs stay out.
    view->gather();
    view->scatter();
    run(0.5);
    for (const LayerPtr& disc : view->bubble().scatterDiscs())
        EXPECT_FALSE(disc->hidden());
    view->gather();
    run(0.5);
    for (const LayerPtr& disc : view->bubble().scatterDiscs())
        EXPECT_TRUE(disc->hidden());
    EXPECT_TRUE(view->bubble().scatterRects().isEmpty());
    EXPECT_EQ(bars->box->superlayer() == view->stage().faceLayer().get() ||
                  bars->box->superlayer() == view->bubble().disc().get(),
              true)
        << "the fanned items went home";
}

// The "+N" badge counts the folded stack: the fanned coins spring out over it, a bubble
// pass while they are out takes it away and folding them brings it back.
TEST_F(IslandBubbleTest, TheCountBadgeSpeaksForTheFoldedStackOnly) {
    show(5, true, true);
    const auto& badge = view->bubble().stackCount();
    ASSERT_FALSE(badge->hidden());
    EXPECT_EQ(badge->string(), "+5");
    view->scatter();
    run(0.5);
    const auto& layers = view->bubble().root()->sublayers();
    const auto at = [&](const Layer* layer) {
        return std::find_if(layers.begin(), layers.end(), [&](const LayerPtr& l) { return l.get() == layer; }) -
               layers.begin();
    };
    for (const LayerPtr& disc : view->bubble().scatterDiscs())
        EXPECT_LT(at(badge.get()), at(disc.get())) << "a fanned coin covers the badge";
    EXPECT_LT(at(badge.get()), at(view->bubble().disc().get()));

    show(5, true, true); // the next pass while fanned
    EXPECT_TRUE(view->bubble().scattered());
    EXPECT_TRUE(badge->hidden());
    view->gather();
    run(0.5);
    EXPECT_FALSE(badge->hidden());
    EXPECT_EQ(badge->string(), "+5");
}

TEST_F(IslandBubbleTest, TurningTheStackFlipsTheDiscFromAboveOrBelow) {
    show(1, true, true);
    ASSERT_EQ(view->fit().stack.size(), 2);
    const PillFit::Bubble before = view->bubble().on()->kind;
    view->turnStack(1);
    ASSERT_NE(view->bubble().on()->kind, before);
    ASSERT_TRUE(view->bubble().disc()->animation("transform.translation.y"));
    EXPECT_NEAR(presented(view->bubble().disc(), "transform.translation.y"), -14, 1e-9);
    EXPECT_NEAR(presented(view->bubble().disc(), "transform.rotation.x"), 1.1, 1e-9);
    view->turnStack(-1);
    EXPECT_EQ(view->bubble().on()->kind, before);
    EXPECT_NEAR(presented(view->bubble().disc(), "transform.translation.y"), 14, 1e-9);
    EXPECT_NEAR(presented(view->bubble().disc(), "transform.rotation.x"), -1.1, 1e-9);
}

TEST_F(IslandBubbleTest, PressReleaseIsAClickAndAVerticalSwipeTurnsTheStack) {
    show(1, true, true);
    int clicks = 0;
    view->onBubble = [&] { ++clicks; };
    const QPointF c = widget(view->bubble().square(view->bubble().on()->side).center());
    mouse(QEvent::MouseButtonPress, c);
    EXPECT_TRUE(view->bubble().dragGate().busy());
    mouse(QEvent::MouseMove, c + QPointF(2, 2));
    mouse(QEvent::MouseButtonRelease, c + QPointF(2, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(view->bubble().dragGate().busy());
    const PillFit::Bubble before = view->bubble().on()->kind;
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseMove, c + QPointF(1, -8)); // up on screen
    EXPECT_NE(view->bubble().on()->kind, before);
    EXPECT_EQ(view->bubble().disc()->position(), view->bubble().square(view->bubble().on()->side).center()) << "no drag";
    mouse(QEvent::MouseButtonRelease, c + QPointF(1, -8));
    EXPECT_EQ(clicks, 1);
}

TEST_F(IslandBubbleTest, DraggedDiscStaysInTheViewAndItsNeckShowsOnlyNearThePill) {
    show(2, true, false);
    const QPointF c = widget(view->bubble().square(view->bubble().on()->side).center());
    const double dir = view->bubble().on()->side == PillPlacement::Side::right ? 1 : -1, r = NotchLayout::pillHeight() / 2;
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseMove, c + QPointF(dir * 3, 0));
    EXPECT_FALSE(view->bubble().goo().neck()->hidden()) << "touching the pill's end";
    mouse(QEvent::MouseMove, c + QPointF(dir * 40, 0));
    EXPECT_TRUE(view->bubble().goo().neck()->hidden());
    mouse(QEvent::MouseMove, c + QPointF(dir * 5000, 5000));
    const QPointF p = view->bubble().disc()->position();
    EXPECT_EQ(p.y(), r);
    EXPECT_EQ(p.x(), dir > 0 ? view->width() - r : r);
    mouse(QEvent::MouseButtonRelease, c + QPointF(dir * 5000, 5000));
    EXPECT_FALSE(view->bubble().disc()->animation("no")) << "no shake away from the pill";
    run(1);
    EXPECT_EQ(view->bubble().disc()->position(), view->bubble().square(view->bubble().on()->side).center());
    EXPECT_FALSE(view->bubble().dragGate().busy());
}

TEST_F(IslandBubbleTest, DropOnAWingPinsTheItemThereAndTheDisplacedOneComesOut) {
    show(1, true, true);
    const auto bubble = view->bubble().on();
    ASSERT_TRUE(bubble);
    ASSERT_EQ(bubble->kind, PillFit::Bubble::timer);
    int dropped = 0;
    view->onDropped = [&] { ++dropped; };
    // Over the wing at the far end of the pill (the music bars' wing).
    const Shape& pill = view->geometry().pill;
    const auto far = bubble->side == PillPlacement::Side::left ? PillPlacement::Side::right : PillPlacement::Side::left;
    const double wingX = far == PillPlacement::Side::right ? pill.right - 10 : pill.left + 10;
    const QPointF c = widget(view->bubble().square(bubble->side).center());
    const QPointF over(wingX, c.y());
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseMove, c + QPointF((over.x() - c.x()) / 2, 0));
    mouse(QEvent::MouseMove, over);
    EXPECT_EQ(view->bubble().slotGlow()->opacity(), 1) << "the wing lights up";
    EXPECT_FALSE(view->bubble().displacedGlyphs().isEmpty());
    EXPECT_TRUE(view->bubble().displacedGlyphs().front()->animation("yield"));
    mouse(QEvent::MouseButtonRelease, over);
    EXPECT_TRUE(view->bubble().absorbing());
    const auto absorb = view->bubble().goo().ball()->animation("goo-path");
    ASSERT_TRUE(absorb);
    EXPECT_DOUBLE_EQ(absorb->duration, 0.3);
    // Into the end it came out of, though the far wing takes the item.
    const double r = NotchLayout::pillHeight() / 2, dir = bubble->side == PillPlacement::Side::right ? 1 : -1;
    const double edge = bubble->side == PillPlacement::Side::right ? pill.right : pill.left;
    EXPECT_NEAR(view->bubble().goo().ball()->path().boundingRect().center().x(), edge - dir * 1.1 * r, 2);
    run(0.4);
    EXPECT_FALSE(view->bubble().absorbing());
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(view->bubble().pins().pinned, PillFit::Bubble::timer);
    EXPECT_EQ(view->bubble().pins().slot, far);
    ASSERT_TRUE(view->bubble().pins().front);
    run(1);
    ASSERT_TRUE(view->bubble().on()) << "the displaced item comes out in a new bubble";
    EXPECT_EQ(view->bubble().on()->kind, *view->bubble().pins().front);
    EXPECT_FALSE(view->bubble().dragGate().busy());
}

TEST_F(IslandBubbleTest, HoverFansTheStackAndAClickOnAFannedAgentNamesIt) {
    show(4, false, false);
    std::optional<PillFit::Bubble> kind;
    std::optional<QString> id;
    view->onBubbleItem = [&](PillFit::Bubble k, std::optional<QString> agent) {
        kind = k;
        id = agent;
    };
    std::optional<IslandHover> hovered;
    view->onHover = [&](std::optional<IslandHover> h) { hovered = h; };
    const QRectF square = view->bubble().square(view->bubble().on()->side);
    mouse(QEvent::MouseMove, widget(square.center()));
    EXPECT_EQ(hovered, IslandHover::of(IslandHover::Kind::bubble));
    ASSERT_TRUE(view->bubble().scattered());
    const QList<QRectF> rects = view->bubble().scatterRects();
    ASSERT_EQ(rects.size(), 3);
    run(0.5);
    mouse(QEvent::MouseMove, widget(rects[1].center()));
    EXPECT_TRUE(view->bubble().scattered()) << "the fan belongs to the bubble's hover area";
    mouse(QEvent::MouseButtonPress, widget(rects[1].center()));
    EXPECT_EQ(kind, PillFit::Bubble::agents);
    EXPECT_EQ(id, view->bubble().agent(PillPins::coins(view->fit())[1]));
    EXPECT_TRUE(id);
    mouse(QEvent::MouseButtonRelease, widget(rects[1].center()));
    mouse(QEvent::MouseMove, QPointF(5, view->height() - 5.0));
    EXPECT_FALSE(view->bubble().scattered());
}

// The window draws and takes the pointer only where the island tells it: beside the pill,
// that is everything the bubble draws, and no more once it has gone.
TEST_F(IslandBubbleTest, TheReachFollowsADraggedDiscAndLetsGoOnceItIsHome) {
    show(2, true, false);
    const QPointF c = widget(view->bubble().square(view->bubble().on()->side).center());
    const double dir = view->bubble().on()->side == PillPlacement::Side::right ? 1 : -1;
    const auto discCentre = [&] { return widget(view->bubble().disc()->position()).toPoint(); };
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseMove, c + QPointF(dir * 3, 0));
    ASSERT_FALSE(view->bubble().goo().neck()->hidden());
    const QRectF neck = view->bubble().goo().neck()->path().boundingRect();
    EXPECT_TRUE(view->reach().contains(widget(neck.center()).toPoint())) << "the neck to the pill";
    // Down and away from the pill, where nothing of the resting bubble is.
    mouse(QEvent::MouseMove, c + QPointF(dir * 60, 120));
    const QPoint far = discCentre();
    EXPECT_TRUE(view->reach().contains(far)) << "the disc under the pointer";
    EXPECT_TRUE(view->reach().contains(far + QPoint(int(NotchLayout::pillHeight() / 2), 0))) << "its edge";
    mouse(QEvent::MouseButtonRelease, c + QPointF(dir * 60, 120));
    run(1);
    EXPECT_EQ(view->bubble().disc()->position(), view->bubble().square(view->bubble().on()->side).center());
    EXPECT_FALSE(view->reach().contains(far)) << "home again, the disc's old place goes back to the desktop";
    EXPECT_TRUE(view->reach().contains(c.toPoint()));
}

TEST_F(IslandBubbleTest, TheReachCoversWhatTheBubbleDrawsAndLetsGoWhenItFoldsOrLeaves) {
    show(4, false, false);
    int told = 0;
    view->onTrackingAreas = [&] { ++told; };
    run(1.0);
    const QRegion& reach = view->reach();
    const QRectF square = view->bubble().square(view->bubble().on()->side);
    // Every pixel the bubble, its rims and badge draw lies inside it.
    const QImage shot = view->renderToImage(1);
    const QRect around = QRectF(widget(square.topLeft()), widget(square.bottomRight())).normalized().toAlignedRect().adjusted(-16, -16, 16, 16) & shot.rect();
    int drawn = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x) {
            if (view->geometry().pill.left <= x && x <= view->geometry().pill.right) continue;
            if (shot.pixelColor(x, y).alpha() < 8) continue;
            ++drawn;
            EXPECT_TRUE(reach.contains(QPoint(x, y))) << x << "," << y;
        }
    EXPECT_GT(drawn, 300);
    EXPECT_FALSE(reach.contains(QPoint(2, 2)));

    mouse(QEvent::MouseMove, widget(square.center()));
    ASSERT_TRUE(view->bubble().scattered());
    ASSERT_TRUE(view->label().on());
    const QList<QRectF> rects = view->bubble().scatterRects();
    EXPECT_TRUE(view->reach().contains(widget(rects.last().center()).toPoint())) << "the fan";
    EXPECT_TRUE(view->reach().contains(widget(view->label().on()->rect.center()).toPoint())) << "the label";
    EXPECT_GT(told, 0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->bubble().scattered()) << "leaving the window folds the fan";
    run(0.5);
    EXPECT_FALSE(view->reach().contains(widget(rects.last().center()).toPoint()));
    EXPECT_TRUE(view->reach().contains(widget(square.center()).toPoint()));

    view->setWidth(PillWidth::wide);
    EXPECT_FALSE(view->reach().isEmpty()) << "while the goo draws the bubble back in";
    run(1.0);
    EXPECT_TRUE(view->reach().isEmpty());
}

TEST_F(IslandBubbleTest, HoveringABubbleItemShowsItsLabelUntilTheBubbleMergesOrIsDragged) {
    enum class End { leave, merge, drag };
    for (const End end : {End::leave, End::merge, End::drag}) {
        SCOPED_TRACE(int(end));
        show(4, false, false);
        ASSERT_TRUE(view->bubble().on());
        const QRectF square = view->bubble().square(view->bubble().on()->side);
        mouse(QEvent::MouseMove, widget(square.center()));
        ASSERT_TRUE(view->label().on()) << "the bubble's own item";
        EXPECT_EQ(view->label().on()->kind, PillFit::Bubble::agents);
        EXPECT_EQ(view->label().on()->agent, view->bubbleSession());
        EXPECT_EQ(view->label().on()->rect.bottom(), square.top() - 6);
        EXPECT_EQ(view->label().back()->superlayer(), view->bubble().disc()->superlayer()) << "rides with the bubble";
        run(0.3);
        EXPECT_EQ(view->label().back()->opacity(), 1);

        // A fanned item gets its own label; the way down onto the label keeps it and the fan.
        const QList<QRectF> rects = view->bubble().scatterRects();
        ASSERT_EQ(rects.size(), 3);
        mouse(QEvent::MouseMove, widget(rects[2].center()));
        ASSERT_TRUE(view->label().on());
        const auto fanned = view->bubble().agent(PillPins::coins(view->fit())[2]);
        ASSERT_TRUE(fanned);
        EXPECT_NE(fanned, view->bubbleSession());
        EXPECT_EQ(view->label().on()->agent, fanned);
        EXPECT_EQ(view->label().on()->rect.bottom(), rects[2].top() - 6);
        mouse(QEvent::MouseMove, widget({rects[2].center().x(), rects[2].top() - 3}));
        mouse(QEvent::MouseMove, widget(view->label().on()->rect.center()));
        EXPECT_TRUE(view->bubble().scattered());
        ASSERT_TRUE(view->label().on()) << "the label is part of the hover area";
        EXPECT_EQ(view->label().on()->agent, fanned);

        mouse(QEvent::MouseMove, widget(square.center()));
        ASSERT_TRUE(view->label().on());
        switch (end) {
        case End::leave:
            mouse(QEvent::MouseMove, QPointF(5, view->height() - 5.0));
            break;
        case End::merge:
            view->setSessions(busy(1));
            ASSERT_FALSE(view->bubble().on());
            break;
        case End::drag:
            mouse(QEvent::MouseButtonPress, widget(square.center()));
            mouse(QEvent::MouseMove, widget(square.center() + QPointF(-12, 0)));
            ASSERT_TRUE(view->bubble().dragGate().busy());
            break;
        }
        EXPECT_FALSE(view->label().on());
        run(0.3);
        EXPECT_EQ(view->label().back()->opacity(), 0);
        if (end == End::drag) {
            mouse(QEvent::MouseButtonRelease, widget(square.center() + QPointF(-12, 0)));
            run(1.0);
        }
        mouse(QEvent::MouseMove, QPointF(5, view->height() - 5.0));
    }
}

TEST_F(IslandBubbleTest, UnderReducedMotionTheBubbleFadesInAtRestAndLeavesAtOnce) {
    auto& theme = ThemeController::shared();
    const auto kept = theme.reduceMotionSetting;
    theme.reduceMotionSetting = [] { return true; };
    if (!theme.reduceMotion()) {
        theme.reduceMotionSetting = kept;
        GTEST_SKIP() << "the desktop's own switch decides here";
    }
    view->setSessions(busy(2));
    view->setMusic(true, {});
    land();
    ASSERT_TRUE(view->bubble().on());
    EXPECT_FALSE(view->bubble().goo().ball()->animation("goo-path")) << "no split";
    EXPECT_TRUE(view->bubble().disc()->animation("fade"));
    EXPECT_EQ(view->bubble().disc()->position(), view->bubble().square(view->bubble().on()->side).center());
    view->setMusic(false, {});
    view->setSessions(busy(1));
    EXPECT_FALSE(view->bubble().on());
    EXPECT_TRUE(view->bubble().goo().ball()->hidden()) << "no merge";
    EXPECT_TRUE(view->bubble().disc()->hidden());
    theme.reduceMotionSetting = kept;
}

TEST_F(IslandBubbleTest, ADragPicturesTheGlyphsItMayMoveAndBlursThemAside) {
    show(1, true, true);
    const QPointF c = widget(view->bubble().square(view->bubble().on()->side).center());
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseMove, c + QPointF(-10, 0));
    EXPECT_TRUE(view->bubble().swaps().shots().isEmpty()) << "the lift shows first";
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->bubble().swaps().shots().isEmpty());
    const Layer* ring = view->liveLine().ringBox().get();
    ASSERT_TRUE(view->bubble().swaps().shots().contains(ring)) << "the timer ring in the disc";
    EXPECT_FALSE(view->bubble().swaps().shots()[ring].sharp.isNull());
    for (int i = 0; i < 1000 && view->bubble().swaps().shots()[ring].far.isNull(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_FALSE(view->bubble().swaps().shots()[ring].near.isNull());
    EXPECT_FALSE(view->bubble().swaps().shots()[ring].far.isNull());
    mouse(QEvent::MouseButtonRelease, c + QPointF(-10, 0));
}

TEST_F(IslandBubbleTest, ADropOnThePillKeepsItsHoverQuietUntilThePointerLeavesOnce) {
    show(2, true, false);
    const Shape& pill = view->geometry().pill;
    const QPointF onPill((pill.left + pill.right) / 2, 4);
    view->offscreen = [] { return false; };
    view->pointerPos = [&] { return view->mapToGlobal(onPill.toPoint()); };
    int hovers = 0;
    view->onHover = [&](std::optional<IslandHover>) { ++hovers; };
    const QPointF c = widget(view->bubble().square(view->bubble().on()->side).center());
    mouse(QEvent::MouseButtonPress, c);
    mouse(QEvent::MouseButtonRelease, c); // released with the pointer over the pill
    EXPECT_EQ(view->bubble().dragGate().state, BubbleDragGate::State::waitingForLeave);
    mouse(QEvent::MouseMove, onPill);
    EXPECT_EQ(hovers, 0) << "the pill does not answer yet";
    mouse(QEvent::MouseMove, QPointF(5, view->height() - 5.0));
    EXPECT_EQ(view->bubble().dragGate().state, BubbleDragGate::State::open);
    mouse(QEvent::MouseMove, onPill);
    EXPECT_GE(hovers, 1);
}

} // namespace
} // namespace vetra
