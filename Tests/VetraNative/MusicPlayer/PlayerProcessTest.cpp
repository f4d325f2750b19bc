#include "VetraNative/Music/PlayerProcess.h"

#include "EngineWait.h"
#include "Support/EventLoop.h"
#include "Support/FakeVideoSite.h"
#include "Support/ProcessTree.h"

#include <gtest/gtest.h>
#include <csignal>

using namespace vetra;
using vetra::test::FakeVideoSite;
using vetra::test::kEngineMs;
using vetra::test::waitFor;

namespace {

// The player over a program, with what it says.
struct ProcessRig {
    PlayerProcess player;
    QStringList heard;
    QList<PlayerReport> states;

    explicit ProcessRig(PlayerProcess::Options options) : player(std::move(options)) {
        player.callbacks.ready = [this] { heard << QStringLiteral("ready"); };
        player.callbacks.state = [this](const PlayerReport& r) { states << r, heard << QStringLiteral("state"); };
        player.callbacks.error = [this](int code) { heard << QStringLiteral("error %1").arg(code); };
        player.callbacks.duration = [this](double d) { heard << QStringLiteral("dur %1").arg(d); };
        player.callbacks.offline = [this] { heard << QStringLiteral("offline"); };
        player.callbacks.gone = [this] { heard << QStringLiteral("gone"); };
    }
    // A player a case leaves running is let go, and the case ends only once its whole tree is
    // gone: the web engine's helpers outlive a killed program for a while, and the next case's
    // player waits behind them.
    ~ProcessRig() {
        unmount();
        waitFor([&] { return vetra::test::allGone(left); }, kEngineMs);
        // A web engine stuck in its start (a sanitized one on a busy machine) can keep a
        // forked helper that no signal of its parent reaches: it ends here, with its case.
        for (const qint32 pid : std::as_const(left))
            if (!vetra::test::allGone({pid})) ::kill(pid_t(pid), SIGKILL);
    }
    // Lets the player go as the case's own unmount does, and keeps the program's tree for the
    // end of the case to wait on: a tree let go in the middle of a case outlives it otherwise.
    void unmount() {
        if (player.mounted() && player.pid() > 0) left += vetra::test::processTree(player.pid());
        player.unmount();
    }
    QSet<qint32> left;
    bool heardSay(const QString& what) { return waitFor([&] { return heard.contains(what); }, kEngineMs); }
};

PlayerProcess::Options realPlayer(const FakeVideoSite& site) {
    return {QStringLiteral(VETRA_BUILT_PINDLE_PLAYER), {QStringLiteral("--origin"), site.origin()}};
}

PlayerProcess::Options script(const char* sh) {
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(sh)}};
}


} // namespace

TEST(PlayerProcess, PlaysInTheProgramAndLeavesNoProcessBehind) {
    FakeVideoSite site;
    ProcessRig rig(realPlayer(site));
    rig.player.mount();
    rig.player.mount(); // a second mount changes nothing
    ASSERT_TRUE(rig.player.mounted());
    ASSERT_TRUE(rig.heardSay(QStringLiteral("ready")));
    rig.player.setVolume(55);
    rig.player.load(QStringLiteral("dQw4w9WgXcQ"), 12.5);
    ASSERT_TRUE(waitFor([&] { return !rig.states.isEmpty() && rig.states.last().state == 1; }, kEngineMs));
    EXPECT_EQ(rig.states.last(), (PlayerReport{1, 12.5, 215, QStringLiteral("Fake dQw4w9WgXcQ"), QStringLiteral("Fake Channel")}));
    EXPECT_TRUE(rig.heardSay(QStringLiteral("dur 215")));
    EXPECT_EQ(site.seen("/did/volume"), QList<QByteArray>{"/did/volume?v=55"});

    // The web engine runs in processes under the program; all of them go with it.
    const QSet<qint32> tree = vetra::test::processTree(rig.player.pid());
    EXPECT_GT(tree.size(), 1);
    rig.player.unmount();
    EXPECT_FALSE(rig.player.mounted());
    EXPECT_TRUE(waitFor([&] { return vetra::test::allGone(tree); }, kEngineMs));
    EXPECT_FALSE(rig.heard.contains(QStringLiteral("gone")));
    EXPECT_FALSE(rig.heard.contains(QStringLiteral("offline")));
}

