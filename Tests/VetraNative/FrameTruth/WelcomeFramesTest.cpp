// The welcome as it changes from one step to the next, with no compositor, under xcompmgr,
// under xcompmgr's shadows and under picom's, with no settings at all and with Debian's
// example settings: at rest and in every frame of each step change (on to each step, and
// back from the last), the screen shows the card whole with its round corners (with the
// shadow it casts), the mascot perched on it (with none), the pill, and beside them the window
// beneath, never a dark box where nothing is drawn nor a card cut flat. Each frame is judged
// once the app has drawn it, and every read of the screen taken meanwhile, wherever it lands
// between the app's requests and the compositor's paints, is judged as well.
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
#include "Support/ReadsInMotion.h"
#include "Support/ShadeWithCard.h"
#include "Support/Shots.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QAbstractButton>
#include <QScrollArea>

#include <cstdio>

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

// The card as any frame of the welcome draws it, whatever its step: as wide as at rest and
// where it is at rest across, its corners rounded by `radius`, the mascot standing over the
// middle of its top edge. Root coordinates.
struct CardLook {
    int left = 0, right = 0; // the ground's first and last column
    int radius = 0;
    int middle = 0;          // the mascot's column
    QRect pill;              // the pill and the room of its shadow
    bool shadows = false;
};

enum class Seen { desk, shaded, drawn };

// A pixel is the desk (as the read shows it far from the app: a compositor may dim it while
// another window is active), the desk under a shade (a shadow laid over it), or drawn.
Seen seen(QRgb pixel, QRgb desk) {
    const auto off = [](int a, int b) { return std::abs(a - b); };
    if (off(qRed(pixel), qRed(desk)) <= 6 && off(qGreen(pixel), qGreen(desk)) <= 6 && off(qBlue(pixel), qBlue(desk)) <= 6)
        return Seen::desk;
    const double share = double(qGreen(pixel)) / std::max(1, qGreen(desk));
    if (share < 1 && share > 0.15 && std::abs(qRed(pixel) - share * qRed(desk)) <= 4 &&
        std::abs(qBlue(pixel) - share * qBlue(desk)) <= 4)
        return Seen::shaded;
    return Seen::drawn;
}

