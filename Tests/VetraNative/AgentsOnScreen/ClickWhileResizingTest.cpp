// A click on the bar's screen toggle while the panel's outline is still moving: the island
// draws a picture of the panel where the live panel stands (full, unfaded, only its outline
// moving, as at the end of the open and in the frame after it lands), and the click goes to
// the control under the pointer, as it does at rest. The whole app on a private X server with
// openbox, another program's terminal holding the keys first, eight sample sessions at work,
// the keys and the pointer through XTest. The layers' clock is held still and stepped by hand
// through the open, so the click comes while the picture shows however loaded the machine is.
#include "VetraNative/App/AppDelegate.h"

#include "SampleSessionsApp.h"
#include "Support/EventLoop.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/WidgetLayer.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Platform/X11Connection.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHash>
#include <X11/keysym.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

std::shared_ptr<WidgetLayer> named(const LayerPtr& layer, const QString& name) {
    if (!layer) return nullptr;
    if (layer->name() == name) return std::dynamic_pointer_cast<WidgetLayer>(layer);
    for (const LayerPtr& sub : layer->sublayers())
        if (auto found = named(sub, name)) return found;
    return nullptr;
}

} // namespace

using ClickWhileResizing = vetra::test::AppBehindTerminal<8>;

TEST_F(ClickWhileResizing, AClickOnThePanelsPictureIsTheControlsUnderThePointer) {
    AppDelegate& app = *sample.app;
    IslandView* island = app.notchPanel()->island();
    const auto on = [&](PanelScreen screen) {
        return app.ctx().panelOpen() && island->mode() == IslandMode::expanded &&
               app.ctx().screen().screen == screen;
    };
    const std::shared_ptr<WidgetLayer> content = named(island->rootLayer(), QStringLiteral("content"));
    ASSERT_NE(content, nullptr) << "the island hosts no panel";

    // The first open, with the clock held still, stepped a frame at a time till the picture
    // stands as the live panel would while the outline still moves.
    double media = std::ceil(FrameClock::shared().now() * 10) / 10;
    FrameClock::shared().setTimeSource([&media] { return media; });
    vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_g});
    ASSERT_TRUE(waitFor([&] { return on(PanelScreen::agents) && island->isMoving(); }, 30000))
        << "the shortcut set no open going";
    std::optional<WidgetLayer::PictureSpot> spot;
    for (int step = 0; step < 120 && island->isMoving() && !spot; ++step) {
        media += 1.0 / 60;
        FrameClock::shared().tick();
        QCoreApplication::processEvents();
        if (island->isMoving() && !app.panelView()->isVisible())
            spot = content->pictureSpot(island, island->isFlipped(), media);
    }
    ASSERT_TRUE(spot.has_value())
        << "no frame of the open showed the panel's picture where the live panel stands";
    // Where the picture shows the Bots segment: the hidden panel keeps its layout.
    ScreenToggle* toggle = app.panelView()->bar()->toggle();
    const int index = int(PanelScreens::allCases().indexOf(PanelScreen::bots));
    const QPoint inPanel =
        toggle->mapTo(content->widget(), toggle->segmentRects().at(index).center().toPoint());
    const QPoint bots = island->mapToGlobal(spot->frame.topLeft() + inPanel);

    vetra::test::click(*x, bots);
    EXPECT_TRUE(waitFor([&] { return on(PanelScreen::bots); }, 30000))
        << "a click on the Bots segment of the panel's picture did not show that screen";
    EXPECT_TRUE(island->isMoving() && !app.panelView()->isVisible())
        << "the open landed before the click was read: the live panel, not its picture, was clicked";
    FrameClock::shared().setTimeSource({});
    EXPECT_TRUE(waitFor(
        [&] { return on(PanelScreen::bots) && !island->isMoving() && app.panelView()->isVisible(); }, 30000))
        << "the panel never came to rest on the Bots screen";

    // Folded again, nothing of the panel draws: the pulses on the agents screen's chips, set
    // going while the open was a picture and left behind by the click before that screen ever
    // showed live, stand still with the rest of it.
    vetra::test::type(*x, XK_Escape);
    ASSERT_TRUE(waitFor([&] { return !app.ctx().panelOpen() && !island->isMoving(); }, 30000))
        << "Escape never folded the panel";
    media = std::ceil(FrameClock::shared().now() * 10) / 10;
    FrameClock::shared().setTimeSource([&media] { return media; });
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            media += 0.1;
            FrameClock::shared().tick();
            QCoreApplication::processEvents();
        }
    };
    const auto framesByHost = [&] {
        QHash<const LayerHost*, int> out;
        for (const LayerHost* host : app.panelView()->findChildren<LayerHost*>())
            out.insert(host, host->framesPresented());
        return out;
    };
    // What the fold set going ends within the first second.
    steps(10);
    const auto then = framesByHost();
    steps(30);
    QStringList drew;
    for (auto [host, frames] : framesByHost().asKeyValueRange()) {
        if (frames == then.value(host)) continue;
        QStringList chain;
        for (const QWidget* w = host; w && chain.size() < 3; w = w->parentWidget())
            chain.append(QString::fromLatin1(w->metaObject()->className()));
        drew.append(QStringLiteral("%1 frames by %2")
                        .arg(frames - then.value(host))
                        .arg(chain.join(QStringLiteral(" in "))));
    }
    EXPECT_TRUE(drew.isEmpty()) << "hosts of the folded panel drew over 3 s of steps: "
                                << drew.join(QStringLiteral("; ")).toStdString();
    FrameClock::shared().setTimeSource({});
}
