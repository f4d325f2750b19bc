// The one guard of every control that answers an ask, over the kit's controls that answer:
// a click, a key or a hold counts only when it began on the control once the guard was
// ready, and nothing moved or changed since; a control shows faded while it waits.
#include "VetraNative/Panel/Kit/AnswerGuard.h"

#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/HoldToConfirm.h"
#include "VetraNative/Panel/Kit/Input.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <map>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace vetra;
using vetra::test::waitFor;

namespace {

// A hold's 0.9 s run by hand.
struct HandHold {
    std::map<int, std::function<void()>> pending;
    int next = 0;
    HoldScheduler scheduler() {
        return [this](double, std::function<void()> fire) -> std::function<void()> {
            const int id = next++;
            pending[id] = std::move(fire);
            return [this, id] { pending.erase(id); };
        };
    }
    // Runs what is due: the hold completes (and the "Done" face's reset is scheduled).
    void elapse() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& [id, fire] : due)
            fire();
    }
};

enum class Control { button, icon, hold };

struct GuardCase {
    const char* name;
    Control control;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class AnswerGuardTest : public ::testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&row);
        const auto act = guard.taking([this] { ++answers; });
        switch (GetParam().control) {
        case Control::button:
            control = new PindleButton(QStringLiteral("Approve"), QString(), PindleButton::Kind::primary, true, act, &row);
            break;
        case Control::icon:
            control = new IconButton(QStringLiteral("xmark"), QStringLiteral("Deny"), false, 26, std::nullopt, act, &row);
            break;
        case Control::hold:
            control = new HoldToConfirm(QStringLiteral("Hold to approve"), 0.9, act, &row, hand.scheduler());
            break;
        }
        layout->addWidget(control);
        guard.guard(control);
        guard.follow(&row);
        row.resize(240, 60);
        row.show();
        guard.arm();
    }
    // A press let go at once, or, for the hold, let go once it ran its time.
    void answer() {
        input::press(control);
        if (GetParam().control == Control::hold) hand.elapse();
        input::release(control);
    }
    // The press shows on the control: a button down, a hold filling.
    bool pressedDown() const {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->isDown();
        return static_cast<HoldToConfirm*>(control)->holding();
    }
    bool faded() const { return AnswerGuard::shownOpacity(control) == AnswerGuard::waitingOpacity; }
    // The guard's own wait, passed.
    void ready() {
        guard.setWait(AnswerGuard::seconds);
        guard.arm();
        ASSERT_TRUE(waitFor([&] { return guard.ready(); }, 30000));
    }

    HandHold hand;
    AnswerGuard guard;
    QWidget row;
    QWidget* control = nullptr;
    int answers = 0;
};

TEST_P(AnswerGuardTest, APressCountsOnlyWhenItBeganOnTheReadyControl) {
    // Waiting (long enough that the presses below surely fall inside): faded, and nothing answers.
    guard.setWait(60);
    guard.arm();
    EXPECT_FALSE(guard.ready());
    EXPECT_TRUE(faded());
    input::press(control);
    EXPECT_FALSE(pressedDown()) << "a press while the guard waits reached the control";
    if (GetParam().control == Control::hold) hand.elapse();
    input::release(control);
    EXPECT_EQ(answers, 0) << "a press while the guard waits answered";

    // Once ready: shown plainly, and one press answers once.
    ready();
    EXPECT_FALSE(faded());
    answer();
    EXPECT_EQ(answers, 1);

    // A press begun while it waits and let go once ready answers nothing.
    guard.setWait(60);
    guard.arm();
    input::press(control);
    guard.setWait(AnswerGuard::seconds);
    guard.rewait();
    ASSERT_TRUE(waitFor([&] { return guard.ready(); }, 30000));
    if (GetParam().control == Control::hold) hand.elapse();
    input::release(control);
    EXPECT_EQ(answers, 1) << "a press begun before the control was ready answered";

    // A press begun once ready, when what it answers changes under it, answers nothing.
    ready();
    input::press(control);
    EXPECT_TRUE(pressedDown());
    guard.arm();
    EXPECT_FALSE(pressedDown()) << "the press stays down on an ask it no longer answers";
    if (GetParam().control == Control::hold) hand.elapse();
    input::release(control);
    EXPECT_EQ(answers, 1) << "a press begun on the ask before answered the one now shown";
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_FALSE(button->isDown());
    }
}