// One read judged as what the welcome means to draw in some frame: nothing drawn, or a card
// of the look's width with its four corners round, drawn down its whole height on both sides,
// and beside it only the mascot over its top edge, the pill, the desk and, under a shadowing
// compositor, the card's shadow close round it.
ReadJudged judgeCard(const QImage& read, const QPoint& origin, const CardLook& look) {
    const QRgb desk = read.pixel(2, read.height() - 3);
    const auto at = [&](int x, int y) -> Seen {
        const QPoint p = QPoint(x, y) - origin;
        if (!read.rect().contains(p)) return Seen::desk;
        return seen(read.pixel(p), desk);
    };
    const auto mascotMay = [&](int x, int y, int top) {
        return std::abs(x - look.middle) <= 80 && y <= top + 100;
    };
    // The card's height down a column clear of its corners and of the mascot.
    const auto extent = [&](int x, int& top, int& bottom) {
        top = -1;
        bottom = -1;
        for (int y = origin.y(); y < origin.y() + read.height(); ++y) {
            if (look.pill.contains(x, y) || at(x, y) != Seen::drawn) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        return top >= 0;
    };
    ReadJudged out;
    const auto wrong = [&](int count, const QString& what) {
        if (out.wrong == 0) out.what = what;
        out.wrong += count;
    };
    int top = -1, bottom = -1, top2 = -1, bottom2 = -1;
    const bool card = extent(look.left + look.radius + 4, top, bottom);
    const bool card2 = extent(look.right - look.radius - 4, top2, bottom2);
    if (card != card2 || (card && (std::abs(top - top2) > 1 || std::abs(bottom - bottom2) > 1)))
        wrong(1000, QStringLiteral("the card's sides differ: %1..%2 on the left, %3..%4 on the right")
                        .arg(top).arg(bottom).arg(top2).arg(bottom2));
    if (card) {
        // Down its height, the card is drawn on both sides: no gap of the desk inside it.
        int gaps = 0;
        for (int y = top; y <= bottom; ++y)
            for (const int x : {look.left + look.radius + 4, look.right - look.radius - 4})
                if (at(x, y) != Seen::drawn) ++gaps;
        // Its window keeps the flow's whole frame under every compositor here (and is cut by
        // its shape without one), so no read shows it grown for a taller step before the step
        // is painted into its new room (the card of the step before, again lower down).
        if (gaps) wrong(gaps, QStringLiteral("the desk shows inside the card, %1 points").arg(gaps));
        // Round corners: a square one is a rectangle nothing rounded, or a card cut flat.
        for (const QPoint corner : {QPoint(look.left + 1, top + 1), QPoint(look.right - 1, top + 1),
                                    QPoint(look.left + 1, bottom - 1), QPoint(look.right - 1, bottom - 1)})
            if (at(corner.x(), corner.y()) == Seen::drawn)
                wrong(500, QStringLiteral("a square corner at %1,%2 (card %3..%4)")
                               .arg(corner.x()).arg(corner.y()).arg(top).arg(bottom));
        // Its sides are drawn across the whole width at its middle.
        for (const int x : {look.left + 2, look.right - 2})
            if (at(x, (top + bottom) / 2) != Seen::drawn)
                wrong(100, QStringLiteral("the card is narrower than its own at %1,%2").arg(x).arg((top + bottom) / 2));
    }
    // Beside the card nothing drawn but the mascot over it, and no shade but its shadow's.
    const QRect box = card ? QRect(QPoint(look.left - 2, top - 2), QPoint(look.right + 2, bottom + 2)) : QRect();
    const QRect shadowRoom = card && look.shadows ? box.adjusted(-26, -26, 26, 26) : QRect();
    int beside = 0;
    QString first;
    for (int y = origin.y(); y < origin.y() + read.height(); ++y)
        for (int x = origin.x(); x < origin.x() + read.width(); ++x) {
            if (box.contains(x, y) || look.pill.contains(x, y)) continue;
            const Seen s = at(x, y);
            if (s == Seen::desk) continue;
            if (mascotMay(x, y, card ? top : origin.y() + read.height())) continue;
            if (s == Seen::shaded && shadowRoom.contains(x, y)) continue;
            if (beside++ == 0)
                first = QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(QColor(read.pixel(QPoint(x, y) - origin)).name());
        }
    if (beside) wrong(beside, QStringLiteral("%1 beside the card (first %2)").arg(beside).arg(first));
    return out;
}

class WelcomeFrames : public FramesUnder {
protected:
    // Judges one frame once the app has drawn it: nothing beside the card and the shadow it
    // casts (picom's falls 15 up and left of what casts it and 9 past its other edges, blurred
    // over 12 more), the mascot (which casts none) and the pill; over the card, where the
    // mascot's box draws nothing, the card's own ground; and the card whole.
    void judge(const char* when, AppOnDesk& desk, SetupFlow* flow, const QList<QPointer<QWidget>>& windows,
               const QRect& area, const CardLook& look, QStringList& wrong, int frame) {
        const QImage screen = heldFramebuffer(area, GetParam() != Compositing::none, windows);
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
        const ReadJudged whole = judgeCard(screen, area.topLeft(), look);
        if (beside.isEmpty() && shaded.count == 0 && whole.wrong == 0) return;
        noteWrongFrame(wrong, screen, "welcome", GetParam(), when, frame,
                       QStringLiteral("%1 beside what is drawn (%2); %3 shaded over the card (%4); %5")
                           .arg(beside.size())
                           .arg(beside.join(QStringLiteral("; ")))
                           .arg(shaded.count)
                           .arg(shaded.first, whole.wrong ? whole.what : QStringLiteral("the card whole")));
    }
};

QAbstractButton* shownButton(QWidget* within, const QString& text) {
    for (QAbstractButton* b : within->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == text) return b;
    return nullptr;
}

// The welcome replayed as Setup's General page does, once its card has arrived.
void replayTheWelcome(AppOnDesk& desk, SetupWindow*& setup, SetupFlow*& flow) {
    ShellActions::replayWelcome(desk.app->ctx().shell);
    setup = desk.app->setupWindow();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return setup->window() && setup->window()->isVisible() && setup->flow() && setup->flow()->arrived();
    })) << "the welcome never came";
    flow = setup->window()->findChild<SetupFlow*>();
    ASSERT_NE(flow, nullptr);
}

} // namespace

