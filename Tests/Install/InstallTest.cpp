// The installed app as a user gets it: `cmake --install` under a prefix and the Debian
// package hold the same files, the desktop entry and the AppStream metadata pass their
// validators, and the installed copy starts, finds its resources and points the login item
// and the agents' hook at itself.
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

using namespace vetra;

namespace {

struct Ran {
    int code = -1;
    QByteArray output; // stdout and stderr together
};

Ran runTool(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    auto e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(240000)) return {-1, "did not run: " + program.toUtf8()};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// `cmake --install` of the build into `prefix`, under `destdir` when given.
Ran install(const QString& prefix, const QString& destdir = {}) {
    QMap<QString, QString> env;
    if (!destdir.isEmpty()) env.insert(QStringLiteral("DESTDIR"), destdir);
    return runTool(QStringLiteral(VETRA_CMAKE_COMMAND),
                   {QStringLiteral("--install"), QStringLiteral(VETRA_BINARY_DIR), QStringLiteral("--prefix"), prefix},
                   env);
}

// Every file under `root`, relative to it, sorted.
QStringList filesUnder(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList expectedFiles() {
    QStringList out = {
        QStringLiteral("bin/pindle"),
        QStringLiteral("bin/pindle-approve"),
        QStringLiteral("bin/pindle-player"),
        QStringLiteral("share/applications/app.pindle.Pindle.desktop"),
        QStringLiteral("share/doc/pindle/brand/LICENSE-simple-icons.md"),
        QStringLiteral("share/doc/pindle/brand/SOURCES.txt"),
        QStringLiteral("share/doc/pindle/fonts/Geist-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/IBMPlexMono-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/Literata-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/SOURCES.txt"),
        QStringLiteral("share/doc/pindle/icons/LICENSE"),
        QStringLiteral("share/metainfo/app.pindle.Pindle.metainfo.xml"),
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        out << QStringLiteral("share/icons/hicolor/%1x%1/apps/app.pindle.Pindle.png").arg(size);
    out.sort();
    return out;
}

QString execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return {};
}

// Checks the files of one installed tree (`root` is what the prefix became on disk).
void expectAnInstalledTree(const QString& root, const QString& prefix) {
    ASSERT_EQ(filesUnder(root), expectedFiles());
    for (const char* program : {"bin/pindle", "bin/pindle-approve", "bin/pindle-player"})
        EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + QLatin1String(program)).isExecutable()) << program;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(root + QStringLiteral("/share/icons/hicolor/%1x%1/apps/app.pindle.Pindle.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    const QString entry = root + QStringLiteral("/share/applications/app.pindle.Pindle.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QString program = prefix + QStringLiteral("/bin/pindle");
    const QString exec = execLine(text);
    EXPECT_TRUE(exec == program || exec == QLatin1Char('"') + program + QLatin1Char('"')) << qPrintable(exec);
    EXPECT_TRUE(text.contains("\nIcon=app.pindle.Pindle\n"));
    EXPECT_TRUE(text.contains("\nStartupWMClass=Pindle\n"));
    EXPECT_TRUE(text.contains("\nCategories=Utility;Development;\n"));

    const Ran desktop = runTool(QStringLiteral(VETRA_DESKTOP_FILE_VALIDATE), {entry});
    EXPECT_EQ(desktop.code, 0) << desktop.output.constData();
    // Hints are allowed: two main categories are what the app asks for.
    EXPECT_FALSE(desktop.output.contains("error:")) << desktop.output.constData();
    EXPECT_FALSE(desktop.output.contains("warning:")) << desktop.output.constData();
    const Ran appstream = runTool(QStringLiteral(VETRA_APPSTREAMCLI),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--explain"),
                                   root + QStringLiteral("/share/metainfo/app.pindle.Pindle.metainfo.xml")});
    EXPECT_EQ(appstream.code, 0) << appstream.output.constData();
    EXPECT_FALSE(appstream.output.contains("W: ")) << appstream.output.constData();
}

// The app, started with a private home, read until `line` shows in its log.
struct InstalledRun {
    test::TempDir& home;
    QProcess process;
    QByteArray log;

