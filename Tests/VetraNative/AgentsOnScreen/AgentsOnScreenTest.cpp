// The agents screen left open while its sessions work and nothing is written: the app the
// start-up builds, on a private X server with openbox and a terminal active first, opened
// with its shortcut through XTest. The pulse round each live chip is judged by what the frame
// clock draws and by what the root window's framebuffer shows.
#include "VetraNative/App/AppDelegate.h"

#include "SampleSessionsApp.h"
#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/PooledThreads.h"
#include "Support/RootScreen.h"
#include "Support/TestEnv.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Mascot/VetraMoments.h"
#include "VetraNative/Notch/IslandFades.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Panel/Agents/AgentCard.h"
#include "VetraNative/Panel/Agents/AgentDetail.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentsScreen.h"
#include "VetraNative/Panel/Kit/PulseHalo.h"
#include "VetraNative/Panel/PanelToast.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QApplication>
#include <QHash>
#include <QProcess>
#include <QPaintEvent>
#include <QSet>
#include <QStyle>
#include <X11/keysym.h>
#include <xcb/xtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

std::shared_ptr<X11Connection> xconn() { return X11Connection::shared(); }

// Counts the paint events a widget is sent, and the rectangles of their regions.
class Paints : public QObject {
public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    int rects = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            rects += static_cast<QPaintEvent*>(event)->region().rectCount();
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

class AgentsOnScreen : public ::testing::Test {
protected:
    QProcess terminal;
    vetra::test::SampleSessionsApp sample;
    std::unique_ptr<AppDelegate>& app = sample.app;

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available() || !xconn()->hasXTest())
            GTEST_SKIP() << "no X display with XTest";
        // Another program's window has the keys when the app starts, as on a desktop.
        terminal.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("80x20+40+420")});
        if (!terminal.waitForStarted(10000)) GTEST_SKIP() << "no xterm here";
        const auto pid = terminal.processId();
        ASSERT_TRUE(waitFor([&] {
            const auto active = xconn()->activeWindow();
            return active && xconn()->windowPid(*active) == quint32(pid);
        }, 30000)) << "the terminal never became active";
        // Sample sessions, some of them at work: their chips pulse.
        ASSERT_NO_FATAL_FAILURE(sample.start(4));
    }

    void TearDown() override {
        sample.stop();
        if (terminal.state() != QProcess::NotRunning) {
            terminal.kill();
            terminal.waitForFinished(10000);
        }
    }

    void openAgents() {
        vetra::test::chord(*xconn(), {XK_Control_L, XK_Alt_L, XK_g});
        ASSERT_TRUE(waitFor([&] { return app->ctx().panelOpen() && app->ctx().screen().screen == PanelScreen::agents; },
                            30000))
            << "the shortcut never opened the agents screen";
        ASSERT_TRUE(waitFor([&] { return !pulses().isEmpty() && !app->notchPanel()->island()->isMoving(); }, 30000))
            << "no chip pulses on the agents screen";
        // A moment after it rests open, the island draws the panel into a picture of its own
        // for the fold's fades, which sends every card and mascot a paint: on a busy machine
        // that lands inside a test's count unless the count starts after it.
        ASSERT_TRUE(waitFor([&] { return !app->notchPanel()->island()->fades().panelShotPending(); }, 30000))
            << "the open panel's picture was never taken";
    }

    // Has the steps of every stage and ring repaint the widgets beneath them too, as they do
    // whenever they cannot paint alone (a notice laid over them, a card on its way in).
    QList<LayerHost*> repaintBeneathAtEachStep() {
        QList<LayerHost*> hosts;
        for (LayerHost* host : app->notchPanel()->findChildren<LayerHost*>())
            if (host->paintsFramesAlone()) {
                host->setPaintsFramesAlone(false);
                hosts.append(host);
            }
        return hosts;
    }

    // The layers' clock, once frozen, moves only with the steps taken here; the app's other
    // timers run on. TearDown gives it back to the steady clock.
    double media = 0;
    void freezeClock() {
        media = std::ceil(FrameClock::shared().now() * 10) / 10;
        FrameClock::shared().setTimeSource([this] { return media; });
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            media += 0.1;
            FrameClock::shared().tick();
            QCoreApplication::processEvents();
        }
    }
    static AgentCard* cardOf(QWidget* w) {
        AgentCard* card = nullptr;
        for (; w && !card; w = w->parentWidget())
            card = qobject_cast<AgentCard*>(w);
        return card;
    }
    static int differing(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    // A live stage with bubbles in sight, or null.
    MascotStage* thinkingStage() const {
        for (MascotStage* s : app->notchPanel()->findChildren<MascotStage*>())
            if (s->live() && inSight(s) && !s->props().empty()) return s;
        return nullptr;
    }

    // Waits for a live stage with bubbles in sight, and its card.
    void thinkingCard(MascotStage*& stage, AgentCard*& card) {
        ASSERT_TRUE(waitFor([&] { return (stage = thinkingStage()) != nullptr; }, 30000))
            << "no live mascot with bubbles on view";
        card = cardOf(stage);
        ASSERT_NE(card, nullptr);
    }
    // The agents screen opened, a thinking card found and the layers' clock frozen.
    void openOnThinkingCard(MascotStage*& stage, AgentCard*& card) {
        ASSERT_NO_FATAL_FAILURE(openAgents());
        ASSERT_NO_FATAL_FAILURE(thinkingCard(stage, card));
        freezeClock();
    }
    // Hands the store the sessions as they are but for `change` made to the one of `id`, as
    // the watcher hands it what it read.
    void changeSession(const QString& id, const std::function<void(LiveSession&)>& change) {
        QList<LiveSession> list = app->sessions().sessions();
        const auto it = std::find_if(list.begin(), list.end(), [&](const LiveSession& s) { return s.id == id; });
        ASSERT_NE(it, list.end()) << id.toStdString();
        change(*it);
        app->sessions().apply(list);
    }

    // The pulses of the chips on view.
    QList<HaloView*> pulses() const {
        QList<HaloView*> out;
        for (StateChip* chip : app->notchPanel()->findChildren<StateChip*>())
            if (chip->pulsing() && inSight(chip))
                for (HaloView* halo : chip->findChildren<HaloView*>())
                    if (inSight(halo)) out.append(halo);
        return out;
    }
};

