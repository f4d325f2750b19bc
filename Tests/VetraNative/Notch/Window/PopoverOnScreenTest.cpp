// A popover of the panel on a private X server, driven through XTest as a person would: the
// open panel stays open while its popover is up, whatever the pointer does and wherever on
// the popover the user clicks; a click away closes the popover, the next one the panel.
#include "InputTrace.h"
#include "OnScreenNotch.h"

#include "Support/EventLoop.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Popover.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QWindow>
#include <X11/keysym.h>

using namespace vetra;
using test::click;
using test::pointTo;
using test::type;
using test::waitFor;

namespace {

// Turns the loop for `ms`: long enough for a hover's closing delay to run out.
void hold(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The notch as the app wires it: hover opens and closes the panel, the real watch sees
// clicks away.
struct HoverNotch : test::OnScreenNotch {
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    HoverNotch() : OnScreenNotch([](OnScreenNotch& notch, NotchController::Deps& d) { notch.watchClicksAway(d); }) {
        c->wireContext();
        island->onHover = [this](std::optional<IslandHover> part) { c->hover(part); };
    }
    // Points at the pill until the panel is open; the open outline.
    bool open() {
        if (!waitFor([&] { return managed() && panel->windowHandle()->isExposed(); })) return false;
        const Shape pill = panel->outline();
        pointTo(*x, panel->geometry().topLeft() + QPoint(int(pill.mid()), int(pill.height / 2)));
        return waitFor([&] { return island->mode() == IslandMode::expanded && !island->isMoving(); });
    }
};

} // namespace

TEST(PopoverOnScreen, AnOpenPopoverKeepsThePanelUntilAClickLandsAwayFromBoth) {
    test::InputTrace trace;
    HoverNotch n;
    auto& x = n.x;
    ASSERT_TRUE(x->hasXTest());
    ASSERT_TRUE(n.open());
    const QPoint origin = n.panel->geometry().topLeft();
    const Shape open = n.panel->outline();

    // A tile's head button with a popover card holding a field, near the panel's foot, so the
    // card hangs below the panel's outline as a card under a low button does.
    auto* tile = new QWidget(n.island);
    tile->setGeometry(int(open.left) + 40, int(open.height) - 70, 300, 60);
    auto* tag = new IconButton(QStringLiteral("tag"), QStringLiteral("Important tag"), false, 30, std::nullopt, {}, tile);
    tag->move(250, 10);
    QPointer<QLineEdit> input;
    PindlePopover popover(tag, PopoverEdge::bottom, [&input] {
        auto* card = new QWidget;
        card->setFixedWidth(240);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 14, 14, 14);
        auto* field = new PindleField(QStringLiteral("Tag, then Enter"), QStringLiteral("tag"), {}, card);
        input = field->input();
        column->addWidget(field);
        return card;
    });
    QObject::connect(tag, &QAbstractButton::clicked, &popover, [&popover] {
        popover.setPresented(!popover.presented());
    });
    tile->show();
    test::turnTheLoop();

    // The press waits until the server has the pointer in the panel's window, where it will
    // deliver it; a click the button never heard on a busy machine is sent again.
    const QPoint onTag = tag->mapToGlobal(tag->rect().center());
    bool serverSawThePanel = false;
    for (int tries = 0; tries < 3 && !popover.presented(); ++tries) {
        pointTo(*x, onTag);
        serverSawThePanel = waitFor([&] { return test::pointerIn(*x, n.window()); }, 5000);
        click(*x, onTag);
        waitFor([&] { return popover.presented(); }, 3000);
    }
    ASSERT_TRUE(waitFor([&] { return popover.presented() && popover.card() && popover.card()->isVisible(); }))
        << "the server " << (serverSawThePanel ? "had" : "never had") << " the pointer in the panel " << std::hex
        << n.window() << std::dec << "; " << test::InputTrace::pointerHeld(*x) << "; " << test::InputTrace::placeOf(*x, n.panel)
        << "; aimed at " << onTag.x() << "," << onTag.y() << "; " << test::InputTrace::chainOf(tag) << trace.story();
    const QRect card = popover.card()->geometry();
    ASSERT_GT(card.bottom(), origin.y() + int(open.height)) << "the card hangs below the panel's outline";
    hold(1500);
    EXPECT_EQ(n.island->mode(), IslandMode::expanded) << "opening the popover keeps the panel";

    // The pointer on the card, a click into its field (below the outline), typing.
    click(*x, input->mapToGlobal(input->rect().center()));
    hold(300);
    type(*x, XK_a);
    EXPECT_TRUE(waitFor([&] { return input && input->text() == QStringLiteral("a"); }, 3000));
    hold(1500);
    EXPECT_EQ(n.island->mode(), IslandMode::expanded) << "working in the popover keeps the panel";
    EXPECT_TRUE(popover.presented());

    // The pointer away from both, without a click.
    pointTo(*x, QPoint(20, n.screen->geometry().bottom() - 20));
    hold(1500);
    EXPECT_EQ(n.island->mode(), IslandMode::expanded) << "the popover still holds the panel";

    // A click away closes the popover first, as a menu closes; the panel stays for the
    // next one, which closes it.
    click(*x, QPoint(20, n.screen->geometry().bottom() - 20));
    EXPECT_TRUE(waitFor([&] { return !popover.presented(); }, 3000));
    hold(500);
    EXPECT_EQ(n.island->mode(), IslandMode::expanded);
    click(*x, QPoint(20, n.screen->geometry().bottom() - 20));
    EXPECT_TRUE(waitFor([&] { return n.island->mode() == IslandMode::collapsed && !n.island->isMoving(); }, 5000));
}

// A tile's menu is a popup of the panel too: while it is up the panel stays.
TEST(PopoverOnScreen, AnOpenMenuKeepsThePanel) {
    HoverNotch n;
    auto& x = n.x;
    ASSERT_TRUE(x->hasXTest());
    ASSERT_TRUE(n.open());
    const QPoint origin = n.panel->geometry().topLeft();
    const Shape open = n.panel->outline();
    const QPoint at = origin + QPoint(int(open.mid()), int(open.height / 2));
    pointTo(*x, at);
    hold(300);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Remove"));
    menu.popup(at);
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    pointTo(*x, menu.geometry().center());
    hold(1500);
    EXPECT_EQ(n.island->mode(), IslandMode::expanded) << "the menu keeps the panel";
    menu.close();
}