    InstalledRun(test::TempDir& h, const QString& program) : home(h) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("VETRA_DATA_DIR"), home.file(QStringLiteral("vetra")));
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), home.file(QStringLiteral("approve.sock")));
        env.insert(QStringLiteral("VETRA_VAULT"), QStringLiteral("memory"));
        env.insert(QStringLiteral("VETRA_LOG"), QStringLiteral("1"));
        env.insert(QStringLiteral("VETRA_HEADLESS"), QStringLiteral("1"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.remove(QStringLiteral("DISPLAY"));
        const QString runtime = home.file(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(env);
        process.setProgram(program);
    }

    bool startAndWaitFor(const QByteArray& line) {
        process.start();
        if (!process.waitForStarted()) return false;
        QElapsedTimer t;
        t.start();
        while (!log.contains(line) && t.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            log += process.readAllStandardError();
        }
        return log.contains(line);
    }

    int stop() {
        ::kill(process.processId(), SIGTERM);
        process.waitForFinished(10000);
        log += process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// A home whose login item and Claude Code hook were set up by a copy in a build folder that
// has since been removed.
void seedAnEarlierCopy(test::TempDir& home) {
    home.write(QStringLiteral("vetra/vetra-store.json"), R"({"loginItem":true,"storeVersion":2})");
    home.write(QStringLiteral("config/autostart/pindle.desktop"),
               "[Desktop Entry]\nType=Application\nName=Pindle\nExec=\"/gone/build/Sources/VetraNative/VetraNative\"\n"
               "X-GNOME-Autostart-enabled=true\n");
    home.write(QStringLiteral(".claude/settings.json"),
               R"({"hooks":{"PermissionRequest":[{"hooks":[{"command":"'/gone/build/Sources/VetraNative/pindle-approve' claude","timeout":120,"type":"command"}]}]},"model":"opus"})");
}

QString claudeCommand(const test::TempDir& home) {
    const QByteArray text = home.read(QStringLiteral(".claude/settings.json"));
    static const QRegularExpression command(QStringLiteral("\"command\"\\s*:\\s*\"([^\"]*)\""));
    const auto m = command.match(QString::fromUtf8(text));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TEST(Install, APrefixAndADestdirHoldTheSameValidFiles) {
    test::TempDir tmp;
    const QString prefix = tmp.file(QStringLiteral("home/.local"));
    const Ran local = install(prefix);
    ASSERT_EQ(local.code, 0) << local.output.constData();
    expectAnInstalledTree(prefix, prefix);

    const QString root = tmp.file(QStringLiteral("root"));
    const Ran staged = install(QStringLiteral("/usr"), root);
    ASSERT_EQ(staged.code, 0) << staged.output.constData();
    expectAnInstalledTree(root + QStringLiteral("/usr"), QStringLiteral("/usr"));
}

TEST(Install, AnInstalledCopyStartsAndTakesOverTheLoginItemAndTheHook) {
    test::TempDir tmp;
    // A prefix with a space: the desktop entry's Exec key must quote it.
    const QString prefix = tmp.file(QStringLiteral("My Apps"));
    const Ran installed = install(prefix);
    ASSERT_EQ(installed.code, 0) << installed.output.constData();
    expectAnInstalledTree(prefix, prefix);

    test::TempDir home;
    seedAnEarlierCopy(home);
    InstalledRun app(home, prefix + QStringLiteral("/bin/pindle"));
    ASSERT_TRUE(app.startAndWaitFor("[vetra] launched headless\n")) << app.log.constData();
    EXPECT_EQ(app.stop(), 0) << app.log.constData();
    EXPECT_TRUE(app.log.contains("[vetra] install: installed in " + prefix.toUtf8() + "\n")) << app.log.constData();
    // The fonts and the mascot are inside the program: nothing is looked for beside it.
    static const QRegularExpression fonts(QStringLiteral("theme: registered (\\d+) fonts from :/Fonts"));
    const auto m = fonts.match(QString::fromUtf8(app.log));
    ASSERT_TRUE(m.hasMatch()) << app.log.constData();
    EXPECT_EQ(m.captured(1).toInt(), 13);

    // The login item now starts the installed program, under the desktop id's name.
    EXPECT_FALSE(home.exists(QStringLiteral("config/autostart/pindle.desktop")));
    const QByteArray entry = home.read(QStringLiteral("config/autostart/app.pindle.Pindle.desktop"));
    EXPECT_EQ(execLine(entry), QLatin1Char('"') + prefix + QStringLiteral("/bin/pindle\"")) << entry.constData();
    // The hook runs the installed tool; the rest of the settings is kept.
    EXPECT_EQ(claudeCommand(home), QLatin1Char('\'') + prefix + QStringLiteral("/bin/pindle-approve' claude"));
    EXPECT_TRUE(home.read(QStringLiteral(".claude/settings.json")).contains("\"model\": \"opus\""));
}

TEST(Install, TheBuildFolderCopyLeavesAnotherCopysLoginItemAndHookAlone) {
    test::TempDir home;
    seedAnEarlierCopy(home);
    const QByteArray settings = home.read(QStringLiteral(".claude/settings.json"));
    InstalledRun app(home, test::builtProgram("VETRA_NATIVE_BIN"));
    ASSERT_FALSE(app.process.program().isEmpty());
    ASSERT_TRUE(app.startAndWaitFor("[vetra] launched headless\n")) << app.log.constData();
    EXPECT_EQ(app.stop(), 0) << app.log.constData();
    EXPECT_TRUE(app.log.contains("[vetra] install: running from ")) << app.log.constData();
    EXPECT_TRUE(home.exists(QStringLiteral("config/autostart/pindle.desktop")));
    EXPECT_FALSE(home.exists(QStringLiteral("config/autostart/app.pindle.Pindle.desktop")));
    EXPECT_EQ(home.read(QStringLiteral(".claude/settings.json")), settings);
}

TEST(Install, TheDebianPackageHoldsTheSameFilesAndNamesItsDependencies) {
    test::TempDir tmp;
    const Ran packed = runTool(QStringLiteral(VETRA_CPACK_COMMAND),
                               {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                QStringLiteral(VETRA_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                                tmp.file(QStringLiteral("pkg"))});
    ASSERT_EQ(packed.code, 0) << packed.output.constData();
    const QStringList debs = QDir(tmp.file(QStringLiteral("pkg"))).entryList({QStringLiteral("pindle_*.deb")});
    ASSERT_EQ(debs.size(), 1) << packed.output.constData();
    const QString deb = tmp.file(QStringLiteral("pkg/") + debs.first());

    const QString root = tmp.file(QStringLiteral("root"));
    const Ran unpacked = runTool(QStringLiteral(VETRA_DPKG_DEB), {QStringLiteral("-x"), deb, root});
    ASSERT_EQ(unpacked.code, 0) << unpacked.output.constData();
    expectAnInstalledTree(root + QStringLiteral("/usr"), QStringLiteral("/usr"));
    EXPECT_EQ(filesUnder(root).size(), expectedFiles().size()); // nothing outside /usr

    const Ran fields = runTool(QStringLiteral(VETRA_DPKG_DEB), {QStringLiteral("-f"), deb});
    ASSERT_EQ(fields.code, 0) << fields.output.constData();
    EXPECT_TRUE(fields.output.contains("Package: pindle\n")) << fields.output.constData();
    QByteArray depends;
    for (const QByteArray& line : fields.output.split('\n'))
        if (line.startsWith("Depends: ")) depends = line;
    // The programs the app runs, from the setup script's list, and the libraries it links.
    for (const char* name : {"procps", "libqt6widgets6", "libqt6dbus6", "libsecret-1-0", "libpulse0", "libc6"})
        EXPECT_TRUE(depends.contains(name)) << name << " in " << depends.constData();
    EXPECT_FALSE(depends.contains("-dev")) << depends.constData();
}