// Each pulse of a chip's ring draws what the pulse before it drew, step for step: once one
// period has been drawn the ring is copied from its pictures, not stroked again, while it
// goes on pulsing on the screen at the loops' rate.
TEST_F(AgentsOnScreen, AChipsPulseIsDrawnOncePerStepOfItsPeriodAndThenCopied) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    HaloView* halo = pulses().first();
    const int steps = int(std::lround(1.4 * HaloView::loopRate));
    // One whole period and more, drawn as the clock steps.
    const int first = halo->framesPresented();
    ASSERT_TRUE(waitFor([&] { return halo->framesPresented() - first >= 2 * steps; }, 60000))
        << "the pulse drew " << halo->framesPresented() - first << " frames";
    const int drawsBefore = halo->treeDraws();
    const int framesBefore = halo->framesPresented();
    // Three more periods, the ring read from the framebuffer at each frame it presents.
    const QRect onScreen(halo->mapToGlobal(QPoint(0, 0)), halo->size());
    QSet<QByteArray> looks;
    int last = framesBefore;
    ASSERT_TRUE(waitFor([&] {
        if (halo->framesPresented() != last) {
            last = halo->framesPresented();
            QCoreApplication::processEvents();
            const QImage shot = vetra::test::rootFramebuffer(onScreen);
            looks.insert(QByteArray(reinterpret_cast<const char*>(shot.constBits()), int(shot.sizeInBytes())));
        }
        return halo->framesPresented() - framesBefore >= 3 * steps;
    }, 60000)) << "the pulse drew " << halo->framesPresented() - framesBefore << " frames";
    const int draws = halo->treeDraws() - drawsBefore;
    EXPECT_LE(draws, steps) << "the ring was drawn " << draws << " times over "
                            << halo->framesPresented() - framesBefore << " frames";
    EXPECT_LE(halo->loopPicturesKept(), steps);
    EXPECT_GE(looks.size(), 4) << "the ring does not move on the screen";
}

// With no notice to show, the panel's toast, laid over the whole panel, takes no part in the
// repaints of what moves beneath it: a second of steps paints the pulses and not the toast.
TEST_F(AgentsOnScreen, AToastWithNothingToSayIsNotPaintedAtEachStep) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    ASSERT_FALSE(app->ctx().toastText().has_value()) << "a notice shows";
    PanelToast* toast = app->notchPanel()->findChild<PanelToast*>();
    ASSERT_NE(toast, nullptr);
    HaloView* halo = pulses().first();
    Paints paints(toast);
    const int first = halo->framesPresented();
    ASSERT_TRUE(waitFor([&] { return halo->framesPresented() - first >= 10; }, 60000));
    EXPECT_EQ(paints.count, 0) << "over " << halo->framesPresented() - first << " frames of a pulse";
    // A notice still shows, painted, and goes; once its way out ends the toast is hidden again,
    // so the steps after it leave it alone too.
    app->ctx().toast(QStringLiteral("Copied"), 0.5);
    EXPECT_TRUE(waitFor([&] { return toast->isVisible() && paints.count > 0; }, 30000)) << "the notice never showed";
    EXPECT_TRUE(waitFor([&] { return !app->ctx().toastText() && !toast->isVisible(); }, 30000))
        << "the toast stays shown after its notice went";
}

