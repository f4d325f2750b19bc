#pragma once

// What the tile motion tests share: the layer engine's clock stepped by hand, the look a view
// has while it comes or goes, the pictures of views leaving in place, and the three ways a
// skin and the reduce-motion setting move the panel.
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

namespace vetra::test {

// Steps the clock; puts the skin and reduce motion back after.
struct SteppedMotion {
    double media = 7000;
    SteppedMotion() { FrameClock::shared().setTimeSource([this] { return media; }); }
    ~SteppedMotion() {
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

inline SwapLook swapLookOf(const QWidget* w) {
    auto* e = w ? qobject_cast<SwapEffect*>(w->graphicsEffect()) : nullptr;
    return e ? e->look() : SwapLook{};
}

// The pictures of parts leaving where they stood: the host's own children that take no clicks
// and play a look.
inline QList<QWidget*> leavingPictures(QWidget* host) {
    QList<QWidget*> out;
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->graphicsEffect()) out.append(w);
    return out;
}

struct PartMotionCase {
    const char* what;
    Skin skin;
    bool reduce;
    bool moves;
    double awayScale; // where an insertion starts when it moves
    void apply() const {
        Theme::setSkin(skin);
        const bool r = reduce;
        ThemeController::shared().reduceMotionSetting = [r] { return r; };
    }
};
inline const PartMotionCase partMotionCases[] = {{"spring", Skin::og, false, true, 0.9},
                                                 {"reduce motion", Skin::og, true, true, 1.0},
                                                 {"still skin", Skin::eink, false, false, 1.0}};

} // namespace vetra::test
