// The welcome under picom's shadows, with no settings at all and with Debian's example
// settings: at rest and in every frame while its card changes from one step to the next, the
// screen shows the card (with the shadow it casts), the mascot perched on it (with none), the
// pill, and beside them the window beneath, never a dark box where nothing is drawn.
#include "FrameDesk.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"

#include "../Notch/Window/XTestInput.h"
#include "Support/HeldFrames.h"
#include "Support/Shots.h"

#include <gtest/gtest.h>
#include <QAbstractButton>

using namespace vetra;
using namespace vetra::test;

namespace {

// What the welcome draws in the frame on screen, in root coordinates.
struct WelcomeDrawn {
    QRegion card;   // the card's rounded ground
    QRegion mascot; // the mascot's pixels
    QRect mascotBox;
};

WelcomeDrawn welcomeDrawn(SetupFlow* flow) {
    WelcomeDrawn d;
    const QRectF ground =
        QRectF(QRect(flow->card()->mapToGlobal(QPoint()), flow->card()->size())).adjusted(12, 12, -12, -12);
    d.card = roundedRegion(ground, spec(Theme::skin()).radii.tile);
    SetupMascot* mascot = flow->mascot();
    if (mascot->isVisible() && mascot->window()->isVisible()) {
        const QPoint at = mascot->mapToGlobal(QPoint());
        d.mascot = TopWindows::pixelsOf(mascot->picture(), at, 1);
        d.mascotBox = QRect(at, mascot->size());
    }
    return d;
}

class WelcomeFrames : public FramesUnder {
protected:
    // Judges one frame: nothing beside the card and the shadow it casts (picom's falls 15 up
    // and left of what casts it and 9 past its other edges, blurred over 12 more), the mascot
    // (which casts none) and the pill; and over the card, where the mascot's box draws
    // nothing, the card's own ground.
    void judge(const char* when, AppOnDesk& desk, SetupFlow* flow, const QList<QPointer<QWidget>>& windows,
               QStringList& wrong, int frame) {
        const QRect area = deskBand();
        const QImage screen = heldFramebuffer(area, true, windows);
        const WelcomeDrawn d = welcomeDrawn(flow);
        const QStringList beside =
            besideTheDrawn(screen, area, grownBy(d.card, 24) + grownBy(d.mascot, 2) + desk.pill(24));
        const QRect ground = d.card.boundingRect();
        // The card's ground colour, read in this frame at its top left, clear of the mascot.
        const QColor surface = screen.pixelColor(ground.topLeft() + QPoint(40, 30) - area.topLeft());
        const QRegion overCard =
            (QRegion(d.mascotBox) & QRegion(ground.adjusted(28, 28, -28, -28))) - grownBy(d.mascot, 3);
        const FoundPixels shaded = pixelsIn(screen, area, overCard, [&](QRgb c) {
            return std::abs(qRed(c) - surface.red()) + std::abs(qGreen(c) - surface.green()) +
                       std::abs(qBlue(c) - surface.blue()) >
                   6;
        });
        if (beside.isEmpty() && shaded.count == 0) return;
        noteWrongFrame(wrong, screen, "welcome", GetParam(), when, frame,
                       QStringLiteral("%1 beside what is drawn (%2); %3 shaded over the card (%4)")
                           .arg(beside.size())
                           .arg(beside.join(QStringLiteral("; ")))
                           .arg(shaded.count)
                           .arg(shaded.first));
    }
};

} // namespace

TEST_P(WelcomeFrames, EveryFrameOfAStepChangeShowsOnlyTheCardAndItsMascot) {
    AppOnDesk desk;
    ASSERT_TRUE(desk.start()) << "the app never came up on the desk";
    // The app's animations move only as the test says from here on.
    SteppedAnimations clock;
    ShellActions::replayWelcome(desk.app->ctx().shell);
    SetupWindow* setup = desk.app->setupWindow();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return setup->window() && setup->window()->isVisible() && setup->flow() && setup->flow()->arrived();
    })) << "the welcome never came";
    SetupFlow* flow = setup->window()->findChild<SetupFlow*>();
    ASSERT_NE(flow, nullptr);
    const auto windows = [&] {
        QList<QPointer<QWidget>> out{setup->window()};
        if (QWidget* perch = flow->mascot()->window(); perch != setup->window()) out.append(perch);
        return out;
    };
    // The card eases in; then it rests.
    for (int i = 0; i < 60; ++i)
        clock.step(16);
    QStringList wrong;
    judge("at rest", desk, flow, windows(), wrong, 0);

    QAbstractButton* start = nullptr;
    for (QAbstractButton* b : setup->window()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("Get started")) start = b;
    ASSERT_NE(start, nullptr) << "no \"Get started\" on the first step";
    const Setup::FlowStepId first = setup->flow()->current();
    click(*X11Connection::shared(), start->mapToGlobal(start->rect().center()));
    ASSERT_TRUE(waitFor([&] { return setup->flow()->current() != first; })) << "the welcome never moved on";
    // Every frame of the change, a sixtieth of a second apart, and some after it.
    for (int frame = 1; frame <= 45; ++frame) {
        clock.step(16);
        judge("step change", desk, flow, windows(), wrong, frame);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 8).join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Picom, WelcomeFrames,
                         ::testing::Values(Compositing::picomBare, Compositing::picomSample),
                         [](const auto& info) { return std::string(compositingName(info.param)); });