// A mascot's step that repaints what lies beneath it repaints its stage in one rectangle round
// what moved: its figure rocks and breathes and its bubbles pulse beside it, and each part of a
// region of many is another pass of every widget beneath (the panel's ground, the card) and
// another piece for the window system to take. On a loaded machine two steps can reach one
// paint, whose region is then the union of their two rectangles, so a few paints may carry two.
TEST_F(AgentsOnScreen, AMascotsStepRepaintsOneRectangleOfItsStage) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    repaintBeneathAtEachStep();
    MascotStage* stage = nullptr;
    ASSERT_TRUE(waitFor([&] { return (stage = thinkingStage()) != nullptr; }, 30000))
        << "no live mascot with bubbles on view";
    Paints paints(stage);
    ASSERT_TRUE(waitFor([&] { return paints.count >= 20; }, 60000)) << paints.count << " paints";
    EXPECT_LE(paints.rects, paints.count + paints.count / 4)
        << paints.rects << " rectangles over " << paints.count << " paints";
}

// Under a pulse whose steps repaint what lies beneath, every step repaints the chip and the card
// beneath the ring. Between two steps nothing they show has changed: each copies the picture it
// kept, without measuring its words,
// resolving its colours or gathering its session's words for a key again, and no style sheet's
// style stands over them to draw the scroll view's empty background at each step. The window
// lays no ground of its own there either: deep inside the resting island, the island's covers
// it. A change of scheme still draws the chip anew, and the screen shows it.
TEST_F(AgentsOnScreen, UnderAPulseTheChipAndTheCardCopyTheirPicturesUntilTheSchemeChanges) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    repaintBeneathAtEachStep();
    HaloView* halo = pulses().first();
    auto* chip = qobject_cast<StateChip*>(halo->parentWidget());
    ASSERT_NE(chip, nullptr);
    AgentCard* card = nullptr;
    for (QWidget* w = chip->parentWidget(); w && !card; w = w->parentWidget())
        card = qobject_cast<AgentCard*>(w);
    ASSERT_NE(card, nullptr);
    for (QWidget* w = chip; w; w = w->parentWidget()) {
        EXPECT_EQ(w->style(), QApplication::style()) << w->metaObject()->className() << " has a style of its own";
        EXPECT_FALSE(w->testAttribute(Qt::WA_StyledBackground)) << w->metaObject()->className();
    }

    NotchPanel* window = app->notchPanel();
    Paints chipPaints(chip), cardPaints(card), windowPaints(window);
    const int drawnBefore = StateChip::drawnAfresh();
    const int keysBefore = AgentCard::shownKeysBuilt();
    const qint64 groundBefore = window->groundLaid();
    ASSERT_TRUE(waitFor([&] { return chipPaints.count >= 20 && cardPaints.count >= 20; }, 60000))
        << chipPaints.count << " chip paints, " << cardPaints.count << " card paints";
    EXPECT_GE(windowPaints.count, 10) << "the window's paints did not reach the steps";
    // A card cut by the panel's side has its stage's steps reach the edge's band.
    const qint64 laid = window->groundLaid() - groundBefore;
    EXPECT_LE(laid * 20, windowPaints.pixels)
        << "the window laid its ground on " << laid << " of the " << windowPaints.pixels << " pixels it repainted";
    // A sample session may change its state meanwhile; a few chips and cards are drawn anew for it.
    const int drawn = StateChip::drawnAfresh() - drawnBefore;
    const int keys = AgentCard::shownKeysBuilt() - keysBefore;
    EXPECT_LE(drawn, chipPaints.count / 4) << drawn << " chips drawn afresh over " << chipPaints.count << " paints";
    EXPECT_LE(keys, cardPaints.count / 4) << keys << " cards' words gathered over " << cardPaints.count << " paints";

    // The chip's words, right of its dot and the ring round it, as the screen shows them.
    const QRect words(chip->mapToGlobal(QPoint(chip->width() / 2, 2)), QSize(chip->width() / 2 - 4, chip->height() - 4));
    auto shown = [&] { return vetra::test::rootFramebuffer(words); };
    const QImage light = shown();
    struct Case {
        ThemePref pref;
        bool likeFirst;
    };
    for (const Case& c : {Case{ThemePref::dark, false}, Case{ThemePref::light, true}}) {
        const int drawnNow = StateChip::drawnAfresh();
        const int paintsNow = chipPaints.count;
        ThemeController::shared().choose(c.pref);
        ASSERT_TRUE(waitFor([&] { return StateChip::drawnAfresh() > drawnNow && chipPaints.count > paintsNow + 2; },
                            30000))
            << "the chip was not drawn anew for " << rawValue(c.pref).toStdString();
        EXPECT_TRUE(waitFor([&] { return (shown() == light) == c.likeFirst; }, 30000))
            << "in " << rawValue(c.pref).toStdString() << " the chip's words look " << (c.likeFirst ? "unlike" : "like")
            << " they did in light";
    }
}

