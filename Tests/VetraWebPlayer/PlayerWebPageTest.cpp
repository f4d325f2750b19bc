#include "VetraWebPlayer/PlayerWebPage.h"

#include "Support/EventLoop.h"
#include "Support/FakeVideoSite.h"

#include <QPointer>
#include <QSet>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <csignal>
#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::FakeVideoSite;
using vetra::test::waitFor;

namespace {

// One player page over the fake site, with every event it gives.
struct PageRig {
    FakeVideoSite site;
    QWebEngineProfile* profile = makePlayerProfile(nullptr);
    std::unique_ptr<PlayerWebPage> page;
    QList<PlayerEvent> events;

    PageRig() = default;
    ~PageRig() {
        page.reset();
        delete profile;
    }
    void start() {
        page = std::make_unique<PlayerWebPage>(profile, YouTubeHosts::fromSetting(site.origin()));
        page->onEvent = [this](const PlayerEvent& e) { events.append(e); };
        page->start();
    }
    bool heard(PlayerEvent::Kind kind) {
        return waitFor([&] {
            return std::any_of(events.begin(), events.end(), [kind](const PlayerEvent& e) { return e.kind == kind; });
        });
    }
    std::optional<PlayerReport> lastState() const {
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            if (events[i].kind == PlayerEvent::Kind::state) return events[i].report;
        return std::nullopt;
    }
    bool saw(const QByteArray& path) {
        return waitFor([&] { return site.seen(path).size() > 0; });
    }
    void run(PlayerCommand::Kind kind, const QString& id = {}, double n = 0) { page->run(PlayerCommand{kind, id, n}); }
    void mainWorld(const QString& js) { page->runJavaScript(js, QWebEngineScript::MainWorld); }
};

bool hasError(const QList<PlayerEvent>& events, int code) {
    return std::any_of(events.begin(), events.end(),
                       [code](const PlayerEvent& e) { return e.kind == PlayerEvent::Kind::error && e.code == code; });
}

} // namespace

TEST(PlayerWebPage, MakesThePlayerAndCarriesCommandsAndReports) {
    PageRig rig;
    rig.start();
    ASSERT_TRUE(rig.heard(PlayerEvent::Kind::ready));
    // The player is made for our page's origin, with the app's own transport only.
    ASSERT_TRUE(rig.saw("/did/made"));
    EXPECT_EQ(rig.site.seen("/did/made").value(0), "/did/made?origin=https%3A%2F%2Fpindle.app&controls=0");

    rig.run(PlayerCommand::Kind::load, QStringLiteral("dQw4w9WgXcQ"), 0);
    ASSERT_TRUE(rig.saw("/did/load"));
    EXPECT_EQ(rig.site.seen("/did/load").value(0), "/did/load?id=dQw4w9WgXcQ&start=none");
    ASSERT_TRUE(waitFor([&] { return rig.lastState() && rig.lastState()->state == 1; }));
    EXPECT_EQ(*rig.lastState(), (PlayerReport{1, 0, 215, QStringLiteral("Fake dQw4w9WgXcQ"), QStringLiteral("Fake Channel")}));
    // The length also comes by itself once the player knows it.
    ASSERT_TRUE(rig.heard(PlayerEvent::Kind::duration));

    rig.run(PlayerCommand::Kind::load, QStringLiteral("aaaaaaaaaaa"), 12.5);
    rig.run(PlayerCommand::Kind::seek, {}, 30);
    rig.run(PlayerCommand::Kind::volume, {}, 0);
    rig.run(PlayerCommand::Kind::volume, {}, 40);
    rig.run(PlayerCommand::Kind::pause);
    ASSERT_TRUE(waitFor([&] { return rig.lastState() && rig.lastState()->state == 2; }));
    // Each call is told in a request of its own; they may arrive in any order.
    ASSERT_TRUE(waitFor([&] { return rig.site.seen("/did/load").size() == 2; }));
    EXPECT_EQ(rig.site.seen("/did/load").value(1), "/did/load?id=aaaaaaaaaaa&start=12.5");
    ASSERT_TRUE(rig.saw("/did/unmute"));
    ASSERT_TRUE(rig.saw("/did/seek"));
    ASSERT_TRUE(rig.saw("/did/pause"));
    ASSERT_TRUE(waitFor([&] { return rig.site.seen("/did/volume").size() == 2; }));
    EXPECT_EQ(rig.site.seen("/did/seek"), QList<QByteArray>{"/did/seek?s=30&ahead=true"});
    const QList<QByteArray> volumes = rig.site.seen("/did/volume");
    EXPECT_EQ(QSet<QByteArray>(volumes.begin(), volumes.end()), (QSet<QByteArray>{"/did/volume?v=0", "/did/volume?v=40"}));
    EXPECT_EQ(rig.site.seen("/did/mute").size(), 1);
    EXPECT_EQ(rig.lastState()->pos, 30);
}

TEST(PlayerWebPage, ARefusedVideoIsAnErrorAndAMissingSiteIsOffline) {
    PageRig refusing;
    refusing.start();
    ASSERT_TRUE(refusing.heard(PlayerEvent::Kind::ready));
    refusing.run(PlayerCommand::Kind::cue, QStringLiteral("refuseMe123"));
    ASSERT_TRUE(refusing.heard(PlayerEvent::Kind::error));
    EXPECT_TRUE(hasError(refusing.events, 150));

    PageRig unreachable;
    unreachable.site.api.clear();
    unreachable.start();
    ASSERT_TRUE(unreachable.heard(PlayerEvent::Kind::offline));
    EXPECT_FALSE(std::any_of(unreachable.events.begin(), unreachable.events.end(),
                             [](const PlayerEvent& e) { return e.kind == PlayerEvent::Kind::ready; }));
}

