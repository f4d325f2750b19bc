// The notch's keyboard keeper over a stand-in desktop: who is asked for the keys, and when
// they go back.
#include "Support/EventLoop.h"
#include "Support/FakeKeyboardFocus.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchKeyboard.h"
#include "VetraNative/Notch/NotchPanel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QWindow>

using namespace vetra;

namespace {

constexpr quint32 terminal = 0x4200001, elsewhere = 0x4300001;

struct KeeperRig {
    NotchMetrics metrics{false, 0, 24, 1440};
    test::FakeKeyboardFocus desktop;
    NotchPanel* panel = nullptr;
    std::unique_ptr<NotchKeyboard> keeper;
    QLineEdit* field = nullptr;

    KeeperRig() {
        panel = new NotchPanel(new IslandView(metrics));
        field = new QLineEdit(panel->island());
        panel->show();
        desktop.active = terminal;
        keeper = std::make_unique<NotchKeyboard>(&desktop, false);
        keeper->setWindow(panel);
    }
    ~KeeperRig() {
        keeper.reset();
        delete panel;
    }
    quint32 notch() const { return quint32(panel->winId()); }
};

} // namespace

TEST(NotchKeyboard, TheFirstLeaseAsksForTheKeysAndTheLastGivesThemBack) {
    KeeperRig r;
    EXPECT_EQ(KitKeyboard::leasesFor(r.field), r.keeper.get()) << "the window hands out the keeper's leases";
    KeyboardLease typing = r.keeper->takeKeyboard(r.field, 1234);
    EXPECT_TRUE(r.panel->acceptsFocus());
    EXPECT_EQ(r.desktop.activated, QList<quint32>{r.notch()});
    EXPECT_EQ(r.desktop.times, QList<unsigned long>{1234});
    EXPECT_EQ(r.keeper->keyboardBefore(), terminal);
    EXPECT_EQ(r.panel->focusWidget(), r.field) << "the keys are for the lease's owner";

    // A second holder changes nothing of who had the keys before.
    QObject game;
    KeyboardLease playing = r.keeper->takeKeyboard(&game);
    EXPECT_EQ(r.keeper->keyboardBefore(), terminal);
    typing.end();
    EXPECT_FALSE(typing.held());
    EXPECT_TRUE(r.keeper->keyboardHeld());
    EXPECT_TRUE(r.panel->acceptsFocus());
    EXPECT_EQ(r.desktop.activated.size(), 1) << "the keys stay while the game holds them";

    playing.end();
    EXPECT_FALSE(r.keeper->keyboardHeld());
    EXPECT_FALSE(r.panel->acceptsFocus());
    EXPECT_EQ(r.desktop.activated.last(), terminal) << "the window that had the keys gets them back";
}

TEST(NotchKeyboard, TheKeysGoBackOnlyWhereNoOtherWindowTookThem) {
    enum class AtEnd { notch, none, other };
    struct Case {
        const char* name;
        AtEnd active;
        bool handedBack;
    };
    for (const Case& c : {Case{"the notch is active", AtEnd::notch, true}, Case{"no window is active", AtEnd::none, true},
                          Case{"the user clicked another window", AtEnd::other, false}}) {
        SCOPED_TRACE(c.name);
        KeeperRig r;
        KeyboardLease typing = r.keeper->takeKeyboard(r.field);
        r.desktop.active = c.active == AtEnd::notch  ? std::optional<quint32>(r.notch())
                           : c.active == AtEnd::other ? std::optional<quint32>(elsewhere)
                                                      : std::nullopt;
        const qsizetype asked = r.desktop.activated.size();
        typing.end();
        EXPECT_EQ(r.desktop.activated.size() > asked, c.handedBack);
        if (c.handedBack) {
            EXPECT_EQ(r.desktop.activated.last(), terminal);
        }
    }
}

TEST(NotchKeyboard, LeasesEndWithTheirOwnerAndAllButOnesOwnEndTogether) {
    KeeperRig r;
    auto* owner = new QObject;
    KeyboardLease orphan = r.keeper->takeKeyboard(owner);
    delete owner;
    EXPECT_FALSE(orphan.held());
    EXPECT_FALSE(r.keeper->keyboardHeld());

    QObject shelf, field;
    KeyboardLease kept = r.keeper->takeKeyboard(&shelf);
    KeyboardLease typing = r.keeper->takeKeyboard(&field);
    r.keeper->endLeases(&shelf);
    EXPECT_TRUE(kept.held());
    EXPECT_FALSE(typing.held());
    r.keeper->endLeases();
    EXPECT_FALSE(kept.held());
    EXPECT_FALSE(r.panel->acceptsFocus());
}

TEST(NotchKeyboard, OffScreenLeasesAreKeptButNothingIsAskedOfTheDesktop) {
    test::FakeKeyboardFocus desktop;
    NotchKeyboard keeper(&desktop, true);
    QObject owner;
    KeyboardLease lease = keeper.takeKeyboard(&owner);
    EXPECT_TRUE(keeper.keyboardHeld());
    lease.end();
    EXPECT_TRUE(desktop.activated.isEmpty());
}