// The folded pill at rest paints its steps (the mascot's wave, the faces of the agents at
// work) alone, over what its window painted beneath it at its last repaint: the window is not
// repainted at each step, and the screen shows, pixel for pixel, what the same steps show when
// the window repaints beneath. While the pill morphs into the panel, the window's shape follows
// each frame, so no frame paints alone then.
TEST_F(AgentsOnScreen, TheRestingPillsStepsPaintItAloneAndTheScreenShowsWhatRepaintsShow) {
    NotchPanel* window = app->notchPanel();
    ASSERT_NE(window, nullptr);
    IslandView* island = window->island();
    ASSERT_TRUE(waitFor([&] { return window->isVisible() && !island->isMoving() && island->hasPainted(); }, 30000))
        << "the pill never came to rest";
    ASSERT_TRUE(island->paintsFramesAlone());

    freezeClock();
    VetraMoments::cue(Moment::wave);
    steps(1);
    const QRect area = window->mask().boundingRect().translated(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_FALSE(area.isEmpty());
    auto shown = [&] { return vetra::test::settledFramebuffer(area); };

    const double from = media;
    window->repaint();
    QCoreApplication::processEvents();
    Paints windowPaints(window);
    const int presented = island->framesPresented();
    const int alone = island->framesPaintedAlone();
    QSet<QByteArray> looks;
    for (int i = 0; i < 10; ++i) {
        steps(1);
        const QImage shot = vetra::test::rootFramebuffer(area);
        looks.insert(QByteArray(reinterpret_cast<const char*>(shot.constBits()), int(shot.sizeInBytes())));
    }
    ASSERT_GE(island->framesPresented() - presented, 8) << "the pill did not move over 10 steps";
    EXPECT_GE(island->framesPaintedAlone() - alone, 8) << "of " << island->framesPresented() - presented
                                                       << " steps presented";
    EXPECT_GE(looks.size(), 4) << "the pill does not move on the screen";
    // A sample session may change its state meanwhile, and the pill is drawn anew for it.
    EXPECT_LE(windowPaints.count, 2) << "the window was repainted at the steps";
    EXPECT_GT(island->groundBytes(), 0) << "no copy of the ground beneath the pill";
    const QImage paintedAlone = shown();

    island->setPaintsFramesAlone(false);
    media = from;
    window->repaint();
    QCoreApplication::processEvents();
    steps(10);
    EXPECT_EQ(differing(paintedAlone, shown()), 0) << "pixels painted alone differ from the repaints'";
    island->setPaintsFramesAlone(true);
    FrameClock::shared().setTimeSource({});

    // Opened, it morphs; the frames of the morph repaint the window.
    const int beforeOpen = island->framesPaintedAlone();
    Paints morphPaints(window);
    vetra::test::chord(*xconn(), {XK_Control_L, XK_Alt_L, XK_g});
    ASSERT_TRUE(waitFor([&] { return island->isMoving(); }, 30000)) << "the shortcut never opened the panel";
    ASSERT_TRUE(waitFor([&] { return !island->isMoving() && app->ctx().panelOpen(); }, 30000));
    EXPECT_GE(morphPaints.count, 3) << "the morph did not repaint the window";
    EXPECT_EQ(island->framesPaintedAlone(), beforeOpen) << "frames of the morph painted alone";
    // Open, the panel covers the island: nothing of it paints alone, and no copy of the
    // window's ground is kept for it, at rest either: after a frame of its own and a repaint.
    const int openPresented = island->framesPresented();
    island->markDirty();
    ASSERT_TRUE(waitFor([&] { return island->framesPresented() > openPresented; }, 10000));
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(island->groundBytes(), 0) << "the open panel's island keeps a copy of its window's ground";
}

// The steps of the mascots and of the chips' rings paint them alone, over what the card and
// the panel beneath them painted at their last repaint: the card and the window are not
// repainted at each step, and the screen shows, pixel for pixel, what the same steps show when
// each repaints what lies beneath, and the blends of a step hand nothing to Qt's pool. With a
// notice laid over the panel they do not paint alone.
TEST_F(AgentsOnScreen, AStepPaintsTheMascotAndTheRingAloneAndTheScreenShowsWhatRepaintsShow) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    MascotStage* stage = nullptr;
    ASSERT_TRUE(waitFor([&] { return (stage = thinkingStage()) != nullptr; }, 30000))
        << "no live mascot with bubbles on view";
    HaloView* halo = pulses().first();
    AgentCard* stageCard = cardOf(stage);
    AgentCard* haloCard = cardOf(halo);
    ASSERT_NE(stageCard, nullptr);
    ASSERT_NE(haloCard, nullptr);
    NotchPanel* window = app->notchPanel();

    freezeClock();
    steps(2);
    const QRect area = QRect(stageCard->mapToGlobal(QPoint(0, 0)), stageCard->size()) |
                       QRect(haloCard->mapToGlobal(QPoint(0, 0)), haloCard->size());
    auto shown = [&] { return vetra::test::settledFramebuffer(area); };

    const double from = media;
    window->repaint();
    QCoreApplication::processEvents();
    Paints windowPaints(window), stagePaints(stageCard), haloPaints(haloCard);
    const int stageAlone = stage->framesPaintedAlone();
    const int haloAlone = halo->framesPaintedAlone();
    QSet<QByteArray> looks;
    for (int i = 0; i < 14; ++i) {
        steps(1);
        const QImage shot = vetra::test::rootFramebuffer(QRect(stage->mapToGlobal(QPoint(0, 0)), stage->size()));
        looks.insert(QByteArray(reinterpret_cast<const char*>(shot.constBits()), int(shot.sizeInBytes())));
    }
    EXPECT_GE(stage->framesPaintedAlone() - stageAlone, 10) << "of 14 steps";
    EXPECT_GE(halo->framesPaintedAlone() - haloAlone, 3) << "of 14 steps of its pulse";
    EXPECT_GE(looks.size(), 4) << "the mascot does not move on the screen";
    // A sample session may change its state meanwhile, and its card is drawn anew for it.
    EXPECT_LE(windowPaints.count, 3) << "the window was repainted at the steps";
    EXPECT_LE(stagePaints.count, 3) << "the mascot's card was repainted at the steps";
    EXPECT_LE(haloPaints.count, 3) << "the ring's card was repainted at the steps";
    const QImage alone = shown();

    // The same steps from the same whole repaint, each repainting what lies beneath. (A turned
    // figure's filtered pixels depend on where a repaint cuts its rows, so a whole repaint at
    // the last step would not match the mascots pixel for pixel; the same steps cut the same.)
    const QList<LayerHost*> hosts = repaintBeneathAtEachStep();
    media = from;
    window->repaint();
    QCoreApplication::processEvents();
    steps(14);
    EXPECT_EQ(differing(alone, shown()), 0) << "pixels painted alone differ from the repaints'";
    for (LayerHost* host : hosts)
        host->setPaintsFramesAlone(true);
    steps(2);

    // A figure scaled but not turned (waiting: a breath and then a hop) is blended in bands cut
    // for a repaint's clip: painted alone, its steps hand Qt's pool no more work than the same
    // steps repainting beneath (a clip of the painter's own would cut thinner bands of more
    // runs each, and wake the pool's threads several times a step).
    const QStringList key = stage->key().split(QLatin1Char('|'));
    ASSERT_EQ(key.size(), 3) << stage->key().toStdString();
    stage->show(key[0], QStringLiteral("waiting"), key[2].toDouble());
    steps(30); // past the cross-fade and the alert
    const int waitingAlone = stage->framesPaintedAlone();
    // The fewest over a few rounds: a pool thread that a loaded machine stalls mid-blend waits
    // and wakes again within one round, which says nothing of the work the steps handed it.
    auto poolWakes = [&] { return vetra::test::fewestPooledThreadWakes([&] { steps(30); }); };
    const qint64 wakesAlone = poolWakes();
    EXPECT_GE(stage->framesPaintedAlone() - waitingAlone, 20) << "the waiting figure did not paint alone";
    repaintBeneathAtEachStep();
    const qint64 wakesBeneath = poolWakes();
    for (LayerHost* host : hosts)
        host->setPaintsFramesAlone(true);
    EXPECT_LE(wakesAlone, 2 * wakesBeneath + 6)
        << "pool threads woke " << wakesAlone << " times over 30 steps painted alone, " << wakesBeneath
        << " over the same steps repainting beneath";

    // Under a notice laid over the panel nothing paints alone, and the notice stays on top.
    app->ctx().toast(QStringLiteral("Copied"), 60);
    PanelToast* toast = window->findChild<PanelToast*>();
    ASSERT_NE(toast, nullptr);
    ASSERT_TRUE(waitFor([&] { return toast->isVisible(); }, 30000)) << "the notice never showed";
    const int stageBefore = stage->framesPaintedAlone();
    const int presentedBefore = stage->framesPresented();
    steps(6);
    EXPECT_GT(stage->framesPresented(), presentedBefore) << "the mascot stopped";
    EXPECT_EQ(stage->framesPaintedAlone(), stageBefore) << "steps painted alone under the notice";
}

