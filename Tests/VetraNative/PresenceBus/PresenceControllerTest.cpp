// The presence controller on a private session bus, with a stand-in notification service on
// a connection of its own, and the notch played by the real controller over a stand-in island.
#include "VetraNative/Presence/PresenceController.h"

#include "VetraCore/Notch/NotchHides.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Platform/DesktopNotifications.h"
#include "VetraNative/Platform/ScreenSleep.h"
#include "VetraNative/Theme/ThemeController.h"

#include "Support/BusStandIn.h"
#include "Support/EventLoop.h"
#include "Support/FakeNotch.h"

#include <gtest/gtest.h>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

using namespace vetra;
using test::waitFor;

namespace {

// What a desktop's notification service does with Notify: keeps the call and gives an id.
class StandIn : public test::BusStandIn {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    StandIn()
        : BusStandIn(QStringLiteral("stand-in"), QStringLiteral("org.freedesktop.Notifications"),
                     QStringLiteral("/org/freedesktop/Notifications")) {}
    QStringList titles;
    QStringList actions;
    QVariantMap hints;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& acts, const QVariantMap& h, int) {
        titles << summary;
        actions = acts;
        hints = h;
        return uint(41 + titles.size());
    }
};

struct Rig {
    TileContext ctx;
    test::FakeKeys keys;
    test::FakeIsland island;
    std::unique_ptr<NotchController> notch;
    DesktopNotifications notifications{QDBusConnection::sessionBus()};
    DBusScreenSleep screens{std::nullopt, QDBusConnection::sessionBus()};
    QStringList answers;
    QStringList logs;
    std::unique_ptr<PresenceController> presence;

    explicit Rig(bool withNotifications = true,
                 std::function<std::shared_ptr<const QImage>(const QString&)> lead = {}) {
        NotchController::Deps n;
        n.ctx = &ctx;
        n.keys = &keys;
        n.timers = std::make_unique<test::FakeTimers>();
        notch = std::make_unique<NotchController>(std::move(n));
        notch->setIsland(&island);
        notch->wireContext();
        PresenceController::Deps d;
        d.notch = notch.get();
        d.ctx = &ctx;
        d.notifications = withNotifications ? &notifications : nullptr;
        d.screens = &screens;
        d.log = [this](const QString& line) { logs << line; };
        d.setTimer = [](double, std::function<void()>) {};
        d.alarmAction = [this](const QString& id, const QString& action) { answers << id + u':' + action; };
        d.leadImage = std::move(lead);
        presence = std::make_unique<PresenceController>(std::move(d));
    }
};

Notice waiting(const QString& id) {
    Notice n;
    n.kind = Notice::Kind::waiting;
    n.id = id;
    n.title = QStringLiteral("pindle");
    n.sub = QStringLiteral("Needs you");
    return n;
}

} // namespace

