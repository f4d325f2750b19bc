// The folded panel at rest, whatever screen it showed last and however it was left: the app the
// start-up builds, eight sample sessions at work, on a private X server with openbox and another
// program's terminal holding the keys first. Each route is driven as a user drives it, through
// XTest: the pointer on the pill or the shortcut, clicks on the bar's screen toggle, a card and a
// tab, then a click outside, Escape or the pointer leaving. Once the fold has landed, the layers'
// clock is stepped by hand: no layer host of the panel presents a frame, and the clock comes to
// sleep.
#include "VetraNative/App/AppDelegate.h"

#include "SampleSessionsApp.h"
#include "Support/EventLoop.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/Window/XTestInput.h"
#include "VetraNative/Panel/Agents/AgentCard.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/ControlBar.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QMouseEvent>
#include <X11/keysym.h>
#include <xcb/xtest.h>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// How the panel opens, what the user does in it, and how it folds.
enum class Opening { hover, shortcut };
enum class Move { toggleAgents, toggleBots, toggleWorkspace, agentsShortcut, detail, tab };
enum class Folding { clickOutside, escape, pointerLeaves };

struct Route {
    const char* name;
    Opening open;
    std::vector<Move> moves;
    Folding fold;
};

const Route routes[] = {
    {"HoverAgentsBotsByTheToggleClickOutside", Opening::hover, {Move::toggleAgents, Move::toggleBots},
     Folding::clickOutside},
    {"HoverAgentsBotsByTheTogglePointerLeaves", Opening::hover, {Move::toggleAgents, Move::toggleBots},
     Folding::pointerLeaves},
    {"HoverAgentsByTheTogglePointerLeaves", Opening::hover, {Move::toggleAgents}, Folding::pointerLeaves},
    {"HoverAgentsWorkspaceByTheToggleThenATabEscape", Opening::hover,
     {Move::toggleAgents, Move::toggleWorkspace, Move::tab}, Folding::escape},
    {"HoverAgentsByItsShortcutBotsByTheToggleClickOutside", Opening::hover,
     {Move::agentsShortcut, Move::toggleBots}, Folding::clickOutside},
    {"HoverAgentsByTheToggleASessionsDetailEscape", Opening::hover, {Move::toggleAgents, Move::detail},
     Folding::escape},
    {"ShortcutBotsByTheToggleEscape", Opening::shortcut, {Move::toggleBots}, Folding::escape},
    {"ShortcutASessionsDetailClickOutside", Opening::shortcut, {Move::detail}, Folding::clickOutside},
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

// The buttons a widget is told of, with where (on the screen): for a click that did nothing to
// say whether it never came, came elsewhere or came and was not taken.
class ButtonsSeen : public QObject {
public:
    explicit ButtonsSeen(QWidget* widget) : widget_(widget) { qApp->installEventFilter(this); }
    ~ButtonsSeen() override { qApp->removeEventFilter(this); }
    QString said() const { return heard_.isEmpty() ? QStringLiteral("no button") : heard_.join(QStringLiteral(", ")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
            watched->isWidgetType() && (event != last_ || event->type() != lastType_)) {
            // The first widget told of each button; a parent it goes on to is left out.
            last_ = event;
            lastType_ = event->type();
            const auto* e = static_cast<QMouseEvent*>(event);
            const QPoint g = e->globalPosition().toPoint();
            heard_.append(QStringLiteral("%1 at %2,%3 by %4")
                              .arg(event->type() == QEvent::MouseButtonPress ? u"press" : u"release")
                              .arg(g.x())
                              .arg(g.y())
                              .arg(watched == widget_ ? QStringLiteral("the toggle")
                                                      : QString::fromLatin1(watched->metaObject()->className())));
        }
        return false;
    }

private:
    QWidget* widget_;
    QStringList heard_;
    const QEvent* last_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
};

QString rectsSaid(const QList<QRectF>& rects, const QWidget* in) {
    QStringList out;
    for (const QRectF& r : rects) {
        const QRect g(in->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
        out.append(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
    }
    return out.join(QStringLiteral("; "));
}

// Eight sessions, most of them at work: more cards than the row shows, their chips pulsing.
class FoldedPanel : public vetra::test::AppBehindTerminal<8, ::testing::TestWithParam<Route>> {
protected:
    std::unique_ptr<AppDelegate>& app = sample.app;
    double media = 0;

    IslandView* island() const { return app->notchPanel()->island(); }
    bool open() const { return app->ctx().panelOpen() && island()->mode() == IslandMode::expanded; }
    bool on(PanelScreen screen) const { return open() && app->ctx().screen().screen == screen; }
    bool landed() const { return !island()->isMoving(); }
    QPoint pill() const {
        const Shape shape = island()->geometry().shape(IslandMode::collapsed);
        return island()->mapToGlobal(QPointF(shape.mid(), shape.height / 2).toPoint());
    }
    // Far from the panel and from the terminal: the desktop's own ground.
    QPoint outside() const { return QPoint(1200, 760); }

    void openBy(Opening how) {
        if (how == Opening::hover) {
            vetra::test::pointTo(*x, pill());
            // Down into the panel, as a hand goes on to what it opened.
            ASSERT_TRUE(waitFor([&] { return open() && landed(); }, 30000)) << "the pointer on the pill opened nothing";
            vetra::test::pointTo(*x, pill() + QPoint(0, 120));
        } else {
            vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_g});
            ASSERT_TRUE(waitFor([&] { return on(PanelScreen::agents) && landed(); }, 30000))
                << "the shortcut never opened the agents screen";
        }
    }

    // A click on the toggle's segment of `screen`, where the screen shows it.
    void pick(PanelScreen screen) {
        ScreenToggle* toggle = app->panelView()->bar()->toggle();
        const QList<QRectF> rects = toggle->segmentRects();
        const int index = int(PanelScreens::allCases().indexOf(screen));
        ASSERT_LT(index, rects.size()) << "the toggle has no segment for the screen";
        const QPoint at = toggle->mapToGlobal(rects[index].center().toPoint());
        ButtonsSeen seen(toggle);
        const QString before = underPoint(at);
        vetra::test::click(*x, at);
        ASSERT_TRUE(waitFor([&] { return on(screen); }, 30000))
            << "the toggle's click did not show the screen: clicked at " << at.x() << "," << at.y()
            << "; the toggle heard " << seen.said().toStdString() << "; its segments then "
            << rectsSaid(rects, toggle).toStdString() << ", now " << rectsSaid(toggle->segmentRects(), toggle).toStdString()
            << "; the panel " << (app->ctx().panelOpen() ? "open" : "folded") << " on screen "
            << int(app->ctx().screen().screen) << "; under the point before the click " << before.toStdString()
            << ", now " << underPoint(at).toStdString();
    }

    // The widget the app would hand a press at `at` to, and how the panel's view stands.
    QString underPoint(const QPoint& at) const {
        const QWidget* w = QApplication::widgetAt(at);
        const QWidget* view = app->panelView();
        const QRect mask = view->mask().boundingRect();
        return QStringLiteral("%1 (the panel's view %2 at %3,%4 %5x%6, masked to %7,%8 %9x%10)")
            .arg(w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("nothing"),
                 view->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
            .arg(view->mapToGlobal(QPoint()).x())
            .arg(view->mapToGlobal(QPoint()).y())
            .arg(view->width())
            .arg(view->height())
            .arg(mask.x())
            .arg(mask.y())
            .arg(mask.width())
            .arg(mask.height());
    }

    void make(Move move) {
        switch (move) {
        case Move::toggleAgents:
            return pick(PanelScreen::agents);
        case Move::toggleBots:
            return pick(PanelScreen::bots);
        case Move::toggleWorkspace:
            return pick(PanelScreen::workspace);
        case Move::agentsShortcut:
            vetra::test::chord(*x, {XK_Control_L, XK_Alt_L, XK_g});
            ASSERT_TRUE(waitFor([&] { return on(PanelScreen::agents); }, 30000)) << "the shortcut did not show agents";
            return;
        case Move::detail: {
            // The first card the row shows whole, clicked where its folder's name stands.
            AgentCard* card = nullptr;
            ASSERT_TRUE(waitFor([&] {
                for (AgentCard* c : app->panelView()->findChildren<AgentCard*>())
                    if (inSight(c) && (!card || c->mapToGlobal(QPoint()).x() < card->mapToGlobal(QPoint()).x()))
                        card = c;
                return card != nullptr;
            }, 30000)) << "no card in the row";
            vetra::test::click(*x, card->mapToGlobal(QPoint(card->width() / 2, card->height() * 2 / 3)));
            ASSERT_TRUE(waitFor([&] { return on(PanelScreen::agents) && app->panelModel()->selected().has_value(); },
                                30000))
                << "the card's click did not open the session's detail";
            return;
        }
        case Move::tab: {
            TabChip* chip = nullptr;
            ASSERT_TRUE(waitFor([&] {
                for (TabChip* c : app->panelView()->findChildren<TabChip*>())
                    if (inSight(c) && !c->on()) chip = c;
                return chip != nullptr;
            }, 30000)) << "no other tab in the strip";
            const QString id = chip->id();
            vetra::test::click(*x, chip->mapToGlobal(chip->rect().center()));
            ASSERT_TRUE(waitFor([&] { return on(PanelScreen::workspace) && app->ctx().activeTab() == id; }, 30000))
                << "the tab's click did not move to " << id.toStdString();
            return;
        }
        }
    }

    void foldBy(Folding how) {
        switch (how) {
        case Folding::clickOutside:
            vetra::test::click(*x, outside());
            break;
        case Folding::pointerLeaves:
            vetra::test::pointTo(*x, outside());
            break;
        case Folding::escape:
            // Escape first closes what the panel holds open (a session's detail goes back to
            // the row), then folds it.
            for (int press = 0; press < 3 && app->ctx().panelOpen(); ++press) {
                const bool detail = app->panelModel()->selected().has_value();
                vetra::test::type(*x, XK_Escape);
                waitFor([&] { return !app->ctx().panelOpen() || (detail && !app->panelModel()->selected()); }, 30000);
            }
            break;
        }
        ASSERT_TRUE(waitFor([&] { return !app->ctx().panelOpen() && island()->mode() != IslandMode::expanded && landed(); },
                            30000))
            << "the panel never folded";
    }

    // The layers' clock, frozen, moves only with the steps taken here (a tenth of a second each);
    // the app's other timers run on. TearDown gives it back to the steady clock.
    void freezeClock() {
        media = std::ceil(FrameClock::shared().now() * 10) / 10;
        FrameClock::shared().setTimeSource([this] { return media; });
    }
    void step() {
        media += 0.1;
        FrameClock::shared().tick();
        QCoreApplication::processEvents();
    }
    int panelFrames() const {
        int n = 0;
        for (const LayerHost* host : app->panelView()->findChildren<LayerHost*>())
            n += host->framesPresented();
        return n;
    }
    // Each host's frames so far, to name the ones that went on.
    QHash<const LayerHost*, int> framesByHost() const {
        QHash<const LayerHost*, int> out;
        for (const LayerHost* host : app->panelView()->findChildren<LayerHost*>())
            out.insert(host, host->framesPresented());
        return out;
    }
    static QString drew(const QHash<const LayerHost*, int>& then, const QHash<const LayerHost*, int>& now) {
        QStringList out;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const int more = it.value() - then.value(it.key(), 0);
            if (more <= 0) continue;
            QStringList chain;
            for (const QWidget* w = it.key(); w; w = w->parentWidget())
                chain.append(QString::fromLatin1(w->metaObject()->className()) +
                             (w->objectName().isEmpty() ? QString() : u' ' + w->objectName()) +
                             (w->isWindow() ? QStringLiteral(" (a window)") : QString()) +
                             (w->isVisible() ? QString()
                              : w->isHidden() ? QStringLiteral(" (hidden)")
                                              : QStringLiteral(" (not shown)")));
            out.append(QStringLiteral("%1 frames by %2").arg(more).arg(chain.join(QStringLiteral(" in "))));
        }
        return out.join(QStringLiteral("; "));
    }
};

TEST_P(FoldedPanel, NothingOfTheFoldedPanelDrawsAndTheClockComesToSleep) {
    const Route& route = GetParam();
    ASSERT_NO_FATAL_FAILURE(openBy(route.open));
    for (const Move move : route.moves)
        ASSERT_NO_FATAL_FAILURE(make(move));
    ASSERT_NO_FATAL_FAILURE(foldBy(route.fold));

    freezeClock();
    // What was set going as it folded (a fade, a glide) ends within these steps.
    for (int i = 0; i < 10; ++i)
        step();
    const int before = panelFrames();
    const auto byHost = framesByHost();
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(panelFrames() - before, 0) << "hosts of the folded panel presented frames over 3 s of steps: "
                                         << drew(byHost, framesByHost()).toStdString();
    // The pill's own motion (a blink, a notice) takes a few steps at most, then the clock sleeps.
    bool slept = false;
    for (int i = 0; i < 300 && !slept; ++i) {
        step();
        slept = !FrameClock::shared().isTicking();
    }
    EXPECT_TRUE(slept) << "the frame clock kept ticking at the screen's rate over 30 s of steps";
}

INSTANTIATE_TEST_SUITE_P(Routes, FoldedPanel, ::testing::ValuesIn(routes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

} // namespace
