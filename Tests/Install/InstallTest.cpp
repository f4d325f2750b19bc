// The installed app as a user gets it: `cmake --install` under a prefix and the Debian
// package hold the same stripped programs and files, the desktop entry and the AppStream
// metadata pass their validators without a hint, the copyright file names every bundled
// work, and the installed copy starts, finds its resources and points the login item and
// the agents' hooks at itself where they ran an older or a build folder's copy.
#include "Support/ElfFixture.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Approve/HookInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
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

// The parts the app opens on first use, in the app's own library folder.
QStringList installedModules() {
    QStringList out;
    for (const char* name : {"hub", "location", "speech", "svg"})
        out << QStringLiteral(VETRA_INSTALL_LIBDIR "/pindle/pindle-%1.so").arg(QLatin1String(name));
    return out;
}

QStringList expectedFiles() {
    QStringList out = {
        QStringLiteral("bin/pindle"),
        QStringLiteral("bin/pindle-approve"),
        QStringLiteral("bin/pindle-player"),
        QStringLiteral("share/applications/app.pindle.Pindle.desktop"),
        QStringLiteral("share/doc/pindle/copyright"),
        QStringLiteral("share/doc/pindle/brand/LICENSE-simple-icons.md"),
        QStringLiteral("share/doc/pindle/brand/SOURCES.txt"),
        QStringLiteral("share/doc/pindle/fonts/Geist-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/IBMPlexMono-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/Literata-OFL.txt"),
        QStringLiteral("share/doc/pindle/fonts/SOURCES.txt"),
        QStringLiteral("share/doc/pindle/icons/LICENSE"),
        QStringLiteral("share/icons/hicolor/scalable/apps/app.pindle.Pindle.svg"),
        QStringLiteral("share/metainfo/app.pindle.Pindle.metainfo.xml"),
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        out << QStringLiteral("share/icons/hicolor/%1x%1/apps/app.pindle.Pindle.png").arg(size);
    for (const QString& module : installedModules()) out << module;
    out.sort();
    return out;
}

QString execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return {};
}

// The sections of an ELF program as readelf lists them.
QStringList sectionsOf(const QString& program) {
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty()) return {QStringLiteral("no readelf")};
    const Ran listed = runTool(readelf, {QStringLiteral("-S"), QStringLiteral("-W"), program});
    if (listed.code != 0) return {QString::fromUtf8(listed.output)};
    QStringList names;
    static const QRegularExpression row(QStringLiteral("^\\s*\\[\\s*\\d+\\]\\s+(\\S+)"));
    for (const QByteArray& line : listed.output.split('\n')) {
        const auto m = row.match(QString::fromUtf8(line));
        if (m.hasMatch()) names << m.captured(1);
    }
    return names;
}

// A copyright file in the Debian machine-readable format, as paragraphs of fields; a line
// that is neither a field, a continuation nor a paragraph break fails the test.
QList<QMap<QString, QString>> paragraphsOf(const QByteArray& text) {
    QList<QMap<QString, QString>> out;
    QMap<QString, QString> current;
    QString field;
    static const QRegularExpression start(QStringLiteral("^([A-Za-z][A-Za-z-]*): ?(.*)$"));
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            if (!current.isEmpty()) out << current;
            current.clear();
            field.clear();
        } else if (line.startsWith(QLatin1Char(' ')) && !field.isEmpty()) {
            EXPECT_FALSE(line.trimmed().isEmpty()) << "a blank continuation line in " << qPrintable(field);
            current[field] += QLatin1Char('\n') + line.mid(1);
        } else {
            const auto m = start.match(line);
            EXPECT_TRUE(m.hasMatch()) << "not a field: " << qPrintable(line);
            if (!m.hasMatch()) continue;
            field = m.captured(1);
            EXPECT_FALSE(current.contains(field)) << "twice in a paragraph: " << qPrintable(field);
            current[field] = m.captured(2);
        }
    }
    if (!current.isEmpty()) out << current;
    return out;
}

