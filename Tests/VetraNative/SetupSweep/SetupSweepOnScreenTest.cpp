// Every control of every Setup page pressed once, as the user presses them, in the app as the
// start-up builds it on a fresh home (a private X server with openbox, another program's
// terminal active first): each sidebar page clicked, then on it every segment, switch, button,
// stepper and select that shows, top to bottom, through XTest at the place the screen shows
// it, opened rows' own controls too; then Setup's Theme, Style and Look choices picked back and
// forth. What the controls act on stays in the case: its home and XDG folders (agent hooks,
// autostart, data), a private bus that starts nothing of the machine's (keyring, portal), and
// a stand-in for the desktop's opener, which writes down what it was asked to open. A fault a
// press meets (a freed read, a crash) ends the program here, in the sanitized build too.
// Beside the sweep, the welcome replayed from the General page and left with Skip for now or
// walked to its end, and the pill it gives back: folded, its place clear, clicks passing by.
#include "VetraNative/App/AppDelegate.h"
#include "VetraCore/Panel/TileContext.h"

#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchCardPanel.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/PillPreviewPlayer.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupWindow.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/Shots.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "../StartScreen/AppStartOnScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <iostream>
#include <xcb/xtest.h>
#include <X11/keysym.h>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;

namespace {

class SetupSweepOnScreen : public test::AppStartOnScreen {
protected:
    test::TempDir runDir;
    // What the controls act on lives under the case's home (AppHome gives HOME and the data
    // folder): the desktop's settings, caches and state too.
    ScopedEnv configHome{"XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8()};
    ScopedEnv cacheHome{"XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8()};
    ScopedEnv stateHome{"XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8()};
    ScopedEnv socket{"PINDLE_APPROVE_SOCKET", runDir.file(QStringLiteral("approve.sock")).toUtf8()};
    ScopedEnv noWelcome{"VETRA_NO_WELCOME", QByteArray("1")};
    ScopedEnv drawn{"VETRA_OFFSCREEN", std::nullopt};
    // The desktop's opener (a link's browser, a folder's file manager) is a stand-in that
    // writes down what it was given.
    QString opened = runDir.file(QStringLiteral("opened"));
    std::optional<ScopedEnv> path;
    QTimer dismisser;
    QPointer<QWidget> escaped_; // what was sent Escape and has not gone yet
    bool pressing_ = false;     // a control's press and what it opened, not the case's own menu

    void SetUp() override {
        test::AppStartOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!x->hasXTest()) GTEST_SKIP() << "no XTest";
        const QString opener = runDir.write(QStringLiteral("bin/xdg-open"),
                                            "#!/bin/sh\necho \"$@\" >> '" + opened.toUtf8() + "'\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path.emplace("PATH", (runDir.file(QStringLiteral("bin")) + u':' + qEnvironmentVariable("PATH")).toUtf8());
        // A press may open a menu, a pop-up or a dialog (a folder to choose): the user lets it
        // go with Escape, and it goes in any case before the next press. A dialog's own loop
        // runs inside the press, so this watches from a timer.
        dismisser.setInterval(300);
        QObject::connect(&dismisser, &QTimer::timeout, [this] { dismiss(); });
        dismisser.start();
    }
    void TearDown() override {
        dismisser.stop();
        if (app && app->setupWindow()) {
            EXPECT_TRUE(waitFor([&] { return !app->setupWindow()->model().refreshing(); }, 30000))
                << "Setup was still gathering facts when the case ended";
        }
        test::AppStartOnScreen::TearDown();
    }

    // What stands over Setup: a pop-up, a modal dialog, a window a press opened.
    static QWidget* inTheWay() {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<QMenu*>(w) || qobject_cast<QDialog*>(w))) return w;
        return nullptr;
    }
    void dismiss() {
        QWidget* w = pressing_ ? inTheWay() : nullptr;
        if (!w) {
            escaped_ = nullptr;
            return;
        }
        if (escaped_ != w) {
            escaped_ = w;
            test::type(*x, XK_Escape);
            return;
        }
        // Escape did not reach it (it never had the keys): closed as its window's close does.
        w->close();
        escaped_ = nullptr;
    }

    NotchPanel* panel() const { return app->notchPanel(); }
    IslandView* island() const { return panel()->island(); }
    QRect screen() const { return NotchScreen::screen()->geometry(); }
    void awayFromThePill() { pointTo(QPoint(screen().center().x() + 300, screen().bottom() - 10)); }
    QRect pillBand() const {
        const QRect frame = panel()->frame();
        const Shape o = panel()->outline();
        return QRect(frame.left() + int(o.left) - 60, frame.top(), int(o.width()) + 120, int(o.height) + 2);
    }
    void pointTo(QPoint at) {
        test::pointTo(*x, at);
        waitFor([&] { return x->pointer() == at; }, 5000);
    }
    void press(bool down) {
        xcb_test_fake_input(x->xcb(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        x->flush();
        waitFor([&] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton) == down; }, 10000);
    }
    void click(QPoint at) {
        pointTo(at);
        press(true);
        press(false);
    }
    void rightClick(QPoint at) {
        pointTo(at);
        for (const bool down : {true, false}) {
            xcb_test_fake_input(x->xcb(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0,
                                0, 0);
            x->flush();
            waitFor([&] { return bool(QGuiApplication::mouseButtons() & Qt::RightButton) == down; }, 10000);
        }
    }
    // A spot of a widget clicked where the screen shows it, once the app has seen the pointer
    // over it: a window the manager still moves stands elsewhere than Qt already places it.
    bool click(QWidget* w, QPoint spot) {
        QPointer<QWidget> guard(w);
        // A control the page scrolled under a pointer that stood still has not seen it come:
        // the pointer moves onto the spot from a pixel away, as a hand never stands still.
        int step = 0;
        const bool over = waitFor([&] {
            if (!guard) return false;
            const QPoint at = guard->mapToGlobal(spot);
            // Now and then the hand leaves the control and comes back, so a leave or an entry
            // the app missed (a window that came and went over it) is told afresh.
            if (++step % 25 == 0) pointTo(guard->mapToGlobal(QPoint(spot.x(), guard->height() + 6)));
            pointTo(at + QPoint(step % 2, 0));
            return guard->underMouse();
        }, 10000);
        if (!guard || !over) return false;
        click(guard->mapToGlobal(spot));
        return true;
    }
    // What the X server and the app say holds the pointer at a spot: the top-level window the
    // server finds there against the one the app places there, and anything of the app's that
    // takes the pointer for itself.
    QString pointerHolders(QPoint at) {
        QStringList said;
        xcb_connection_t* c = x->xcb();
        // Down from the root to the deepest window under the pointer, through the manager's
        // frames: the first of the app's own windows on the way is the one the server gives
        // the pointer to.
        QString owner = QStringLiteral("none of the app's");
        std::optional<QPoint> seen;
        for (xcb_window_t win = x->root(); win != XCB_NONE;) {
            auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, win), nullptr);
            if (!reply) break;
            if (!seen) seen = QPoint(reply->root_x, reply->root_y);
            win = reply->child;
            std::free(reply);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (win != XCB_NONE && w->internalWinId() == win) {
                    owner = keyOf(w, nullptr, QString()) + (w == window() ? QStringLiteral(" (Setup)") : QString());
                    win = XCB_NONE;
                    break;
                }
        }
        said << QStringLiteral("the server has the pointer at %1 over %2")
                    .arg(seen ? QStringLiteral("%1,%2").arg(seen->x()).arg(seen->y()) : QStringLiteral("?"), owner);
        if (QWidget* w = window(); w && w->windowHandle()) {
            const std::optional<QPoint> origin = x->windowOrigin(xcb_window_t(w->winId()));
            said << QStringLiteral("Setup's window at %1 on the server, %2 in the app")
                        .arg(origin ? QStringLiteral("%1,%2").arg(origin->x()).arg(origin->y()) : QStringLiteral("?"))
                        .arg(QStringLiteral("%1,%2").arg(w->geometry().x()).arg(w->geometry().y()));
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->frameGeometry().contains(at) && w != window())
                said << QStringLiteral("over it in the app: ") + keyOf(w, nullptr, QString());
        if (QWidget* grabber = QWidget::mouseGrabber()) said << QStringLiteral("grabbed by ") + keyOf(grabber, nullptr, QString());
        if (QWidget* w = inTheWay()) said << QStringLiteral("in the way: ") + keyOf(w, nullptr, QString());
        return said.join(QStringLiteral("; "));
    }
    bool previewing() const {
        const PillPreviewPlayer* player = app->notch()->previewPlayer();
        return (player && player->run()) || island()->demo().has_value();
    }
    // The pill at rest: a preview a press played on it, grown over the top of Setup, has ended.
    void restingPill() {
        waitFor([&] {
            return island()->mode() == IslandMode::collapsed && !island()->isMoving() && !previewing() &&
                   !app->notch()->asking();
        }, 30000);
    }