// The row scrolled with the wheel under the pointer moves the mascots in their window: their
// copies of what lay beneath are of where they stood, so they paint alone again only once a
// repaint has renewed them, and the screen shows what the same steps and the same scroll show
// when every step repaints beneath.
TEST_F(AgentsOnScreen, AfterTheRowScrollsTheMascotsPaintAloneAgainAndTheScreenShowsWhatRepaintsShow) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    MascotStage* stage = nullptr;
    AgentCard* card = nullptr;
    ASSERT_NO_FATAL_FAILURE(thinkingCard(stage, card));
    NotchPanel* window = app->notchPanel();
    auto* row = window->findChild<AgentsOverview*>();
    ASSERT_NE(row, nullptr);
    QList<LayerHost*> hosts;
    for (LayerHost* host : window->findChildren<LayerHost*>())
        if (host->paintsFramesAlone()) hosts.append(host);

    // The pointer over the card, as a user about to scroll the row.
    X11Connection& x = *xconn();
    const QPoint over = card->mapToGlobal(card->rect().center());
    xcb_test_fake_input(x.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), qint16(over.x()), qint16(over.y()), 0);
    x.flush();
    freezeClock();
    ASSERT_TRUE(waitFor([&] {
        steps(1);
        return card->underMouse();
    }, 30000)) << "the pointer never reached the card";
    auto wheel = [&](quint8 button) {
        const QPoint at = stage->mapTo(window, QPoint(0, 0));
        xcb_test_fake_input(x.xcb(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x.xcb(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x.flush();
        return waitFor([&] { return stage->mapTo(window, QPoint(0, 0)) != at; }, 30000);
    };
    const QRect area(row->mapToGlobal(QPoint(0, 0)), row->size());
    QRegion figures;
    const double from = media;
    // The same steps from the same whole repaint: three, the wheel a notch down, six more.
    auto run = [&](bool alone) {
        for (LayerHost* host : hosts)
            host->setPaintsFramesAlone(alone);
        media = from;
        window->repaint();
        QCoreApplication::processEvents();
        steps(3);
        EXPECT_TRUE(wheel(5)) << "the row did not scroll";
        const int before = stage->framesPaintedAlone();
        steps(6);
        if (alone) {
            EXPECT_GE(stage->framesPaintedAlone() - before, 4) << "of 6 steps after the scroll";
        }
        const QImage shot = vetra::test::settledFramebuffer(area);
        figures = QRegion();
        for (MascotStage* s : window->findChildren<MascotStage*>())
            if (inSight(s)) figures += QRect(s->mapToGlobal(QPoint(0, 0)) - area.topLeft(), s->size());
        EXPECT_TRUE(wheel(4)) << "the row did not scroll back";
        return shot;
    };
    const QImage alone = run(true);
    const QImage beneath = run(false);
    // The scroll's own repaint cuts the turned figures' rows where the steps before it left them,
    // which differs between the two runs: there their filtered pixels may differ by what a
    // repaint's cut makes (up to 56 steps in 255 seen); everywhere else not at all.
    ASSERT_EQ(alone.size(), beneath.size());
    int outside = 0, inside = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x) {
            const QRgb p = alone.pixel(x, y), q = beneath.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            if (figures.contains(QPoint(x, y)))
                inside += most > 64;
            else
                outside += most != 0;
        }
    EXPECT_EQ(outside, 0) << "pixels of the cards painted alone after the scroll differ from the repaints'";
    EXPECT_EQ(inside, 0) << "pixels of the mascots painted alone after the scroll differ from the repaints'";
    // The next test meets the pointer where a user leaves it, not over a card.
    xcb_test_fake_input(x.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), 60, 440, 0);
    x.flush();
}

