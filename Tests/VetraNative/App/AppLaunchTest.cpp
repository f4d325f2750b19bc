#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Sync/DataFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Starts the real app with a private data folder and reads its log until `line` shows.
struct RunningApp {
    vetra::test::TempDir home;
    QProcess process;
    QByteArray log;

    explicit RunningApp(const QMap<QString, QString>& extra) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("VETRA_DATA_DIR"), home.file(QStringLiteral("vetra")));
        env.insert(QStringLiteral("VETRA_VAULT"), QStringLiteral("memory"));
        env.insert(QStringLiteral("VETRA_LOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        // An approvals socket of the app's own: the program's one may be held by an app an
        // earlier case started in this process, which would answer this app as a running Pindle.
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), home.file(QStringLiteral("run/approve.sock")));
        env.remove(QStringLiteral("DISPLAY"));
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProgram(vetra::test::builtProgram("VETRA_NATIVE_BIN"));
    }

    QString runtimeDir() {
        const QString dir = home.file(QStringLiteral("run"));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }

    void stop() {
        ::kill(process.processId(), SIGTERM);
        process.waitForFinished(10000);
        log += process.readAllStandardError();
    }

    bool waitForLine(const QByteArray& line) {
        QElapsedTimer t;
        t.start();
        while (!log.contains(line) && t.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            log += process.readAllStandardError();
        }
        log += process.readAllStandardError();
        return log.contains(line);
    }
};

} // namespace