TEST(PlayerWebPage, OnlyKnownMessagesCrossTheBridge) {
    PageRig rig;
    rig.start();
    ASSERT_TRUE(rig.heard(PlayerEvent::Kind::ready));
    const int before = rig.page->bridge().refused();
    rig.mainWorld(QStringLiteral(R"JS(
      function send(d) { document.dispatchEvent(new CustomEvent('vetra-post', {detail: d})); }
      send(JSON.stringify({type: 'eval', code: 'alert(1)'}));
      send(JSON.stringify({type: 'gone'}));
      send(JSON.stringify({type: 'frame', window: 5}));
      send('not json');
      send(JSON.stringify({type: 'ready', pad: 'x'.repeat(5000)}));
      send({type: 'error', code: 5});
      send(JSON.stringify({type: 'error', code: 7}));
    )JS"));
    ASSERT_TRUE(waitFor([&] { return hasError(rig.events, 7); }));
    EXPECT_EQ(rig.page->bridge().refused() - before, 5);
    EXPECT_FALSE(hasError(rig.events, 5)); // not a text: never sent over
    for (const PlayerEvent& e : rig.events) {
        EXPECT_NE(e.kind, PlayerEvent::Kind::gone);
        EXPECT_NE(e.kind, PlayerEvent::Kind::frame);
    }
}

TEST(PlayerWebPage, AFrameOfAnotherOriginCannotReachTheBridge) {
    PageRig rig;
    rig.start();
    ASSERT_TRUE(rig.heard(PlayerEvent::Kind::ready));
    ASSERT_TRUE(rig.saw("/tried"));
    const QByteArray met = QByteArray::fromPercentEncoding(rig.site.seen("/tried").value(0).mid(7));
    EXPECT_EQ(met, "transport:undefined,parentqt:SecurityError,parentdoc:SecurityError,topdoc:SecurityError,"
                   "ownevent:sent,postmessage:sent,parentvetra:SecurityError");
    // The page itself can (the channel works), the frame could not.
    rig.mainWorld(QStringLiteral("document.dispatchEvent(new CustomEvent('vetra-post', "
                                 "{detail: JSON.stringify({type: 'error', code: 4343})}));"));
    ASSERT_TRUE(waitFor([&] { return hasError(rig.events, 4343); }));
    EXPECT_FALSE(hasError(rig.events, 4242));
    EXPECT_TRUE(rig.site.seen("/did/play").isEmpty());
}

TEST(PlayerWebPage, StaysOnItsDocumentOpensNoWindowAndIsDeniedEveryPermission) {
    PageRig rig;
    rig.site.extra = R"JS(
      var site = document.currentScript.src.replace(/\/iframe_api$/, '');
      // Each ask, answered or not within 3 s.
      function ask(name, f) {
        return new Promise(function (resolve) {
          var timer = setTimeout(function () { resolve(name + ':none'); }, 3000);
          f(function (answer) { clearTimeout(timer); resolve(name + ':' + answer); });
        });
      }
      setTimeout(function () {
        var w = window.open(site + '/popup');
        var answers = ['open:' + (w === null ? 'null' : 'window')];
        var f = document.createElement('iframe');
        f.src = site.replace('127.0.0.1', 'localhost') + '/foreign';
        document.body.appendChild(f);
        ask('notify', function (said) { Notification.requestPermission().then(said); }).then(function (a) {
          answers.push(a);
          return ask('mic', function (said) {
            navigator.mediaDevices.getUserMedia({audio: true}).then(function () { said('granted'); },
                                                                    function (e) { said(e.name); });
          });
        }).then(function (a) {
          answers.push(a);
          (new Image()).src = site + '/answers?' + encodeURIComponent(answers.join(','));
          location.href = site + '/elsewhere';
        });
      }, 50);
    )JS";
    rig.start();
    ASSERT_TRUE(rig.saw("/answers"));
    const QByteArray answers = QByteArray::fromPercentEncoding(rig.site.seen("/answers").value(0).mid(9));
    EXPECT_EQ(answers, "open:null,notify:denied,mic:NotAllowedError");
    // The foreign frame, two asks and the way out were refused (scripts may not open
    // windows at all, so the window never got as far as being asked for).
    EXPECT_TRUE(waitFor([&] { return rig.page->blocked() == 4; })) << rig.page->blocked();
    EXPECT_TRUE(rig.site.seen("/popup").isEmpty());
    EXPECT_TRUE(rig.site.seen("/foreign").isEmpty());
    EXPECT_TRUE(rig.site.seen("/elsewhere").isEmpty());
    EXPECT_EQ(rig.page->url(), QUrl(PlayerWebPage::baseUrl));
}

TEST(PlayerWebPage, ARendererThatEndsIsReported) {
    PageRig rig;
    rig.start();
    ASSERT_TRUE(rig.heard(PlayerEvent::Kind::ready));
    const qint64 pid = rig.page->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(rig.heard(PlayerEvent::Kind::gone));
}

TEST(PlayerBridge, OutlivesAPageAskingItToGo) {
    PlayerBridge bridge;
    QPointer<PlayerBridge> alive(&bridge);
    QList<PlayerEvent> got;
    bridge.onEvent = [&got](const PlayerEvent& e) { got.append(e); };
    bridge.deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vetra::test::turnTheLoop();
    ASSERT_TRUE(alive);
    bridge.post(QStringLiteral(R"({"type":"ready"})"));
    EXPECT_EQ(got.size(), 1);
}