TEST_P(WelcomeFrames, EveryFrameOfEachStepChangeShowsTheCardWholeAndItsMascot) {
    // The window beneath reaches below the welcome's window, so the whole of it is read on it.
    const QRect screenArea = NotchScreen::screen()->geometry();
    AppOnDesk desk(screenArea.adjusted(0, 0, 0, -1));
    ASSERT_TRUE(desk.start()) << "the app never came up on the desk";
    // The app's animations move only as the test says from here on.
    SteppedAnimations clock;
    SetupWindow* setup = nullptr;
    SetupFlow* flow = nullptr;
    ASSERT_NO_FATAL_FAILURE(replayTheWelcome(desk, setup, flow));
    const auto windows = [&] {
        QList<QPointer<QWidget>> out{setup->window()};
        if (QWidget* perch = flow->mascot()->window(); perch != setup->window()) out.append(perch);
        return out;
    };
    // The card eases in; then it rests.
    for (int i = 0; i < 60; ++i)
        clock.step(16);
    // The card's width and place across, and its corners, as it rests; the pill beside it.
    const QRect rest = welcomeDrawn(flow).card.boundingRect();
    CardLook look;
    look.left = rest.left();
    look.right = rest.right();
    look.radius = int(spec(Theme::skin()).radii.tile);
    look.middle = rest.center().x();
    look.pill = desk.pill(24).boundingRect().adjusted(-4, -4, 4, 4);
    // The card's own shadow blends with the desk wherever a compositor blends the screen.
    look.shadows = GetParam() != Compositing::none;
    // Every read of the welcome's window and the room of its shadow.
    const QRect area = QRect(QPoint(setup->window()->frameGeometry().left(), 0),
                             QPoint(setup->window()->frameGeometry().right(), screenArea.bottom() - 1))
                           .adjusted(-30, 0, 30, 0) &
                       screenArea;
    QStringList wrong;
    judge("at rest", desk, flow, windows(), area, look, wrong, 0);

    // On through every step, then back from the last: each change of height, short to tall
    // and tall to short.
    struct Change {
        const char* press;
        const char* name;
    };
    const Change changes[] = {{"Get started", "get started"}, {"Skip", "skip the permissions"},
                              {"Skip", "skip the agents"},     {"Continue", "on from the keys"},
                              {"Back", "back from the last"}};
    int worst = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // On by Skip where the step has one, by its own primary button where it has none.
        const auto pressed = [&] {
            QAbstractButton* found = shownButton(setup->window(), QString::fromLatin1(change.press));
            if (!found && QLatin1String(change.press) == QLatin1String("Skip"))
                found = shownButton(setup->window(), QStringLiteral("Continue"));
            return found;
        };
        QPointer<QAbstractButton> button = pressed();
        ASSERT_TRUE(button) << "no \"" << change.press << "\" on the step, only: " << [&] {
            QStringList texts;
            for (QAbstractButton* b : setup->window()->findChildren<QAbstractButton*>())
                if (b->isVisible()) texts << b->text();
            return texts.join(QStringLiteral(", ")).toStdString();
        }();
        const Setup::FlowStepId from = setup->flow()->current();
        ReadsInMotion reads(area, [look](const QImage& read, const QPoint& origin) {
            return judgeCard(read, origin, look);
        });
        // The footer of a step is made again as what it shows changes (a permission's state read
        // anew), and a click that comes as it is remade can land on none: pressed again, as a
        // user would, on the button there now.
        // A tall step scrolls within its card: the user scrolls down to its foot first.
        const auto intoView = [&] {
            for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                    scroll->ensureWidgetVisible(button);
                    break;
                }
            for (int i = 0; i < 3; ++i)
                clock.step(16);
        };
        intoView();
        // The steps can have made the footer again meanwhile: the button there now.
        for (int remade = 0; remade < 5 && !button; ++remade) {
            button = pressed();
            ASSERT_TRUE(button) << "no \"" << change.press << "\" on the step once its footer was made again";
            intoView();
        }
        ASSERT_TRUE(button) << "the step's footer never stood still";
        const QString press = button->text();
        const QPoint spot = button->mapToGlobal(button->rect().center());
        for (int tries = 0; tries < 5 && setup->flow()->current() == from; ++tries) {
            click(*X11Connection::shared(), spot);
            waitFor([&] { return setup->flow()->current() != from; }, 3000);
        }
        ASSERT_NE(setup->flow()->current(), from)
            << "the welcome never moved on from " << Setup::rawValue(from).toStdString() << " by "
            << press.toStdString();
        // Every frame of the change, a sixtieth of a second apart, and a few after it.
        for (int frame = 1; frame <= 34; ++frame) {
            clock.step(16);
            judge(change.name, desk, flow, windows(), area, look, wrong, frame);
        }
        const ReadsInMotion::Outcome seen = reads.stop();
        // The step takes the next press once its change is over.
        ASSERT_TRUE(waitFor([&] {
            clock.step(16);
            return !setup->flow()->moving();
        })) << "the step change never ended";
        std::printf("[ reads  ] %s %s: %d reads, %d wrong, the worst %d\n", compositingName(GetParam()),
                    change.name, seen.reads, seen.wrongReads, seen.worst);
        worst = std::max(worst, seen.worst);
        if (seen.wrongReads) {
            wrong << QStringLiteral("%1: %2 of %3 reads wrong: %4")
                         .arg(QLatin1String(change.name))
                         .arg(seen.wrongReads)
                         .arg(seen.reads)
                         .arg(seen.first.join(QStringLiteral("; ")));
            keepShot(seen.worstRead, QStringLiteral("welcome-read-%1-%2")
                                         .arg(QLatin1String(compositingName(GetParam())), QLatin1String(change.name)));
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 10).join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WelcomeFrames,
                         ::testing::Values(Compositing::none, Compositing::xcompmgr, Compositing::xcompmgrShadows,
                                           Compositing::picomBare, Compositing::picomSample),
                         [](const auto& info) { return std::string(compositingName(info.param)); });