// An agent writing changes its card's words through the store: its figures, its last action
// (a line more, a line fewer), its folder. The card repaints only the parts those changed, so
// its mascot is not repainted (its copy of what lies beneath stays good for its steps alone),
// and the screen shows what a whole repaint of the card then shows.
TEST_F(AgentsOnScreen, AWriteRepaintsOnlyTheCardsChangedWordsAndTheScreenShowsWhatAWholeRepaintShows) {
    MascotStage* stage = nullptr;
    AgentCard* card = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOnThinkingCard(stage, card));
    const QString id = card->session().id;
    steps(2);
    const QRect area(card->mapToGlobal(QPoint(0, 0)), card->size());
    // A turned figure's filtered pixels depend on where a repaint cuts its rows: the stage is
    // judged by whether it was repainted, the rest of the card pixel for pixel. So is the
    // pulse round the state chip, which draws its own frames on the clock: on a busy machine
    // the screen may show its frame before the last step, and a whole repaint draws the last.
    QRegion animated(QRect(stage->mapTo(card, QPoint(0, 0)), stage->size()));
    int halos = 0;
    for (HaloView* halo : card->findChildren<HaloView*>())
        if (halo->isVisible()) {
            animated += QRect(halo->mapTo(card, QPoint(0, 0)), halo->size());
            ++halos;
        }
    ASSERT_EQ(halos, 1) << "the thinking card's chip pulses";
    const auto differingOutsideAnimations = [&](const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += !animated.contains(QPoint(x, y)) && a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    struct Case {
        const char* what;
        std::function<void(LiveSession&)> change;
    };
    const Case cases[] = {
        {"more tokens and a turn", [](LiveSession& s) { s.tokens += 52'000, s.turns += 1; }},
        {"a last action of two lines",
         [](LiveSession& s) {
             s.detail = QStringLiteral("Reading the watcher's tests and the store's, to see where a growing row is kept");
         }},
        {"a last action of one line", [](LiveSession& s) { s.detail = QStringLiteral("npm test"); }},
        {"another folder", [](LiveSession& s) { s.folder += QStringLiteral("-next"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = card->pos();
        const QImage before = vetra::test::settledFramebuffer(area);
        Paints stagePaints(stage), cardPaints(card);
        ASSERT_NO_FATAL_FAILURE(changeSession(id, c.change));
        ASSERT_TRUE(waitFor([&] { return cardPaints.count > 0; }, 30000)) << "the card was not repainted";
        ASSERT_EQ(cardOf(stage), card);
        ASSERT_EQ(card->pos(), at) << "the card moved in the row";
        QCoreApplication::processEvents();
        const QImage changed = vetra::test::settledFramebuffer(area);
        EXPECT_EQ(stagePaints.count, 0) << "the mascot was repainted";
        EXPECT_LE(cardPaints.pixels * 2, qint64(card->width()) * card->height()) << "most of the card was repainted";
        EXPECT_GT(differingOutsideAnimations(before, changed), 0) << "the change does not show";
        card->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(differingOutsideAnimations(vetra::test::settledFramebuffer(area), changed), 0)
            << "a whole repaint of the card shows what the change's repaint did not";
    }
}

// An agent that stops to wait turns its card's mascot waiting: after one alert it hops, the
// head rising by 7% of its square. The stage has room above the square for it, so at the top
// of the hop the root framebuffer shows the whole head, its tip clear of the stage's edge,
// instead of cut flat where the square ends.
TEST_F(AgentsOnScreen, AWaitingMascotsHopShowsItsWholeHead) {
    MascotStage* stage = nullptr;
    AgentCard* card = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOnThinkingCard(stage, card));
    const QString id = card->session().id;
    ASSERT_NO_FATAL_FAILURE(changeSession(id, [](LiveSession& s) { s.activity = LiveActivity::waiting; }));
    // The new face fades in, the alert plays, and the hop starts 1.65 s after it.
    stage = nullptr;
    ASSERT_TRUE(waitFor([&] {
        steps(1);
        for (MascotStage* s : card->findChildren<MascotStage*>())
            if (s->live() && s->key().contains(QStringLiteral("|waiting|"))) stage = s;
        return stage != nullptr;
    }, 30000)) << "the mascot never turned waiting";
    steps(25);
    // The column round the head's tip, from the stage's top edge down, in root coordinates.
    const QRect column(stage->mapToGlobal(QPoint(stage->width() * 2 / 5, 0)), QSize(stage->width() / 5, stage->height() / 2));
    const QImage first = vetra::test::settledFramebuffer(column);
    const QRgb ground = first.pixel(first.width() / 2, 0);
    const auto topOfInk = [&](const QImage& shot) {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (std::max({std::abs(qRed(p) - qRed(ground)), std::abs(qGreen(p) - qGreen(ground)),
                              std::abs(qBlue(p) - qBlue(ground))}) > 24)
                    return y;
            }
        return shot.height();
    };
    int highest = topOfInk(first), lowest = highest;
    // A hop's whole period, and a step more.
    for (int i = 0; i < 33; ++i) {
        steps(1);
        const int top = topOfInk(vetra::test::settledFramebuffer(column));
        highest = std::min(highest, top);
        lowest = std::max(lowest, top);
    }
    EXPECT_LE(highest, lowest - 5) << "the head rose from row " << lowest << " only to row " << highest;
    EXPECT_GT(highest, 0) << "the head's tip reaches the stage's edge: cut there";
}

// Whether a view `widget` sits in is still coming in or going: its swap look draws it, faded
// and blurred, from a picture of it (at the start of a page's arrival, hardly at all).
bool swapping(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<SwapEffect*>(w->graphicsEffect())) return true;
    return false;
}

// Whether a read of a line of words shows words: pixels well apart from its ground, the colour
// most of it has.
bool showsWords(const QImage& shot) {
    QHash<QRgb, int> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++colours[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(ground)), std::abs(qGreen(p) - qGreen(ground)),
                          std::abs(qBlue(p) - qBlue(ground))}) > 48)
                ++ink;
        }
    return ink >= 20;
}