TEST(PlayerProcess, AnEndedRendererIsGoneAndTheNextMountIsAFreshProgram) {
    FakeVideoSite site;
    ProcessRig rig(realPlayer(site));
    rig.player.mount();
    ASSERT_TRUE(rig.heardSay(QStringLiteral("ready")));
    const qint64 first = rig.player.pid();
    // The page's renderer is forked by the engine's zygote, itself a child of the program.
    qint32 renderer = 0;
    ASSERT_TRUE(waitFor([&] {
        for (qint32 pid : vetra::test::processTree(first))
            if (const auto s = ProcFS::stat(pid); s && s->ppid != first && pid != first) renderer = pid;
        return renderer > 0;
    }, kEngineMs));
    ::kill(renderer, SIGKILL);
    ASSERT_TRUE(rig.heardSay(QStringLiteral("gone")));
    rig.unmount();
    rig.heard.clear();
    rig.player.mount();
    ASSERT_TRUE(rig.heardSay(QStringLiteral("ready")));
    EXPECT_NE(rig.player.pid(), first);
    rig.unmount();
}

TEST(PlayerProcess, AProgramThatCannotPlayIsOfflineOnce) {
    for (const PlayerProcess::Options& options :
         {PlayerProcess::Options{}, PlayerProcess::Options{QStringLiteral("/nonexistent/pindle-player")}, script("exit 3")}) {
        ProcessRig rig(options);
        rig.player.mount();
        ASSERT_TRUE(rig.heardSay(QStringLiteral("offline"))) << options.program.toStdString();
        vetra::test::turnTheLoop();
        EXPECT_EQ(rig.heard, QStringList{QStringLiteral("offline")});
        EXPECT_FALSE(rig.player.mounted());
        rig.player.unmount();
    }
}

TEST(PlayerProcess, APlayerThatEndsAfterItWasReadyIsGone) {
    ProcessRig rig(script(R"(echo '{"type":"ready"}'; read line; exit 0)"));
    rig.player.mount();
    ASSERT_TRUE(rig.heardSay(QStringLiteral("ready")));
    rig.player.play(); // the script ends once it reads a line
    ASSERT_TRUE(rig.heardSay(QStringLiteral("gone")));
    EXPECT_FALSE(rig.player.mounted());
}

TEST(PlayerProcess, LinesThatAreNoEventsAreDropped) {
    ProcessRig rig(script(R"(echo '{"type":"ready"}'; echo garbage; echo '{"type":"eval"}';
                           head -c 6000 /dev/zero | tr '\0' x; echo '{"type":"error","code":9}';
                           echo '{"type":"error","code":3}'; exec sleep 60)"));
    rig.player.mount();
    ASSERT_TRUE(rig.heardSay(QStringLiteral("error 3")));
    // The over-long line ran into the code 9 line, which goes with it.
    EXPECT_EQ(rig.heard, (QStringList{QStringLiteral("ready"), QStringLiteral("error 3")}));
    rig.player.unmount();
}

TEST(PlayerProcess, AProgramThatWillNotQuitIsKilled) {
    // It reads the quit and stays, and it shrugs off the terminate signal.
    ProcessRig rig(script(R"(trap '' TERM; echo '{"type":"ready"}'; while read line; do :; done; while :; do sleep 1; done)"));
    rig.player.mount();
    ASSERT_TRUE(rig.heardSay(QStringLiteral("ready")));
    const QSet<qint32> tree = vetra::test::processTree(rig.player.pid());
    rig.player.unmount();
    EXPECT_TRUE(waitFor([&] { return vetra::test::allGone(tree); }, kEngineMs));
}