// Every bundled font, symbol and mark is named by a paragraph of its own with a licence
// whose text the file carries; the app's own files are the rest.
void expectACopyrightFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains('\t'));
    EXPECT_FALSE(text.contains('\r'));
    const auto paragraphs = paragraphsOf(text);
    ASSERT_GE(paragraphs.size(), 2);
    const auto& header = paragraphs.first();
    EXPECT_EQ(header.value(QStringLiteral("Format")),
              QStringLiteral("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    EXPECT_EQ(header.value(QStringLiteral("Upstream-Name")), QStringLiteral("Pindle"));
    EXPECT_TRUE(header.value(QStringLiteral("Upstream-Contact")).contains(QRegularExpression(QStringLiteral("<[^@>]+@[^>]+>$"))));

    QList<QPair<QRegularExpression, QString>> files; // each pattern of a Files paragraph, its licence
    QSet<QString> texts;                              // licences whose text is there
    bool everything = false;
    for (qsizetype i = 1; i < paragraphs.size(); ++i) {
        const auto& p = paragraphs[i];
        const QString licence = p.value(QStringLiteral("License"));
        EXPECT_FALSE(licence.isEmpty());
        const QString name = licence.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (licence.contains(QLatin1Char('\n'))) texts << name;
        if (!p.contains(QStringLiteral("Files"))) continue;
        EXPECT_FALSE(p.value(QStringLiteral("Copyright")).trimmed().isEmpty()) << qPrintable(p.value("Files"));
        // One holder a line, each said once: a licence file whose first line ran two records
        // together (a file name, then "Copyright" again) would show here.
        QSet<QString> holders;
        for (const QString& holder : p.value(QStringLiteral("Copyright")).split(QLatin1Char('\n'))) {
            EXPECT_FALSE(holder.contains(QRegularExpression(QStringLiteral("\\.(ttf|otf|woff2?)\\b"))))
                << qPrintable(holder);
            EXPECT_FALSE(holder.contains(QStringLiteral("Copyright"), Qt::CaseInsensitive)) << qPrintable(holder);
            EXPECT_FALSE(holders.contains(holder.trimmed())) << "twice: " << qPrintable(holder);
            holders << holder.trimmed();
        }
        for (const QString& pattern : p.value(QStringLiteral("Files")).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (pattern == QLatin1String("*")) {
                everything = true;
                continue;
            }
            // In these patterns "*" stands for any run of characters, slashes included.
            const QString regex = QRegularExpression::escape(pattern).replace(QStringLiteral("\\*"), QStringLiteral(".*"));
            files << qMakePair(QRegularExpression(QRegularExpression::anchoredPattern(regex)), name);
        }
    }
    EXPECT_TRUE(everything) << "no paragraph for the app's own files";
    for (const auto& f : files) EXPECT_TRUE(texts.contains(f.second)) << "no text of " << qPrintable(f.second);
    const auto licenceOf = [&](const QString& relative) -> QString {
        for (const auto& f : files)
            if (f.first.match(relative).hasMatch()) return f.second;
        return {};
    };
    const QDir source(QStringLiteral(VETRA_SOURCE_ROOT));
    const QStringList fonts = QDir(source.filePath(QStringLiteral("Resources/Fonts"))).entryList({QStringLiteral("*.ttf")});
    EXPECT_EQ(fonts.size(), 13);
    for (const QString& font : fonts)
        EXPECT_EQ(licenceOf(QStringLiteral("Resources/Fonts/") + font), QStringLiteral("OFL-1.1")) << qPrintable(font);
    QDirIterator symbols(source.filePath(QStringLiteral("Resources/Icons/tabler")), {QStringLiteral("*.svg")}, QDir::Files,
                         QDirIterator::Subdirectories);
    int symbolCount = 0;
    while (symbols.hasNext()) {
        const QString relative = source.relativeFilePath(symbols.next());
        EXPECT_EQ(licenceOf(relative), QStringLiteral("MIT")) << qPrintable(relative);
        ++symbolCount;
    }
    EXPECT_GT(symbolCount, 100);
    // The marks drawn for the app are its own; every other mark is Simple Icons'.
    for (const QString& mark : QDir(source.filePath(QStringLiteral("Resources/Brand"))).entryList({QStringLiteral("*.svg")})) {
        const bool drawn = mark == QLatin1String("codex.svg") || mark == QLatin1String("grok.svg") ||
                           mark == QLatin1String("aider.svg");
        EXPECT_EQ(licenceOf(QStringLiteral("Resources/Brand/") + mark), drawn ? QString() : QStringLiteral("CC0-1.0"))
            << qPrintable(mark);
    }
}

// Checks the files of one installed tree (`root` is what the prefix became on disk).
void expectAnInstalledTree(const QString& root, const QString& prefix) {
    ASSERT_EQ(filesUnder(root), expectedFiles());
    QStringList stripped = {QStringLiteral("bin/pindle"), QStringLiteral("bin/pindle-approve"),
                            QStringLiteral("bin/pindle-player")};
    stripped << installedModules();
    for (const QString& program : stripped) {
        const QString path = root + QLatin1Char('/') + program;
        // The modules are libraries, read and mapped but never run.
        if (program.startsWith(QLatin1String("bin/")))
            EXPECT_TRUE(QFileInfo(path).isExecutable()) << qPrintable(program);
        else
            EXPECT_TRUE(QFileInfo(path).isReadable()) << qPrintable(program);
        // Stripped: no symbol table and no debug information, the app's build section kept.
        const QStringList sections = sectionsOf(path);
        EXPECT_TRUE(sections.contains(QStringLiteral(".text")))
            << qPrintable(program) << ": " << qPrintable(sections.join(' '));
        EXPECT_FALSE(sections.contains(QStringLiteral(".symtab"))) << qPrintable(program);
        EXPECT_FALSE(sections.join(' ').contains(QStringLiteral(".debug_"))) << qPrintable(program);
        if (program == QLatin1String("bin/pindle")) {
            EXPECT_TRUE(sections.contains(QStringLiteral("pindle_build"))) << qPrintable(program);
        }
    }
    {
        // The program looks for its modules by a path from its own folder fixed when it was
        // built (a UTF-16 literal in the program); that path leads to the installed modules.
        const QString fromProgram = QStringLiteral("../" VETRA_INSTALL_LIBDIR "/pindle");
        QFile program(root + QStringLiteral("/bin/pindle"));
        ASSERT_TRUE(program.open(QIODevice::ReadOnly));
        // With its terminating nul, so a longer path does not match.
        const QByteArray literal(reinterpret_cast<const char*>(fromProgram.utf16()), (fromProgram.size() + 1) * 2);
        EXPECT_TRUE(program.readAll().contains(literal)) << qPrintable(fromProgram);
        for (const QString& module : installedModules()) {
            const QString name = QFileInfo(module).fileName();
            EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/") + fromProgram + QLatin1Char('/') + name).isFile())
                << qPrintable(name);
        }
    }
    expectACopyrightFile(root + QStringLiteral("/share/doc/pindle/copyright"));
    {
        const QString scalable = root + QStringLiteral("/share/icons/hicolor/scalable/apps/app.pindle.Pindle.svg");
        const QImage drawn(scalable);
        EXPECT_EQ(drawn.size(), QSize(512, 512)) << qPrintable(scalable);
    }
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
    // One main category, so menus show the app once.
    EXPECT_TRUE(text.contains("\nCategories=Utility;\n"));

    // Neither validator has anything to say: no error, warning or hint.
    const Ran desktop = runTool(QStringLiteral(VETRA_DESKTOP_FILE_VALIDATE), {entry});
    EXPECT_EQ(desktop.code, 0) << desktop.output.constData();
    EXPECT_EQ(desktop.output.trimmed(), QByteArray()) << desktop.output.constData();
    const Ran appstream = runTool(QStringLiteral(VETRA_APPSTREAMCLI),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--explain"),
                                   root + QStringLiteral("/share/metainfo/app.pindle.Pindle.metainfo.xml")});
    EXPECT_EQ(appstream.code, 0) << appstream.output.constData();
    for (const char* level : {"E: ", "W: ", "I: "})
        EXPECT_FALSE(appstream.output.contains(level)) << level << appstream.output.constData();
}

