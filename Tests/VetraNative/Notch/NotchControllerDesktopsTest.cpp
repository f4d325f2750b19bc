// The notch on the chosen desktops only: the controller over the window manager's desktops
// as the window-server reader describes them.
#include "ControllerRig.h"

#include "VetraNative/Platform/WindowServer.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

using Rig = test::ControllerRig;

// Three desktops named one, two, three, the given one current.
QList<Desktops::Display> desktops(quint32 current) {
    return Desktops::parse(WindowServer::spaces(3, {"one", "two", "three"}, current));
}

PeekAsk ask(QStringList& events) {
    PeekAsk a;
    a.id = QStringLiteral("a1");
    a.title = QStringLiteral("Allow Bash?");
    a.yes = QStringLiteral("Approve");
    a.no = QStringLiteral("Deny");
    a.ms = 10000;
    a.dropped = [&events] { events << QStringLiteral("dropped"); };
    return a;
}

} // namespace

TEST(WindowServer, DescribesTheDesktopsAsOneDisplay) {
    struct Case {
        const char* name;
        quint32 count;
        QStringList names;
        std::optional<quint32> current;
        QStringList uuids;
        std::optional<QString> currentUuid;
    };
    const Case cases[] = {
        {"named", 2, {"web", "mail"}, 1, {"web", "mail"}, QStringLiteral("mail")},
        {"fewer names than desktops", 3, {"web"}, 0, {"desktop-1", "desktop-2", "desktop-3"}, QStringLiteral("desktop-1")},
        {"a name used twice", 2, {"a", "a"}, 0, {"desktop-1", "desktop-2"}, QStringLiteral("desktop-1")},
        {"an empty name", 2, {"a", ""}, 1, {"desktop-1", "desktop-2"}, QStringLiteral("desktop-2")},
        {"no current desktop", 2, {}, std::nullopt, {"desktop-1", "desktop-2"}, std::nullopt},
        {"current past the end", 2, {}, 5, {"desktop-1", "desktop-2"}, std::nullopt},
    };
    for (const Case& k : cases) {
        const auto parsed = Desktops::parse(WindowServer::spaces(k.count, k.names, k.current));
        ASSERT_EQ(parsed.size(), 1) << k.name;
        QStringList uuids;
        for (const auto& s : parsed[0].spaces) {
            EXPECT_TRUE(s.isDesktop()) << k.name;
            uuids << s.uuid;
        }
        EXPECT_EQ(uuids, k.uuids) << k.name;
        EXPECT_EQ(parsed[0].current, k.currentUuid) << k.name;
        EXPECT_EQ(parsed[0].display, WindowServer::displayId());
    }
    EXPECT_TRUE(WindowServer::spaces(0, {}, 0).isEmpty());
    // What X11 cannot tell is absent.
    EXPECT_FALSE(WindowServer::screenWatcherPresent());
    EXPECT_FALSE(WindowServer::fullscreenSpace(nullptr));
    EXPECT_FALSE(WindowServer::displayUUID(nullptr));
}

TEST(NotchControllerDesktops, TheNotchHidesOnAnUnchosenDesktopAndComesBack) {
    struct Case {
        const char* name;
        DesktopChoice choice;
        quint32 current;
        bool off;
    };
    const QString id = WindowServer::displayId();
    const Case cases[] = {
        {"every desktop", {DesktopChoice::Mode::all, {{id, "two", 1}}}, 0, false},
        {"a chosen desktop", {DesktopChoice::Mode::only, {{id, "two", 1}}}, 1, false},
        {"an unchosen desktop", {DesktopChoice::Mode::only, {{id, "two", 1}}}, 0, true},
        {"renamed desktops follow their place", {DesktopChoice::Mode::only, {{id, "old", 2}}}, 2, false},
        {"another display's picks", {DesktopChoice::Mode::only, {{"elsewhere", "two", 1}}}, 0, false},
    };
    for (const Case& k : cases) {
        Rig r;
        QList<bool> shown;
        QObject::connect(r.c.get(), &NotchController::desktopShown, [&shown](bool s) { shown << s; });
        r.choice = k.choice;
        r.displays = desktops(k.current);
        r.c->desktopsChanged();
        EXPECT_EQ(r.c->offDesktop(), k.off) << k.name;
        EXPECT_EQ(shown, k.off ? QList<bool>{false} : QList<bool>{}) << k.name;
        EXPECT_EQ(r.logs, k.off ? QStringList{"desktops: notch hidden on this desktop"} : QStringList{}) << k.name;
    }
    // Without desktops the notch shows.
    Rig r;
    r.choice = {DesktopChoice::Mode::only, {{id, "two", 1}}};
    r.c->desktopsChanged();
    EXPECT_FALSE(r.c->offDesktop());
}

TEST(NotchControllerDesktops, LeavingForAnUnchosenDesktopClosesThePanelAndHoldsTheAsk) {
    const QString id = WindowServer::displayId();
    Rig r;
    QList<bool> shown;
    QObject::connect(r.c.get(), &NotchController::desktopShown, [&shown](bool s) { shown << s; });
    r.choice = {DesktopChoice::Mode::only, {{id, "one", 0}}};
    r.displays = desktops(0);
    r.c->desktopsChanged();

    // The panel open on a chosen desktop closes when the user switches away.
    r.c->expand();
    r.displays = desktops(1);
    r.c->desktopsChanged();
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_FALSE(r.c->escapeHeld());
    EXPECT_EQ(shown, QList<bool>{false});

    // An ask arriving there waits, and comes back with the desktop.
    r.displays = desktops(0);
    r.c->desktopsChanged();
    QStringList events;
    r.displays = desktops(2);
    r.c->desktopsChanged();
    EXPECT_TRUE(r.c->peekAsk(ask(events)));
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_TRUE(r.c->hasHeld());
    r.timers->advance(2);
    r.displays = desktops(0);
    r.c->desktopsChanged();
    EXPECT_EQ(r.mode(), IslandMode::peek);
    EXPECT_EQ(r.c->peekingId(), QStringLiteral("ask"));
    EXPECT_EQ(shown, (QList<bool>{false, true, false, true}));
    EXPECT_EQ(r.logs.last(), "desktops: notch back on this desktop");

    // An ask showing when the user leaves is held again, not dropped.
    r.displays = desktops(1);
    r.c->desktopsChanged();
    EXPECT_EQ(r.mode(), IslandMode::collapsed);
    EXPECT_TRUE(r.c->hasHeld());
    EXPECT_TRUE(events.isEmpty());
}

TEST(NotchControllerDesktops, OpeningThePanelBringsTheNotchBackUntilTheNextChange) {
    const QString id = WindowServer::displayId();
    Rig r;
    r.choice = {DesktopChoice::Mode::only, {{id, "one", 0}}};
    r.displays = desktops(1);
    r.c->desktopsChanged();
    ASSERT_TRUE(r.c->offDesktop());
    r.c->expand();
    EXPECT_FALSE(r.c->offDesktop());
    EXPECT_EQ(r.mode(), IslandMode::expanded);
    // The next desktop change decides again.
    r.c->desktopsChanged();
    EXPECT_TRUE(r.c->offDesktop());
}