TEST(AppLaunch, HeadlessStartsLogsAndStopsCleanlyOnSigterm) {
    RunningApp app({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")}});
    ASSERT_FALSE(app.process.program().isEmpty()) << "VETRA_NATIVE_BIN is not set";
    const QString socket = app.home.file(QStringLiteral("approve.sock"));
    auto env = app.process.processEnvironment();
    env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), socket);
    app.process.setProcessEnvironment(env);
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched headless\n")) << app.log.constData();
    EXPECT_TRUE(app.log.contains("[vetra] store migrations: ")) << app.log.constData();
    // The approval service listens before the launched line, on a socket only we can use.
    struct stat st = {};
    ASSERT_EQ(::lstat(socket.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);

    ::kill(app.process.processId(), SIGTERM);
    ASSERT_TRUE(app.process.waitForFinished(10000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
    const QByteArray store = app.home.read(QStringLiteral("vetra/vetra-store.json"));
    EXPECT_TRUE(store.contains("\"storeVersion\" : 3")) << store.constData();
}

// GIO's first work happens on one thread before any worker starts, so no settings backend or
// desktop name can make the start hang where GLib sets itself up (with the keyfile backend on
// GNOME, about one start in five hung there before). Each case starts once, the keyfile one on
// GNOME eight times; scripts/start-matrix.sh starts every case twenty times.
TEST(AppLaunch, EverySettingsBackendAndDesktopReachesThePill) {
    int hung = 0;
    for (const char* backend : {"dconf", "keyfile", "memory"})
        for (const char* desktop : {"GNOME", "KDE", "XFCE", ""}) {
            const int starts = QByteArray(backend) == "keyfile" && QByteArray(desktop) == "GNOME" ? 8 : 1;
            for (int i = 0; i < starts; ++i) {
                RunningApp app({{QStringLiteral("VETRA_OFFSCREEN"), QStringLiteral("1")},
                                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
                                {QStringLiteral("GSETTINGS_BACKEND"), QString::fromLatin1(backend)},
                                {QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(desktop)}});
                auto env = app.process.processEnvironment();
                env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), app.home.file(QStringLiteral("approve.sock")));
                env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
                app.process.setProcessEnvironment(env);
                app.process.start();
                ASSERT_TRUE(app.process.waitForStarted());
                const bool reached = app.waitForLine("[vetra] launched offscreen\n");
                EXPECT_TRUE(reached) << backend << " " << desktop << "\n" << app.log.constData();
                if (!reached) {
                    ++hung;
                    app.process.kill();
                    app.process.waitForFinished(5000);
                    continue;
                }
                app.stop();
                EXPECT_EQ(app.process.exitCode(), 0) << backend << " " << desktop;
            }
        }
    EXPECT_EQ(hung, 0);
}

TEST(AppLaunch, OffscreenNamesItselfAndQuitsOnSigint) {
    RunningApp app({{QStringLiteral("VETRA_OFFSCREEN"), QStringLiteral("1")},
                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched offscreen\n")) << app.log.constData();
    ::kill(app.process.processId(), SIGINT);
    ASSERT_TRUE(app.process.waitForFinished(10000));
    EXPECT_EQ(app.process.exitCode(), 0);
}

// The libraries of the services a start does not use are not in the process once it is up:
// the keyring (the memory vault here), SQLite (no OpenCode database), the recogniser (no hold
// of the talk key), the web client (no request), the mail index.
TEST(AppLaunch, TheStartLoadsNoLibraryOfAServiceNotYetUsed) {
    RunningApp app({{QStringLiteral("VETRA_OFFSCREEN"), QStringLiteral("1")},
                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched offscreen\n")) << app.log.constData();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("/libQt6Core.so")) << "the map reads as the process's";
    for (const char* library : {"/libsecret-1.so", "/libsqlite3.so", "/libpocketsphinx.so", "/libcurl", "/libnotmuch.so"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is loaded before its first use";
    app.stop();
}

// The mascot's sheets are read with the decoder of their own format: a start, which reads the
// pill's sheet, opens none of the image plug-ins installed, which a reader left to guess asks
// one by one.
TEST(AppLaunch, TheStartOpensNoImagePlugin) {
    RunningApp app({{QStringLiteral("VETRA_OFFSCREEN"), QStringLiteral("1")},
                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    ASSERT_TRUE(app.waitForLine("[vetra] launched offscreen\n")) << app.log.constData();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("/libQt6Gui.so")) << "the map reads as the process's";
    EXPECT_FALSE(mapped.contains("/imageformats/")) << "an image plug-in was opened";
    app.stop();
}

TEST(AppLaunch, WithoutTheLogSwitchNothingIsWritten) {
    RunningApp app({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")}, {QStringLiteral("VETRA_LOG"), QString()}});
    app.process.start();
    ASSERT_TRUE(app.process.waitForStarted());
    // Wait until the store shows the start-up has run, then stop it.
    QElapsedTimer t;
    t.start();
    while (!app.home.exists(QStringLiteral("vetra/vetra-store.json")) && t.elapsed() < 20000)
        app.process.waitForFinished(100);
    ::kill(app.process.processId(), SIGTERM);
    ASSERT_TRUE(app.process.waitForFinished(10000));
    EXPECT_FALSE(app.process.readAllStandardError().contains("[vetra]"));
}

TEST(AppLaunch, MigratesTheStoreOnceAndLogsTheAppliedNames) {
    RunningApp first({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")}});
    first.home.write(QStringLiteral("vetra/vetra-store.json"), R"({"theme":"Dark","skin":"og"})");
    first.process.start();
    ASSERT_TRUE(first.waitForLine("[vetra] launched headless\n")) << first.log.constData();
    first.stop();
    EXPECT_EQ(first.process.exitCode(), 0);
    EXPECT_TRUE(first.log.contains(
        "[vetra] store migrations: theme and loginItem hold only what their readers accept; "
        "a half-done welcome step is a string of at most 32; "
        "shortcuts still on an earlier default take today's; chosen ones stay\n"))
        << first.log.constData();
    // Migrated, and beside it only the Notes tile's welcome draft and the scheduler's first
    // check-in time, each written on first use.
    QJsonObject stored = QJsonDocument::fromJson(first.home.read(QStringLiteral("vetra/vetra-store.json"))).object();
    const QJsonArray notes = stored.take(QStringLiteral("notes")).toArray();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("welcome-1"));
    const QJsonObject checkIn = stored.take(QStringLiteral("schedulerCheckInState")).toObject();
    EXPECT_TRUE(checkIn.value(QStringLiteral("nextAt")).isString());
    EXPECT_EQ(QJsonDocument(stored).toJson(QJsonDocument::Compact),
              QByteArray(R"({"skin":"og","storeVersion":3,"theme":"light"})"));

    // A second start over the same folder has nothing left to migrate.
    RunningApp second({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")},
                       {QStringLiteral("VETRA_DATA_DIR"), first.home.file(QStringLiteral("vetra"))}});
    second.process.start();
    ASSERT_TRUE(second.waitForLine("[vetra] launched headless\n")) << second.log.constData();
    second.stop();
    EXPECT_FALSE(second.log.contains("store migrations"));
}

TEST(AppLaunch, StartsTheSessionStoreWithItsDemoSessions) {
    RunningApp app({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")},
                    {QStringLiteral("VETRA_FAKE_SESSIONS"), QStringLiteral("2")}});
    const QString snapshot = app.home.file(QStringLiteral("snapshot.json"));
    auto env = app.process.processEnvironment();
    env.insert(QStringLiteral("VETRA_SNAPSHOT"), snapshot);
    app.process.setProcessEnvironment(env);
    app.process.start();
    ASSERT_TRUE(app.waitForLine("[vetra] launched headless\n")) << app.log.constData();
    app.stop();
    EXPECT_EQ(app.process.exitCode(), 0);
    QFile file(snapshot);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto list = QJsonDocument::fromJson(file.readAll()).array();
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(AppLaunch, ASecondStartAsksTheFirstForItsPanelAndEnds) {
    RunningApp first({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")}});
    first.process.start();
    ASSERT_TRUE(first.waitForLine("[vetra] launched headless\n")) << first.log.constData();

    // Same user, display and runtime folder; its own data folder, so nothing but the lock
    // can stop it.
    RunningApp second({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")},
                       {QStringLiteral("XDG_RUNTIME_DIR"), first.runtimeDir()}});
    second.process.start();
    ASSERT_TRUE(second.process.waitForFinished(15000)) << "the second copy kept running";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(second.process.readAllStandardError(),
              QByteArray("[vetra] app: already running on this display, asked it to open its panel\n"));
    EXPECT_FALSE(second.home.exists(QStringLiteral("vetra/vetra-store.json")));
    EXPECT_TRUE(first.waitForLine("[vetra] app: another start asked for the panel\n")) << first.log.constData();
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // A copy that dies without cleaning up leaves its socket; the next start still runs.
    ::kill(first.process.processId(), SIGKILL);
    first.process.waitForFinished(10000);
    RunningApp third({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")},
                      {QStringLiteral("XDG_RUNTIME_DIR"), first.runtimeDir()}});
    third.process.start();
    ASSERT_TRUE(third.waitForLine("[vetra] launched headless\n")) << third.log.constData();
    third.stop();
    EXPECT_EQ(third.process.exitCode(), 0);
}

TEST(AppLaunch, BuildsTheVaultThroughTheConnectionsHub) {
    struct Case {
        QMap<QString, QString> env;
        QByteArray line;
    };
    const Case cases[] = {
        {{{"VETRA_HEADLESS", "1"}}, "[vetra] connections: vault ready, secrets kept in memory (VETRA_VAULT=memory)\n"},
        // Without a Secret Service nothing is written that would be lost at exit.
        {{{"VETRA_HEADLESS", "1"}, {"VETRA_VAULT", "keyring"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
         "[vetra] connections: vault ready, secrets kept in memory only, no Secret Service\n"},
    };
    for (const Case& c : cases) {
        RunningApp app(c.env);
        app.process.start();
        ASSERT_TRUE(app.waitForLine("[vetra] launched headless\n")) << app.log.constData();
        app.stop();
        EXPECT_TRUE(app.log.contains(c.line)) << app.log.constData();
        // The hub comes up before the store is migrated, as the first step that needs it.
        EXPECT_LT(app.log.indexOf("connections: vault ready"), app.log.indexOf("launched headless"));
    }
}

// A move of the data folder asked for on the data page happens at the next start, before the
// store opens: the app then reads and writes the chosen folder, and the old one holds no store.
TEST(AppLaunch, AMoveOfTheDataFolderAskedForHappensAtStart) {
    RunningApp app({{QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1")}});
    auto env = app.process.processEnvironment();
    env.remove(QStringLiteral("VETRA_DATA_DIR"));
    app.process.setProcessEnvironment(env);
    app.home.write(QStringLiteral("data/Vetra Native/vetra-store.json"), R"({"storeVersion":3,"theme":"dark"})");
    const QString chosen = app.home.file(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    ASSERT_TRUE(vetra::DataFolder::write(app.home.file(QStringLiteral("config/Vetra Native/data-folder.json")),
                                         vetra::DataFolder::Pointer{chosen, QString(), std::nullopt}));
    app.process.start();
    ASSERT_TRUE(app.waitForLine("[vetra] launched headless\n")) << app.log.constData();
    app.stop();
    EXPECT_TRUE(app.log.contains(QByteArray("[vetra] data: moving to ") + chosen.toUtf8() + ": Moved.\n"))
        << app.log.constData();
    EXPECT_FALSE(QFileInfo::exists(app.home.file(QStringLiteral("data/Vetra Native/vetra-store.json"))));
    const QJsonObject stored = QJsonDocument::fromJson(app.home.read(QStringLiteral("chosen/vetra-store.json"))).object();
    EXPECT_EQ(stored.value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    // What the app wrote while it ran went to the chosen folder too.
    EXPECT_TRUE(stored.contains(QStringLiteral("schedulerCheckInState")));
    EXPECT_EQ(vetra::DataFolder::read(app.home.file(QStringLiteral("config/Vetra Native/data-folder.json"))),
              (vetra::DataFolder::Pointer{chosen, std::nullopt, std::nullopt}));
}