TEST(PresenceBus, AnAlarmNoticeOffersSnoozeAndStopAndTheAnswerComesBack) {
    StandIn service;
    ASSERT_TRUE(service.serve());
    Rig r;
    r.presence->postAlarm(QStringLiteral("Alarm 7:30"), QStringLiteral("Wake up"), QStringLiteral("a1"));
    ASSERT_TRUE(waitFor([&] { return service.titles.size() == 1; }));
    EXPECT_EQ(service.titles.first(), QStringLiteral("Alarm 7:30"));
    EXPECT_EQ(service.actions, (QStringList{QStringLiteral("snooze"), QStringLiteral("Snooze"), QStringLiteral("stop"),
                                            QStringLiteral("Stop"), QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(service.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(service.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("app.pindle.Pindle"));
    test::turnTheLoop(); // the reply with the id reaches the poster
    // Another notice's answer is not ours; ours arrives once.
    service.signal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
                   {uint(7), QStringLiteral("stop")});
    service.signal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
                   {uint(42), QStringLiteral("snooze")});
    ASSERT_TRUE(waitFor([&] { return !r.answers.isEmpty(); }));
    test::turnTheLoop();
    EXPECT_EQ(r.answers, QStringList{QStringLiteral("a1:snooze")});
    // A click on the notice itself opens the panel.
    r.presence->postAlarm(QStringLiteral("Alarm 8:00"), QString(), QStringLiteral("a2"));
    ASSERT_TRUE(waitFor([&] { return service.titles.size() == 2; }));
    test::turnTheLoop();
    service.signal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
                   {uint(43), QStringLiteral("default")});
    EXPECT_TRUE(waitFor([&] { return r.island.mode_ == IslandMode::expanded; }));
}

TEST(PresenceBus, WithoutANotificationServiceTheNoticeShowsOnThePill) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    Rig r;
    r.presence->postAlarm(QStringLiteral("Alarm 7:30"), QStringLiteral("Wake up"), QStringLiteral("a1"));
    ASSERT_TRUE(waitFor([&] { return r.notch->peekingId() == QStringLiteral("line"); }));
    EXPECT_EQ(r.island.peeks.last().title, QStringLiteral("Alarm 7:30"));
}

TEST(PresenceBus, WhileTheScreenSaverRunsNoticesAreDropped) {
    StandIn saver;
    Rig r;
    EXPECT_EQ(r.presence->show(waiting(QStringLiteral("s1"))).kind, NoticeQueue::ShowResult::Kind::shown);
    r.island.mode_ = IslandMode::collapsed;
    r.notch->tuckPeek();
    saver.signal(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {true},
                 QStringLiteral("/org/freedesktop/ScreenSaver"));
    ASSERT_TRUE(waitFor([&] { return r.presence->screensAsleep(); }));
    EXPECT_TRUE(r.notch->pillHidden());
    EXPECT_EQ(r.presence->show(waiting(QStringLiteral("s2"))), NoticeQueue::ShowResult::skip());
    EXPECT_EQ(r.logs.last(), QStringLiteral("notice waiting pindle dropped: the screens are asleep"));
    saver.signal(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {false},
                 QStringLiteral("/org/freedesktop/ScreenSaver"));
    ASSERT_TRUE(waitFor([&] { return !r.presence->screensAsleep(); }));
    EXPECT_EQ(r.presence->show(waiting(QStringLiteral("s3"))).kind, NoticeQueue::ShowResult::Kind::shown);
}

TEST(PresenceBus, AFinishedSessionGetsACardNamingWhatChanged) {
    struct Case {
        QStringList edited;
        QString sub;
    };
    for (const Case& k : {Case{{}, QStringLiteral("Finished")},
                          Case{{QStringLiteral("/w/a.cpp")}, QStringLiteral("Changed \u2066\u202Da.cpp\u202C\u2069")},
                          Case{{QStringLiteral("/w/a.cpp"), QStringLiteral("/w/b.h")}, QStringLiteral("Changed 2 files")}}) {
        SCOPED_TRACE(k.sub.toStdString());
        Rig r(false);
        LiveSession s;
        s.id = QStringLiteral("s1");
        for (const QString& file : k.edited) {
            LiveTailItem item;
            item.kind = LiveTailItem::Kind::tool;
            item.name = QStringLiteral("Edit");
            item.text = file;
            s.tail << item;
        }
        r.presence->observe({s});
        Notice n;
        n.kind = Notice::Kind::finished;
        n.id = QStringLiteral("s1");
        n.title = QStringLiteral("pindle");
        n.sub = QStringLiteral("Finished");
        EXPECT_EQ(r.presence->show(n), NoticeQueue::ShowResult::shown(7000));
        ASSERT_TRUE(r.notch->asking());
        EXPECT_EQ(r.notch->asking()->sub, k.sub);
        EXPECT_EQ(r.notch->asking()->id, QStringLiteral("done:s1"));
        EXPECT_EQ(r.notch->asking()->no, QStringLiteral("See what changed"));
    }
    // A session no longer listed gets an ordinary peek.
    Rig r(false);
    Notice n;
    n.kind = Notice::Kind::finished;
    n.id = QStringLiteral("gone");
    n.title = QStringLiteral("pindle");
    EXPECT_EQ(r.presence->show(n).kind, NoticeQueue::ShowResult::Kind::shown);
    EXPECT_FALSE(r.notch->asking());
    EXPECT_EQ(r.notch->peekingId(), QStringLiteral("gone"));
}