// Under the compositors that shadow windows, the welcome's card and whatever shade a
// compositor lays round its window go together at its end ("Skip for now"): in every read as
// the card fades and rises away, the shade below and beside it is no darker than the shade at
// rest times how far the card still shows, so no shadow stands where the card has gone.
class WelcomeFades : public FramesUnder {};

TEST_P(WelcomeFades, TheShadeRoundTheCardFadesWithItAtTheEnd) {
    const QRect screenArea = NotchScreen::screen()->geometry();
    AppOnDesk desk(screenArea.adjusted(0, 0, 0, -1));
    ASSERT_TRUE(desk.start()) << "the app never came up on the desk";
    SetupWindow* setup = nullptr;
    SetupFlow* flow = nullptr;
    ASSERT_NO_FATAL_FAILURE(replayTheWelcome(desk, setup, flow));
    // Held as the app may let it go: Skip for now ends the welcome and its window with it.
    const QPointer<QWidget> window = setup->window();
    // The card eases in and the window takes its size.
    ASSERT_TRUE(waitFor([&] { return window->frameGeometry().contains(welcomeDrawn(flow).card.boundingRect()); }))
        << "the welcome's window never held its card";
    settledFramebuffer(screenArea);
    const QRect area = QRect(QPoint(window->frameGeometry().left(), 0),
                             QPoint(window->frameGeometry().right(), screenArea.bottom() - 1))
                           .adjusted(-30, 0, 30, 0) &
                       screenArea;
    settledFramebuffer(area);
    const WelcomeDrawn d = welcomeDrawn(flow);
    const QRect card = d.card.boundingRect();
    ShadeWithCard judge;
    judge.backdrop = kDeskColour;
    const QRegion mascot = QRegion(d.mascotBox.adjusted(-10, -400, 10, 10));
    judge.inside = QRegion(card.adjusted(40, 40, -40, -40)) - mascot;
    // Below and beside the card: above it the card rises into the room as it goes (its own
    // shadow round its top corners with it), and the mascot flies up over it.
    judge.beside = (QRegion(card.adjusted(-24, 40, 24, 24)) - QRegion(card.adjusted(-1, -1, 1, 1)) - mascot -
                    desk.pill(30)) &
                   area;
    const bool shows = judge.atRest(settledFramebuffer(area), area.topLeft());
    keepShot(judge.rest, QStringLiteral("welcome-fade-rest-%1").arg(QLatin1String(compositingName(GetParam()))));
    ASSERT_TRUE(shows) << "the card does not show at rest";
    std::printf("[ shade  ] %s: beside the welcome's card at rest, up to %d of 255\n", compositingName(GetParam()),
                judge.shadeAtRest());
    QAbstractButton* skip = shownButton(window, QStringLiteral("Skip for now"));
    ASSERT_NE(skip, nullptr) << "no \"Skip for now\" on the first step";
    ReadsInMotion reads(area, judge);
    ASSERT_TRUE(waitFor([&] { return reads.reads() > 2; }));
    const QPoint spot = skip->mapToGlobal(skip->rect().center());
    const auto up = [&] { return window && window->isVisible(); };
    for (int tries = 0; tries < 5 && up(); ++tries) {
        click(*X11Connection::shared(), spot);
        waitFor([&] { return !up(); }, 3000);
    }
    ASSERT_FALSE(up()) << "Skip for now left the welcome up";
    settledFramebuffer(area);
    const ReadsInMotion::Outcome seen = reads.stop();
    std::printf("[ reads  ] %s the welcome's end: %d reads, %d wrong, the worst %d\n", compositingName(GetParam()),
                seen.reads, seen.wrongReads, seen.worst);
    if (seen.wrongReads)
        keepShot(seen.worstRead,
                 QStringLiteral("welcome-fade-%1").arg(QLatin1String(compositingName(GetParam()))));
    EXPECT_EQ(seen.wrongReads, 0) << seen.first.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WelcomeFades,
                         ::testing::Values(Compositing::xcompmgrShadows, Compositing::picomBare,
                                           Compositing::picomSample),
                         [](const auto& info) { return std::string(compositingName(info.param)); });