TEST_P(AnswerGuardTest, NoAnswerWithoutAPressOnTheControl) {
    ready();
    // A click made by code, as assistive technology makes one, is no press on the control.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        EXPECT_EQ(answers, 0);
        // The keys answer as a press does: refused while the guard waits, taken once ready.
        guard.setWait(60);
        guard.arm();
        input::key(control, Qt::Key_Space);
        EXPECT_EQ(answers, 0) << "a key while the guard waits answered";
        ready();
        input::key(control, Qt::Key_Space);
        EXPECT_EQ(answers, 1);
    } else {
        guard.arm();
        hand.elapse();
        EXPECT_EQ(answers, 0);
    }
}

TEST_P(AnswerGuardTest, MovingOrShowingWhatItFollowsMakesItWaitAgain) {
    QWidget outer;
    QScrollArea scroll(&outer);
    auto* content = new QWidget;
    content->resize(240, 600);
    row.setParent(content);
    row.move(0, 0);
    row.show();
    scroll.setWidget(content);
    scroll.resize(240, 120);
    outer.resize(300, 200);
    outer.show();
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"the row moves", [&] { row.move(0, 40); }},
        {"the row resizes", [&] { row.resize(200, 60); }},
        {"the list scrolls", [&] { scroll.verticalScrollBar()->setValue(100); }},
        {"the window moves", [&] { outer.move(outer.pos() + QPoint(30, 0)); }},
        {"the row shows again", [&] {
             row.hide();
             row.show();
         }},
    };
    for (const auto& [what, move] : moves) {
        SCOPED_TRACE(what);
        ready();
        // What the move arms waits long enough that the press below surely falls inside.
        guard.setWait(60);
        move();
        // A window's move reaches the app through the platform, on a later turn.
        EXPECT_TRUE(waitFor([&] { return !guard.ready(); }, 10000));
        EXPECT_TRUE(faded());
        answer();
        EXPECT_EQ(answers, 0);
    }
    // A lift of two points, as a card rises under the pointer, leaves it ready.
    ready();
    row.move(row.pos() + QPoint(0, -2));
    test::turnTheLoop();
    EXPECT_TRUE(guard.ready()) << "a lift of two points made it wait";
    // Set into another list, it follows its new place.
    QWidget other;
    other.resize(300, 200);
    other.show();
    row.setParent(&other);
    row.show();
    ready();
    other.move(other.pos() + QPoint(0, 30));
    EXPECT_TRUE(waitFor([&] { return !guard.ready(); }, 10000));
    row.setParent(nullptr); // the fixture's own, not the windows'
}

// A card risen under the pointer has not moved, however little of the slack its row has left:
// a row that came to rest three points from where its guard armed (its screen's slide ended a
// step short of the slack) stays ready as its card rises two, and a press answers. A move of
// the risen card is a move all the same.
TEST_P(AnswerGuardTest, ACardRisingUnderThePointerIsNoMove) {
    QWidget window;
    window.resize(400, 300);
    auto* card = new QWidget(&window);
    card->setGeometry(20, 40, 300, 120);
    row.setParent(card);
    row.move(0, 10);
    row.show();
    window.show();
    ready();
    card->move(card->pos() + QPoint(3, 0));
    test::turnTheLoop();
    ASSERT_TRUE(guard.ready()) << "a step within the slack made it wait";
    const QPoint lift(0, -2);
    AnswerGuard::setHoverLift(card, lift);
    card->move(card->pos() + lift);
    test::turnTheLoop();
    EXPECT_TRUE(guard.ready()) << "the card's rise made it wait";
    EXPECT_FALSE(faded());
    answer();
    EXPECT_EQ(answers, 1);
    card->move(card->pos() + QPoint(0, 10));
    EXPECT_TRUE(waitFor([&] { return !guard.ready(); }, 10000)) << "a move of the risen card left it ready";
    row.setParent(nullptr); // the fixture's own, not the window's
}

INSTANTIATE_TEST_SUITE_P(Controls, AnswerGuardTest,
                         ::testing::Values(GuardCase{"button", Control::button}, GuardCase{"icon", Control::icon},
                                           GuardCase{"hold", Control::hold}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