// A session hidden from the pill says so on its card and on its page, and the line's "Show",
// clicked as a user clicks it, puts the session back on the pill and takes the line away, on
// the screen as well as in the window's tree.
TEST_F(AgentsOnScreen, ShowOnAHiddenSessionsLineBringsItBackToThePillAndTheLineGoes) {
    ASSERT_NO_FATAL_FAILURE(openAgents());
    NotchHideStore* hides = app->hides();
    ASSERT_NE(hides, nullptr);
    IslandView* pill = app->notchPanel()->island();
    auto onPill = [&](const QString& id) {
        const auto& shown = pill->shownSessions();
        return std::any_of(shown.begin(), shown.end(), [&](const LiveSession& s) { return s.id == id; });
    };
    auto cardFor = [&](const QString& id) -> AgentCard* {
        for (AgentCard* card : app->notchPanel()->findChildren<AgentCard*>())
            if (card->session().id == id && inSight(card)) return card;
        return nullptr;
    };
    auto lineIn = [](QWidget* holder) -> HiddenFromNotch* {
        const auto lines = holder->findChildren<HiddenFromNotch*>();
        return lines.size() == 1 ? lines.first() : nullptr;
    };
    auto* screen = app->notchPanel()->findChild<AgentsScreen*>();
    ASSERT_NE(screen, nullptr);
    X11Connection& x = *xconn();

    enum class Where { card, detail };
    for (const Where where : {Where::card, Where::detail}) {
        SCOPED_TRACE(where == Where::card ? "on the card" : "on the session's page");
        // The leading card the pill shows: the row's last may stand half out of the panel.
        QString id;
        int leading = INT_MAX;
        for (AgentCard* card : app->notchPanel()->findChildren<AgentCard*>())
            if (inSight(card) && onPill(card->session().id) && card->mapToGlobal(QPoint()).x() < leading) {
                leading = card->mapToGlobal(QPoint()).x();
                id = card->session().id;
            }
        ASSERT_FALSE(id.isEmpty()) << "no session on both the pill and the screen";
        hides->hide(id);
        ASSERT_TRUE(waitFor([&] { return !onPill(id); }, 30000)) << "the hidden session stays on the pill";

        QWidget* holder = nullptr;
        if (where == Where::card) {
            ASSERT_TRUE(waitFor([&] { return (holder = cardFor(id)) != nullptr; }, 30000));
        } else {
            AgentCard* card = nullptr;
            ASSERT_TRUE(waitFor([&] { return (card = cardFor(id)) != nullptr; }, 30000));
            // Into the session's page through its card, as the user goes.
            vetra::test::click(x, card->mapToGlobal(QPoint(card->width() / 2, card->height() - 12)));
            ASSERT_TRUE(waitFor([&] {
                AgentDetail* page = screen->detail();
                if (!page || page->session().id != id || !inSight(page) || app->notchPanel()->island()->isMoving())
                    return false;
                holder = page;
                return true;
            }, 30000)) << "the card's click never opened the session's page";
        }
        HiddenFromNotch* line = nullptr;
        ASSERT_TRUE(waitFor([&] { return (line = lineIn(holder)) && line->isVisible() && inSight(line); }, 30000))
            << "no hidden line for the hidden session";
        const QRect place(line->mapToGlobal(QPoint(0, 0)), line->size());
        // Read once the page has come in and the words show there: a sanitized build on a busy
        // machine can take longer over one frame of the page's arrival (its blurred picture)
        // than a settled read waits, and that frame, nearly clear, reads as the ground alone.
        ASSERT_TRUE(waitFor([&] { return !swapping(line) && showsWords(vetra::test::settledFramebuffer(place)); }, 30000))
            << "the line's words never showed on the screen";

        // "Show" ends the line.
        vetra::test::click(x, line->mapToGlobal(QPoint(line->width() - 8, line->height() / 2)));
        EXPECT_TRUE(waitFor([&] { return onPill(id); }, 30000)) << "the session did not come back to the pill";
        EXPECT_TRUE(waitFor([&] { return !line->isVisible(); }, 30000)) << "the line stays";
        EXPECT_FALSE(hides->hides().isHidden(id));
        if (where == Where::card) {
            EXPECT_EQ(screen->detail(), nullptr) << "the click on Show opened the session's page too";
            // The press was the line's: the card beneath is not left pressed, shrunk and dimmed.
            EXPECT_FALSE(qobject_cast<AgentCard*>(holder)->isDown()) << "the card stays pressed";
        }
        // The repaint that takes the words away may come late on a busy machine, as any other.
        EXPECT_TRUE(waitFor([&] { return !showsWords(vetra::test::settledFramebuffer(place)); }, 30000))
            << "the line's words are still on the screen";
    }
}

} // namespace

