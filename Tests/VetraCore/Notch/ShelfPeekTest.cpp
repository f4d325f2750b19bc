#include "VetraCore/Notch/ShelfPeek.h"

#include <gtest/gtest.h>
#include <QList>

using namespace vetra;
using P = ShelfPeekState::Phase;
using E = ShelfPeekState::Event;

TEST(ShelfDrop, ZonesWithHysteresis) {
    const QRectF pill(100, 0, 200, 30);
    const QRectF target(80, 0, 240, 100);
    struct Case {
        QPointF point;
        DragZone was, want;
    };
    const Case cases[] = {
        {{200, 160}, DragZone::far, DragZone::far}, // 130 below the pill
        {{200, 160}, DragZone::near, DragZone::near}, {{200, 160}, DragZone::over, DragZone::near},
        {{200, 151}, DragZone::far, DragZone::far},   // 121 below
        {{200, 130}, DragZone::far, DragZone::near},  // 100 below
        {{200, 181}, DragZone::near, DragZone::far},  // 151 below
        {{200, 105}, DragZone::over, DragZone::over}, // 5 outside the target
        {{200, 105}, DragZone::near, DragZone::near}, {{200, 50}, DragZone::far, DragZone::over},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShelfDrop::zone(c.point, pill, target, c.was), c.want) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(ShelfDrop::distance({150, 10}, pill), 0);
    EXPECT_EQ(ShelfDrop::distance({60, 60}, pill), 50); // 40 left, 30 below
}

TEST(ShelfPeekState, DropThenCollapseToTheBadge) {
    ShelfPeekState s = ShelfPeekState::withCount(0);
    EXPECT_EQ(s.phase, P::idle);
    s.send(E::drag(DragZone::near));
    EXPECT_TRUE(s.dragging());
    s.send(E::drag(DragZone::over));
    EXPECT_EQ(s.phase, P::dragOver);
    s.send(E::dropped(2));
    EXPECT_EQ(s.phase, P::holding);
    EXPECT_EQ(s.rest, P::holding);
    EXPECT_EQ(s.count, 2);
    s.send(E::hover(false));
    EXPECT_EQ(s.phase, P::holding); // a shelf dropped on stays open
    s.send(E::of(E::Kind::collapse));
    EXPECT_EQ(s.phase, P::collapsed);
    EXPECT_TRUE(s.badge());
    s.send(E::hover(true));
    EXPECT_EQ(s.phase, P::holding);
    s.send(E::hover(false));
    EXPECT_EQ(s.phase, P::collapsed);
}

TEST(ShelfPeekState, EventTable) {
    struct Case {
        const char* what;
        ShelfPeekState start;
        QList<E> events;
        ShelfPeekState want;
    };
    const ShelfPeekState three = ShelfPeekState::withCount(3);
    ShelfPeekState holding3 = three;
    holding3.phase = P::holding;
    ShelfPeekState summonedEmpty{P::dragNear, P::idle, 0, true};
    ShelfPeekState draggingEmpty{P::dragNear, P::idle, 0, false};
    const Case cases[] = {
        {"dropped 1 onto 3 keeps 3", three, {E::dropped(1)}, {P::holding, P::holding, 3, false}},
        {"summon an empty shelf", ShelfPeekState::withCount(0), {E::of(E::Kind::summon)}, summonedEmpty},
        {"summon twice",
         ShelfPeekState::withCount(0),
         {E::of(E::Kind::summon), E::of(E::Kind::summon)},
         {P::idle, P::idle, 0, false}},
        {"dismiss a summoned shelf",
         ShelfPeekState::withCount(0),
         {E::of(E::Kind::summon), E::of(E::Kind::dismiss)},
         {P::idle, P::idle, 0, false}},
        {"collapse while summoned",
         ShelfPeekState::withCount(0),
         {E::of(E::Kind::summon), E::of(E::Kind::collapse)},
         {P::idle, P::idle, 0, false}},
        {"summon during a drag keeps the drag",
         three,
         {E::drag(DragZone::over), E::of(E::Kind::summon)},
         {P::dragOver, P::collapsed, 3, true}},
        {"summon with files opens them",
         three,
         {E::of(E::Kind::summon)},
         {P::holding, P::collapsed, 3, true}},
        {"last file removed while holding", holding3, {E::files(0)}, {P::idle, P::idle, 0, false}},
        {"last file removed while summoned",
         {P::holding, P::collapsed, 1, true},
         {E::files(0)},
         {P::dragNear, P::idle, 0, true}},
        {"files arrive during a drag", draggingEmpty, {E::files(3)}, {P::dragNear, P::collapsed, 3, false}},
        {"files arrive while idle",
         ShelfPeekState::withCount(0),
         {E::files(2)},
         {P::collapsed, P::collapsed, 2, false}},
        {"drag ends", three, {E::drag(DragZone::near), E::of(E::Kind::dragEnd)}, three},
        {"drag goes far", three, {E::drag(DragZone::near), E::drag(DragZone::far)}, three},
        {"empty drop during a drag", three, {E::drag(DragZone::over), E::dropped(0)}, three},
        {"empty drop at rest", three, {E::dropped(0)}, three},
        {"dismiss unsummoned", holding3, {E::of(E::Kind::dismiss)}, holding3},
        {"close ends the empty invitation",
         summonedEmpty,
         {E::of(E::Kind::dismiss)},
         {P::idle, P::idle, 0, false}},
        {"close keeps a real drag",
         {P::dragOver, P::idle, 0, true},
         {E::of(E::Kind::dismiss)},
         {P::dragOver, P::idle, 0, false}},
        {"collapse unsummoned during a drag",
         three,
         {E::drag(DragZone::near), E::of(E::Kind::collapse)},
         {P::dragNear, P::collapsed, 3, false}},
    };
    for (const Case& c : cases) {
        ShelfPeekState s = c.start;
        for (const E& e : c.events)
            s.send(e);
        EXPECT_EQ(s, c.want) << c.what;
    }
}