// In the professional look the done card leads with the agent's shipped brand mark, as the
// app hands it in; the mascot look's card has none.
TEST(PresenceBus, TheDoneCardLeadsWithTheAgentsMarkInTheProfessionalLook) {
    for (const MascotMode look : {MascotMode::professional, MascotMode::vetra}) {
        SCOPED_TRACE(rawValue(look).toStdString());
        ThemeController::shared().chooseMascot(look);
        Rig r(false, &PlainPet::cardLead);
        LiveSession s;
        s.id = QStringLiteral("s1");
        s.agent = AgentKind::gemini;
        r.presence->observe({s});
        Notice n;
        n.kind = Notice::Kind::finished;
        n.id = QStringLiteral("s1");
        n.title = QStringLiteral("pindle");
        ASSERT_EQ(r.presence->show(n), NoticeQueue::ShowResult::shown(7000));
        ASSERT_TRUE(r.notch->asking());
        const std::shared_ptr<const QImage> lead = r.notch->asking()->image;
        if (look == MascotMode::professional) {
            ASSERT_TRUE(lead);
            EXPECT_EQ(lead->size(), QSize(72, 72));
            int drawn = 0;
            for (int y = 0; y < lead->height(); ++y)
                for (int x = 0; x < lead->width(); ++x) drawn += qAlpha(lead->pixel(x, y)) > 0;
            EXPECT_GT(drawn, 100) << "the mark is drawn, not an empty square";
        } else {
            EXPECT_FALSE(lead);
        }
    }
    ThemeController::shared().chooseMascot(MascotMode::vetra);
}

TEST(PresenceBus, AWaitingNoticeTheApprovalCardSpeaksForIsDropped) {
    Rig r(false);
    EXPECT_EQ(r.presence->show(waiting(QStringLiteral("s1"))).kind, NoticeQueue::ShowResult::Kind::shown);
    PresenceController::Deps d;
    d.notch = r.notch.get();
    d.covers = [](const QString& s) { return s == QStringLiteral("covered"); };
    d.setTimer = [](double, std::function<void()>) {};
    PresenceController covered(std::move(d));
    EXPECT_EQ(covered.show(waiting(QStringLiteral("covered"))), NoticeQueue::ShowResult::skip());
}

TEST(PresenceBus, NoticesOfASessionHiddenFromTheNotchAreDroppedUnlessTheyAsk) {
    Rig r(false);
    QStringList logs;
    PresenceController::Deps d;
    d.notch = r.notch.get();
    d.quiets = [](const Notice& n) { return NotchHides{{QStringLiteral("hidden")}}.quiets(n); };
    d.log = [&logs](const QString& line) { logs << line; };
    d.setTimer = [](double, std::function<void()>) {};
    PresenceController presence(std::move(d));
    Notice reply = waiting(QStringLiteral("hidden"));
    reply.waitingFor = WaitReason::reply;
    EXPECT_EQ(presence.show(reply), NoticeQueue::ShowResult::skip());
    EXPECT_EQ(logs.last(), QStringLiteral("notice waiting pindle dropped: hidden from the pill"));
    Notice approval = waiting(QStringLiteral("hidden"));
    approval.waitingFor = WaitReason::approval;
    EXPECT_EQ(presence.show(approval).kind, NoticeQueue::ShowResult::Kind::shown);
}

#include "PresenceControllerTest.moc"
