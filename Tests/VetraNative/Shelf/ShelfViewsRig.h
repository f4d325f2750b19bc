#pragma once

// The shelf's tiles as views: a hub of fakes, the panel open, media time stepped by hand, and
// the pointer's comings and goings sent as events; the look restored afterwards.
#include "ShelfRig.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>

namespace vetra::test {

struct ShelfViews : ::testing::Test {
    double now = 1000;
    ShelfRig shelf;
    TileContext ctx;

    void SetUp() override {
        FrameClock::shared().setTimeSource([this] { return now; });
        ctx.setPanelOpen(true);
    }
    void TearDown() override {
        FrameClock::shared().flush();
        FrameClock::shared().setTimeSource({});
        ThemeController::shared().reduceMotionSetting = [] { return false; };
        Theme::setSkin(Skin::og);
        ThemeController::shared().choose(ThemePref::light);
    }
    void step(double seconds) {
        now += seconds;
        FrameClock::shared().tick();
    }
    static void enter(QWidget* w, bool in) {
        if (in) {
            QEnterEvent e(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(w, &e);
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        }
    }
    static const SwapEffect* look(const QWidget* w) { return qobject_cast<const SwapEffect*>(w->graphicsEffect()); }
};

} // namespace vetra::test