// Nothing an install leaves in the build folder but CMake's own list of what it installed.
void expectNoStagingIn(const QString& build) {
    for (const char* left : {"install-stage", "_CPack_Packages"})
        EXPECT_FALSE(QFileInfo::exists(build + QLatin1Char('/') + QLatin1String(left))) << left;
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
    expectNoStagingIn(QStringLiteral(VETRA_BINARY_DIR));
}

// Hooks set up by three other tools: this build's own build folder (the welcome ran there
// before the install), an older installed copy and another program. The installed copy
// takes the first two over, keeping the settings' backups, and leaves the third alone.
TEST(Install, AnInstalledCopyTakesOverHooksOfOlderCopiesOnly) {
    test::TempDir tmp;
    const QString prefix = tmp.file(QStringLiteral("prefix"));
    const Ran installed = install(prefix);
    ASSERT_EQ(installed.code, 0) << installed.output.constData();

    const QString built = test::builtProgram("PINDLE_APPROVE_BIN");
    ASSERT_FALSE(built.isEmpty());
    const auto toolIn = [&](const QString& folder, const QByteArray& app) {
        const QString tool = tmp.write(folder + QStringLiteral("/pindle-approve"), "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!app.isNull()) tmp.write(folder + QStringLiteral("/pindle"), app);
        return tool;
    };
    tmp.write(QStringLiteral("older/share/applications/app.pindle.Pindle.desktop"), "[Desktop Entry]\n");
    const QString older = toolIn(QStringLiteral("older/bin"), test::elfOfBuild("1"));
    const QString others = toolIn(QStringLiteral("other-app/bin"), QByteArrayLiteral("#!/bin/sh\nexec other-app\n"));

    test::TempDir home;
    using HookConfig::Target;
    home.write(QStringLiteral(".claude/settings.json"), R"({"model":"opus"})");
    HookInstaller::install(Target::claude(home.path()), built);
    HookInstaller::install(Target::gemini(home.path()), older);
    HookInstaller::install(Target::codex(home.path()), others);
    const QByteArray claudeBefore = home.read(QStringLiteral(".claude/settings.json"));
    const QByteArray codexBefore = home.read(QStringLiteral(".codex/hooks.json"));

    InstalledRun app(home, prefix + QStringLiteral("/bin/pindle"));
    ASSERT_TRUE(app.startAndWaitFor("[vetra] launched headless\n")) << app.log.constData();
    EXPECT_EQ(app.stop(), 0) << app.log.constData();

    const QString tool = prefix + QStringLiteral("/bin/pindle-approve");
    const auto commands = [&](const Target& t) {
        return HookConfig::installedCommands(home.read(QDir(home.path()).relativeFilePath(t.path)), t);
    };
    EXPECT_EQ(commands(Target::claude(home.path())), QStringList{HookConfig::command(tool, ApproveWire::Agent::claude)});
    EXPECT_EQ(commands(Target::gemini(home.path())), QStringList{HookConfig::command(tool, ApproveWire::Agent::gemini)});
    EXPECT_EQ(home.read(QStringLiteral(".codex/hooks.json")), codexBefore);
    // The file as the build folder's copy left it is the newest backup; the first stays.
    EXPECT_EQ(home.read(QStringLiteral(".claude/settings.json.pindle-backup.1")), claudeBefore);
    EXPECT_EQ(home.read(QStringLiteral(".claude/settings.json.pindle-backup")), QByteArray(R"({"model":"opus"})"));
    EXPECT_TRUE(home.read(QStringLiteral(".claude/settings.json")).contains("\"model\": \"opus\""));
    for (const char* agent : {"Claude Code", "Gemini CLI"})
        EXPECT_EQ(app.log.count("[vetra] approve: the " + QByteArray(agent) + " hook now runs " + tool.toUtf8() + "\n"), 1)
            << agent << app.log.constData();
    EXPECT_FALSE(app.log.contains("approve: the Codex hook")) << app.log.constData();

    // The next start finds its own tool everywhere and moves nothing.
    InstalledRun again(home, prefix + QStringLiteral("/bin/pindle"));
    ASSERT_TRUE(again.startAndWaitFor("[vetra] launched headless\n")) << again.log.constData();
    EXPECT_EQ(again.stop(), 0) << again.log.constData();
    EXPECT_FALSE(again.log.contains("hook now runs")) << again.log.constData();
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
    // The fonts and the mascot are inside the program: nothing is looked for beside it. The
    // start registers the faces of the skin it draws, Geist and Geist Mono in four weights.
    static const QRegularExpression fonts(QStringLiteral("theme: registered (\\d+) fonts from :/Fonts"));
    const auto m = fonts.match(QString::fromUtf8(app.log));
    ASSERT_TRUE(m.hasMatch()) << app.log.constData();
    EXPECT_EQ(m.captured(1).toInt(), 8);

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
    // A maintainer with an address, as Debian asks.
    static const QRegularExpression maintainer(QStringLiteral("\nMaintainer: [^<\n]+ <[^@>\n]+@[^>\n]+>\n"));
    EXPECT_TRUE(maintainer.match(QString::fromUtf8(fields.output)).hasMatch()) << fields.output.constData();
    expectNoStagingIn(QStringLiteral(VETRA_BINARY_DIR));
    QByteArray depends;
    for (const QByteArray& line : fields.output.split('\n'))
        if (line.startsWith("Depends: ")) depends = line;
    // The programs the app runs, from the setup script's list, the libraries it links and the
    // ones it opens when their service first starts.
    for (const char* name : {"procps", "libqt6widgets6", "libqt6dbus6", "libsecret-1-0", "libpulse0", "libc6",
                             "libnotmuch5", "libcanberra0", "libpocketsphinx3", "libecal-2.0-2", "libcurl4",
                             "libsqlite3-0"})
        EXPECT_TRUE(depends.contains(name)) << name << " in " << depends.constData();
    EXPECT_FALSE(depends.contains("-dev")) << depends.constData();
}