    SetupWindow* setup() const { return app->setupWindow(); }
    QWidget* window() const { return setup() ? setup()->window() : nullptr; }
    SetupHome* setupHome() const { return window() ? window()->findChild<SetupHome*>() : nullptr; }
    bool setupShows() const {
        QWidget* w = window();
        return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && setupHome();
    }
    // Setup, opened from the pill's own menu, standing clear of the pill.
    bool openSetup() {
        if (setupShows()) return true;
        leaveTheWelcome();
        if (setupShows()) return true;
        leaveTheTour();
        // The pill's own menu, on the pill at rest. A pointer on its way there may open the
        // panel first, which then takes the click: the panel is folded again as the user folds
        // it, and the menu asked for once more.
        QMenu* menu = nullptr;
        for (int tries = 0; tries < 3 && !menu; ++tries) {
            foldThePanel();
            rightClick(pillBand().center());
            waitFor([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
                return menu != nullptr;
            }, 10000);
        }
        if (!menu) {
            test::keepShot(test::rootFramebuffer(), QStringLiteral("setup-sweep-no-menu"));
            QStringList tops;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) tops << QString::fromLatin1(w->metaObject()->className());
            ADD_FAILURE() << "the pill's menu never came; the panel is "
                          << (island()->mode() == IslandMode::collapsed ? "folded" : "open") << " (mode "
                          << int(island()->mode()) << (island()->isMoving() ? ", moving" : "") << ")"
                          << (app->notch()->panelModel() && app->notch()->panelModel()->pinned() ? ", pinned" : "")
                          << (PanelPopovers::holdPanel() ? ", held by a popover" : "") << "; shown: "
                          << tops.join(u' ').toStdString();
            return false;
        }
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Setup")) item = a;
        if (!item) {
            ADD_FAILURE() << "no Setup in the pill's menu";
            return false;
        }
        click(menu->mapToGlobal(menu->actionGeometry(item).center()));
        if (!waitFor([&] { return setupShows(); }, 30000)) {
            ADD_FAILURE() << "Setup never showed: window " << (window() ? "made" : "none") << ", visible "
                          << (window() && window()->isVisible()) << ", home " << (setupHome() != nullptr);
            return false;
        }
        waitFor([&] { return !island()->isMoving(); }, 30000);
        awayFromThePill();
        // Below the pill, and no taller than the screen leaves it: a foot past the screen's edge
        // would keep the last rows of a long page out of reach.
        window()->move(window()->x(), 90);
        waitFor([&] { return window()->frameGeometry().top() >= 80; }, 10000);
        const int room = screen().bottom() - 10 - window()->frameGeometry().top() -
                         (window()->frameGeometry().height() - window()->height());
        if (window()->height() > room) {
            window()->resize(window()->width(), room);
            waitFor([&] { return window()->frameGeometry().bottom() <= screen().bottom(); }, 10000);
        }
        restingPill();
        return true;
    }
    // The panel folded as the user folds it: the pointer led away, and where it stays open (a
    // click went into it, or it opened away from the pointer) a click elsewhere, on the bare
    // desktop; the tour the welcome leads to holds it open until its Skip.
    void foldThePanel() {
        awayFromThePill();
        const auto folded = [&] { return island()->mode() == IslandMode::collapsed; };
        for (int tries = 0; tries < 3 && !waitFor(folded, 5000); ++tries) {
            leaveTheTour();
            waitFor([&] { return !island()->isMoving(); }, 10000);
            click(QPoint(screen().right() - 10, screen().bottom() - 10));
            if (waitFor(folded, 5000)) break;
            pointTo(QPoint(screen().center().x(), 150));
            waitFor([&] { return test::pointerIn(*x, xcb_window_t(panel()->winId())); }, 5000);
            test::turnTheLoop();
            awayFromThePill();
        }
        restingPill();
    }
    // The welcome a press replayed in Setup's window, left as the user leaves it: Skip for now.
    void leaveTheWelcome() {
        QWidget* w = window();
        if (!w || !w->isVisible() || setupHome()) return;
        QAbstractButton* skip = nullptr;
        waitFor([&] {
            skip = nullptr;
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String("Skip for now") && onScreen(b)) skip = b;
            return skip != nullptr;
        }, 30000);
        if (!skip) return;
        click(skip, skip->rect().center());
        waitFor([&] { return !window() || !window()->isVisible() || setupHome(); }, 30000);
    }
    // The tour a press replayed on the pill, left as the user leaves it: its Skip.
    void leaveTheTour() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!qobject_cast<NotchCardPanel*>(top) || !top->isVisible()) continue;
            QAbstractButton* skip = nullptr;
            waitFor([&] {
                skip = nullptr;
                for (auto* b : top->findChildren<QAbstractButton*>())
                    if (b->text() == QLatin1String("Skip") && onScreen(b)) skip = b;
                return skip != nullptr || !top->isVisible();
            }, 10000);
            if (!skip) continue;
            click(skip, skip->rect().center());
            waitFor([&] { return !top->isVisible(); }, 30000);
        }
    }
    // The page shown, its sidebar entry clicked when another shows.
    bool showPage(const QString& page) {
        if (!openSetup()) return false;
        if (setup()->nav().page() == page && setupHome()->body()) return true;
        QWidget* nav = window()->findChild<QWidget*>(QStringLiteral("nav-") + page);
        if (!nav) return false;
        for (QScrollArea* scroll : window()->findChildren<QScrollArea*>())
            if (scroll->widget() && scroll->widget()->isAncestorOf(nav)) scroll->ensureWidgetVisible(nav, 0, 0);
        click(nav, nav->rect().center());
        return waitFor([&] { return setup()->nav().page() == page && setupHome() && setupHome()->body() && setupHome()->entrance() >= 1; },
                       30000);
    }
    static bool onScreen(QWidget* w) { return w && w->isVisible() && !w->visibleRegion().isEmpty(); }

    // A control the user can press: its spot, and a name that stays the same when the page
    // builds its part again (its place among named parts, its kind and its words).
    struct Control {
        QPointer<QWidget> widget;
        QPoint spot;
        QString key;
    };
    static QString keyOf(QWidget* w, QWidget* top, const QString& words) {
        QStringList steps;
        for (QWidget* at = w; at && at != top; at = at->parentWidget()) {
            const QString name = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                              : at->objectName();
            int index = 0;
            if (QWidget* parent = at->parentWidget())
                for (QObject* sibling : parent->children()) {
                    if (sibling == at) break;
                    index += sibling->metaObject() == at->metaObject() && sibling->objectName() == at->objectName();
                }
            steps.prepend(name + u'#' + QString::number(index));
        }
        return steps.join(u'/') + u'|' + words;
    }
    static bool pressable(QWidget* w) { return w->isVisible() && w->isEnabled() && w->width() > 2 && w->height() > 2; }
    // The page's controls in the order a reader meets them, each segment option its own.
    static QList<Control> controls(QWidget* body) {
        QList<Control> found;
        for (QWidget* w : body->findChildren<QWidget*>()) {
            if (!pressable(w)) continue;
            if (auto* pills = qobject_cast<SegmentedPills*>(w)) {
                // A segment is pressed on the option after the chosen one, which changes it.
                const QList<QRectF> rects = pills->pillRects();
                if (rects.isEmpty()) continue;
                qsizetype chosen = -1;
                for (qsizetype i = 0; i < pills->options().size(); ++i)
                    if (pills->options()[i].first == pills->selection()) chosen = i;
                const QRectF spot = rects[(chosen + 1) % rects.size()];
                found.push_back({w, spot.center().toPoint(), keyOf(w, body, QStringLiteral("segment"))});
            } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<SetupSelect*>(w) || qobject_cast<QComboBox*>(w)) {
                // A select's pop-up is the select's own part.
                if (w->parentWidget() && qobject_cast<SetupSelect*>(w->parentWidget())) continue;
                // The pills' native stand-in is pressed as the pills.
                bool inPills = false;
                for (QWidget* up = w->parentWidget(); up && up != body; up = up->parentWidget())
                    inPills = inPills || qobject_cast<SegmentedPills*>(up);
                if (inPills) continue;
                const auto* button = qobject_cast<QAbstractButton*>(w);
                const QString words = button ? button->text() + u'/' + button->accessibleName() : w->accessibleName();
                found.push_back({w, w->rect().center(), keyOf(w, body, words)});
            }
        }
        std::stable_sort(found.begin(), found.end(), [](const Control& a, const Control& b) {
            const QPoint pa = a.widget->mapToGlobal(a.spot), pb = b.widget->mapToGlobal(b.spot);
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return found;
    }
    // Scrolled into sight as the user scrolls to it, until the spot is in sight: on the
    // screen too, which the window, standing clear of the pill, may pass at its foot.
    bool bringIntoView(const Control& c) {
        return waitFor([&] {
            if (!c.widget) return false;
            if (QScrollArea* scroll = setupHome()->scroll(); scroll->widget() && scroll->widget()->isAncestorOf(c.widget)) {
                const int below = scroll->viewport()->mapToGlobal(QPoint(0, scroll->viewport()->height())).y() -
                                  screen().bottom();
                scroll->ensureWidgetVisible(c.widget, 40, 80 + std::max(0, below));
            }
            const QPoint at = c.widget->mapToGlobal(c.spot);
            return onScreen(c.widget) && c.widget->visibleRegion().contains(c.spot) && window()->geometry().contains(at) &&
                   screen().contains(at);
        }, 10000);
    }
    // After a press: what it opened is let go, a recording of keys ends as the user ends it,
    // and the page has built what the press changed.
    void settle() {
        waitFor([] { return !inTheWay(); }, 15000);
        leaveTheTour();
        // A press that opened the panel (a row's "Open Today") left it over Setup, away from
        // the pointer, where it stays until a click elsewhere: folded as the user folds it.
        if (app->ctx().panelOpen() && !previewing()) foldThePanel();
        restingPill();
        if (setup()) {
            ShortcutRecorder& recorder = setup()->model().shortcutRecorder();
            if (recorder.recording()) {
                test::type(*x, XK_Escape);
                waitFor([&] { return !recorder.recording(); }, 30000);
            }
        }
        test::turnTheLoop();
        // The parts a page built again go as the app's own loop lets them go between turns;
        // turned from here, the loop keeps them, and an old switch would stand under its new
        // self.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every control of a page, pressed once; the number pressed.
    int sweep(const QString& page, QStringList& missed) {
        QSet<QString> pressed;
        int presses = 0;
        // A press may add controls (an opened row's), take some away or rename them; the page
        // is read again after each, until every control that shows has been pressed. The
        // bound only ends a page that keeps making new ones.
        for (int round = 0; round < 250; ++round) {
            if (!showPage(page)) {
                missed << page + QStringLiteral(": the page never showed again");
                return presses;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::optional<Control> next;
            for (const Control& c : controls(setupHome()->body()))
                if (!pressed.contains(c.key) && !replaysTheWelcome(c.widget)) {
                    next = c;
                    break;
                }
            if (!next) return presses;
            pressed.insert(next->key);
            if (!bringIntoView(*next)) {
                if (next->widget) missed << page + QStringLiteral(": out of reach: ") + next->key;
                continue;
            }
            // What was pressed, in order: the last line before a fault names its control.
            std::cout << "press " << page.toStdString() << ": " << next->key.toStdString() << std::endl;
            pressing_ = true;
            bool clicked = click(next->widget, next->spot);
            if (!clicked && next->widget && island()->mode() != IslandMode::collapsed) {
                // The panel a press before opened stands over the control: folded as the user
                // folds it, and the control pressed then. Said, so a panel that should have
                // folded by itself shows in the log.
                std::cout << "the panel stood over it (mode " << int(island()->mode())
                          << (island()->isMoving() ? ", moving" : "")
                          << (app->notch()->panelModel() && app->notch()->panelModel()->pinned() ? ", pinned" : "")
                          << (previewing() ? ", previewing" : "") << "): folded" << std::endl;
                foldThePanel();
                clicked = bringIntoView(*next) && click(next->widget, next->spot);
            }
            if (!clicked) {
                // A page whose rows are made again as what they tell changes (the truth page's
                // cards) can make them again as the pointer comes: the control of that name
                // there now is the one the user sees, and pressed as the user would press it.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (const Control& c : controls(setupHome()->body()))
                    if (c.key == next->key && c.widget != next->widget) {
                        std::cout << "made again as the pointer came: " << c.key.toStdString() << std::endl;
                        clicked = bringIntoView(c) && click(c.widget, c.spot);
                        if (clicked) next = c;
                        break;
                    }
            }
            if (clicked) settle();
            pressing_ = false;
            if (!clicked) {
                if (next->widget) {
                    const QPoint at = next->widget->mapToGlobal(next->spot);
                    test::keepShot(test::rootFramebuffer(), QStringLiteral("setup-sweep-missed-%1").arg(missed.size()));
                    QWidget* under = QApplication::widgetAt(at);
                    missed << page + QStringLiteral(": the pointer never came over ") + next->key +
                                  QStringLiteral(" at %1,%2 (under it: ").arg(at.x()).arg(at.y()) +
                                  (under ? keyOf(under, nullptr, QString()) : QStringLiteral("nothing")) +
                                  QStringLiteral("; ") + pointerHolders(at) + u')';
                }
                continue;
            }
            ++presses;
        }
        missed << page + QStringLiteral(": still new controls after 250 presses");
        return presses;
    }

    // The welcome's Replay takes Setup's window for the welcome: it is pressed last of all.
    static bool replaysTheWelcome(QWidget* w) {
        for (QWidget* up = w; up; up = up->parentWidget())
            if (auto* row = qobject_cast<ToggleRow*>(up)) return row->title() == QLatin1String("The welcome");
        return false;
    }
    // Setup's segment named `name` on the page shown.
    SegmentedPills* choice(const QString& name) const {
        for (auto* seg : setupHome()->body()->findChildren<SetupSeg*>())
            if (seg->accessibleName() == name && seg->pills() && seg->pills()->isVisible()) return seg->pills();
        for (auto* pills : setupHome()->body()->findChildren<SegmentedPills*>())
            if (pills->accessibleName() == name && pills->isVisible()) return pills;
        return nullptr;
    }
    // Picks option `index` of the named choice with a click on it.
    bool pick(const QString& name, int index) {
        if (!showPage(QStringLiteral("general"))) return false;
        SegmentedPills* pills = choice(name);
        if (!pills || index >= pills->pillRects().size()) return false;
        const Control c{pills, pills->pillRects()[index].center().toPoint(), name};
        if (!bringIntoView(c)) return false;
        pressing_ = true;
        const bool clicked = click(pills, c.spot);
        if (clicked) settle();
        pressing_ = false;
        return clicked;
    }
};

TEST_F(SetupSweepOnScreen, EveryControlOfEverySetupPageAndTheLookChoicesBackAndForth) {
    Env::resetForTesting();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(waitFor([&] { return panel()->isVisible(); }, 30000));
    awayFromThePill();
    restingPill();
    ASSERT_TRUE(openSetup()) << "Setup never opened from the pill's menu";

    QStringList missed;
    QStringList pressed;
    int presses = 0;
    for (const QString& page : SetupNav::pages()) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_TRUE(showPage(page)) << "the " << page.toStdString() << " page never showed";
        const int here = sweep(page, missed);
        pressed << page + u' ' + QString::number(here);
        presses += here;
    }
    std::cout << "controls pressed, by page: " << pressed.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_EQ(pressed.size(), 13);
    // The pages' own controls by the dozen, and the rows those opened with theirs: a sweep that
    // pressed only a few found no page's controls.
    EXPECT_GT(presses, 100);
    EXPECT_TRUE(missed.isEmpty()) << missed.join(u'\n').toStdString();

    // The look's three choices, each option picked in turn and back again, twice over.
    ThemeController& theme = ThemeController::shared();
    struct Choice {
        QString name;
        std::function<QString()> now;
        QStringList values;
    };
    const QList<Choice> choices{
        {QStringLiteral("Appearance"), [&] { return rawValue(theme.pref()); },
         {rawValue(ThemePref::light), rawValue(ThemePref::dark), rawValue(ThemePref::system)}},
        {QStringLiteral("Style"), [&] { return rawValue(theme.style()); },
         {rawValue(ThemeStyle::colourful), rawValue(ThemeStyle::mono)}},
        {QStringLiteral("Look"), [&] { return rawValue(theme.mascot()); },
         {rawValue(MascotMode::vetra), rawValue(MascotMode::professional)}},
    };
    for (int lap = 0; lap < 2; ++lap)
        for (const Choice& c : choices) {
            SCOPED_TRACE(c.name.toStdString());
            QList<int> order;
            for (int i = 0; i < c.values.size(); ++i) order << i;
            for (int i = int(c.values.size()) - 2; i >= 0; --i) order << i;
            for (const int i : order) {
                ASSERT_TRUE(pick(c.name, i)) << "no " << c.name.toStdString() << " choice to click on the General page";
                EXPECT_TRUE(waitFor([&] { return c.now() == c.values[i]; })) << "the click on "
                                                                               << c.values[i].toStdString()
                                                                               << " left " << c.now().toStdString();
            }
        }
    test::keepShot(test::rootFramebuffer(), QStringLiteral("setup-sweep-end"));
    EXPECT_TRUE(setupShows()) << "Setup went away";

    // Last, the welcome replayed from Setup, and left with Skip for now.
    ASSERT_TRUE(showPage(QStringLiteral("general")));
    std::optional<Control> replay;
    for (const Control& c : controls(setupHome()->body()))
        if (replaysTheWelcome(c.widget)) replay = c;
    ASSERT_TRUE(replay) << "no Replay for the welcome on the General page";
    ASSERT_TRUE(bringIntoView(*replay));
    pressing_ = true;
    ASSERT_TRUE(click(replay->widget, replay->spot)) << "the pointer never came over the welcome's Replay";
    pressing_ = false;
    ASSERT_TRUE(waitFor([&] { return window() && window()->isVisible() && !setupHome(); }, 30000))
        << "the welcome never came";
    leaveTheWelcome();
    EXPECT_TRUE(waitFor([&] { return !window() || !window()->isVisible(); }, 30000)) << "the welcome never went";
}

// The welcome replayed from the General page gives the pill back as it was, whether the user
// leaves it with Skip for now or walks it to its end: the panel folded, nothing of it drawn
// where it opens, a click there reaching the other program's window below, and the pill still
// opening at the pointer and folding again.
TEST_F(SetupSweepOnScreen, TheWelcomeReplayedAndLeftGivesThePillBackAsItWas) {
    Env::resetForTesting();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(waitFor([&] { return panel()->isVisible(); }, 30000));
    awayFromThePill();
    restingPill();
    // Another program's terminal where the open panel lies, below the pill.
    const QRect frame = panel()->frame();
    test::OtherTerminal below(home + QStringLiteral("/heard-below"));
    below.geometry = QStringLiteral("100x20+%1+60").arg(frame.center().x() - 300);
    ASSERT_TRUE(below.start());
    // Its window: the terminal's that is not the first one's.
    std::optional<xcb_window_t> belowWindow;
    ASSERT_TRUE(waitFor([&] {
        for (const xcb_window_t w : x->clientList())
            if (x->windowClass(w) == QLatin1String("XTerm") && w != terminal->window) belowWindow = w;
        return belowWindow && x->windowFrame(*belowWindow);
    }, 20000));
    below.window = belowWindow;
    // Inside the open panel's frame, well below the pill, on the terminal's white ground.
    const QPoint spot(frame.center().x(), 200);
    const QRect area(spot - QPoint(80, 40), QSize(160, 80));
    ASSERT_TRUE(x->windowFrame(*belowWindow)->contains(area)) << "the terminal stands clear of the panel's place";
    ASSERT_TRUE(frame.contains(area));
    const auto drawnThere = [&] {
        return test::drawnShare(test::settledFramebuffer(area), area.topLeft(), QRegion(area), qRgb(255, 255, 255), 24);
    };
    ASSERT_LT(drawnThere(), 0.02) << "the panel's place shows something over the terminal before the welcome";
    // A click where the panel opens, with the first terminal holding the keys: it reaches the
    // terminal below.
    const auto clickReachesBelow = [&] {
        if (!terminal->takeKeys()) return false;
        click(spot);
        return waitFor([&] { return below.hasKeys(); }, 10000);
    };
    ASSERT_TRUE(clickReachesBelow()) << "the click never reached the terminal before the welcome";

    // Walked to its end: past the hello, each step skipped, the last one's button pressed.
    const auto walkToTheEnd = [&] {
        for (int step = 0; step < 20 && window() && window()->isVisible() && !setupHome(); ++step) {
            QAbstractButton* next = nullptr;
            waitFor([&] {
                next = nullptr;
                for (const char* words : {"Take me to the pill", "Skip", "Get started", "Continue"}) {
                    for (auto* b : window()->findChildren<QAbstractButton*>()) {
                        if (b->text() != QLatin1String(words) || !b->isVisible() || !b->isEnabled()) continue;
                        // Below the step's fold the user scrolls to it.
                        for (QScrollArea* scroll : window()->findChildren<QScrollArea*>())
                            if (scroll->widget() && scroll->widget()->isAncestorOf(b)) scroll->ensureWidgetVisible(b, 0, 40);
                        if (onScreen(b) && screen().contains(b->mapToGlobal(b->rect().center()))) next = b;
                    }
                    if (next) break;
                }
                return next != nullptr || !window() || !window()->isVisible();
            }, 30000);
            if (!next) {
                QStringList shown;
                if (window())
                    for (auto* b : window()->findChildren<QAbstractButton*>())
                        if (onScreen(b)) shown << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (off)"));
                test::keepShot(test::rootFramebuffer(), QStringLiteral("welcome-stuck"));
                ADD_FAILURE() << "no way on from step " << step << " of the welcome; its buttons: "
                              << shown.join(QStringLiteral(", ")).toStdString();
                break;
            }
            std::cout << "welcome step " << step << ": " << next->text().toStdString() << std::endl;
            QPointer<QAbstractButton> pressed(next);
            click(next, next->rect().center());
            waitFor([&] { return !pressed || !onScreen(pressed) || !window() || !window()->isVisible(); }, 30000);
        }
    };
    for (const bool toTheEnd : {false, true}) {
        SCOPED_TRACE(toTheEnd ? "walked to its end" : "left with Skip for now");
        ASSERT_TRUE(openSetup());
        ASSERT_TRUE(showPage(QStringLiteral("general")));
        std::optional<Control> replay;
        for (const Control& c : controls(setupHome()->body()))
            if (replaysTheWelcome(c.widget)) replay = c;
        ASSERT_TRUE(replay) << "no Replay for the welcome on the General page";
        ASSERT_TRUE(bringIntoView(*replay));
        ASSERT_TRUE(click(replay->widget, replay->spot)) << "the pointer never came over the welcome's Replay";
        ASSERT_TRUE(waitFor([&] { return window() && window()->isVisible() && !setupHome(); }, 30000))
            << "the welcome never came";
        if (toTheEnd) walkToTheEnd();
        else leaveTheWelcome();
        ASSERT_TRUE(waitFor([&] { return !window() || !window()->isVisible(); }, 30000)) << "the welcome never went";

        // The pill as it was: folded, and the panel's place shows the terminal and takes no click.
        awayFromThePill();
        restingPill();
        EXPECT_EQ(island()->mode(), IslandMode::collapsed);
        EXPECT_LT(drawnThere(), 0.02) << "the panel stays drawn over the terminal after the welcome";
        test::keepShot(test::rootFramebuffer(), toTheEnd ? QStringLiteral("welcome-ended-pill")
                                                         : QStringLiteral("welcome-skipped-pill"));
        EXPECT_TRUE(clickReachesBelow()) << "the click where the panel opens never reached the terminal below";

        // The pill opens at the pointer and folds when it leaves, the panel's place clear again.
        pointTo(pillBand().center());
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::expanded && !island()->isMoving(); }, 30000))
            << "the pill no longer opens at the pointer";
        EXPECT_GT(drawnThere(), 0.5) << "the open panel does not show where it opens";
        awayFromThePill();
        ASSERT_TRUE(waitFor([&] { return island()->mode() == IslandMode::collapsed && !island()->isMoving(); }, 30000))
            << "the panel never folded when the pointer left";
        EXPECT_LT(drawnThere(), 0.02) << "the folded panel stays drawn over the terminal";
        EXPECT_TRUE(clickReachesBelow()) << "the click where the panel folded never reached the terminal below";
    }
}

} // namespace
