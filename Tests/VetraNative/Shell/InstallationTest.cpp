#include "VetraNative/Shell/Installation.h"

#include "Support/ElfFixture.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraNative/Support/BuildInfo.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

// Lays out the folders of a build and of installed prefixes inside one temporary folder.
struct InstallRig {
    test::TempDir root;

    QString program(const QString& relative) const {
        const QString path = root.write(relative, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    void entry(const QString& prefix) const {
        root.write(prefix + QStringLiteral("/share/applications/app.pindle.Pindle.desktop"), "[Desktop Entry]\n");
    }
};

} // namespace

TEST(Installation, ResolvesTheBuildFolderAndInstalledPrefixes) {
    InstallRig rig;
    rig.program(QStringLiteral("build/Sources/VetraNative/pindle"));
    rig.program(QStringLiteral("usr/bin/pindle"));
    rig.entry(QStringLiteral("usr"));
    rig.program(QStringLiteral("home/me/.local/bin/pindle"));
    rig.entry(QStringLiteral("home/me/.local"));
    rig.program(QStringLiteral("My Apps/bin/pindle"));
    rig.entry(QStringLiteral("My Apps"));
    // A program in a bin folder without the app's desktop entry is a bare copy.
    rig.program(QStringLiteral("opt/tools/bin/pindle"));
    // An installed prefix whose program was started under another name.
    rig.program(QStringLiteral("alt/bin/pindle"));
    rig.program(QStringLiteral("alt/bin/pindle-old"));
    rig.entry(QStringLiteral("alt"));
    const QString r = rig.root.path();

    struct Case {
        const char* what;
        QString executable;
        Installation::Layout want;
    };
    const Case cases[] = {
        {"build folder", r + "/build/Sources/VetraNative/pindle",
         {false, {}, r + "/build/Sources/VetraNative/pindle", r + "/build/Sources/VetraNative"}},
        {"/usr-like prefix", r + "/usr/bin/pindle", {true, r + "/usr", r + "/usr/bin/pindle", r + "/usr/bin"}},
        {"~/.local prefix", r + "/home/me/.local/bin/pindle",
         {true, r + "/home/me/.local", r + "/home/me/.local/bin/pindle", r + "/home/me/.local/bin"}},
        {"prefix with a space", r + "/My Apps/bin/pindle",
         {true, r + "/My Apps", r + "/My Apps/bin/pindle", r + "/My Apps/bin"}},
        {"bin without an entry", r + "/opt/tools/bin/pindle",
         {false, {}, r + "/opt/tools/bin/pindle", r + "/opt/tools/bin"}},
        {"replaced by an upgrade while running", r + "/usr/bin/pindle (deleted)",
         {true, r + "/usr", r + "/usr/bin/pindle", r + "/usr/bin"}},
        {"rebuilt while running", r + "/build/Sources/VetraNative/pindle (deleted)",
         {false, {}, r + "/build/Sources/VetraNative/pindle", r + "/build/Sources/VetraNative"}},
        {"started under another name", r + "/alt/bin/pindle-old",
         {true, r + "/alt", r + "/alt/bin/pindle", r + "/alt/bin"}},
        {"unclean path", r + "/usr/bin/../bin/./pindle", {true, r + "/usr", r + "/usr/bin/pindle", r + "/usr/bin"}},
        {"relative path", QStringLiteral("bin/pindle"), {}},
        {"nothing", QString(), {}},
    };
    for (const Case& c : cases) {
        const Installation::Layout got = Installation::resolve(c.executable);
        EXPECT_EQ(got.installed, c.want.installed) << c.what;
        EXPECT_EQ(got.prefix, c.want.prefix) << c.what;
        EXPECT_EQ(got.program, c.want.program) << c.what;
        EXPECT_EQ(got.folder, c.want.folder) << c.what;
    }
}

TEST(Installation, ADeletedSuffixStaysWhenTheFileHasThatName) {
    InstallRig rig;
    const QString odd = rig.program(QStringLiteral("odd/pindle (deleted)"));
    EXPECT_EQ(Installation::resolve(odd).program, odd);
}

TEST(Installation, ReadsTheBuildOfAProgramWithoutRunningIt) {
    test::TempDir dir;
    const QByteArray older = test::elfOfBuild("4");
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<qint64> build;
    };
    const Case cases[] = {
        {"an older build", older, 4},
        {"a newer build", test::elfOfBuild("12"), 12},
        {"another program's section of that name",
         test::elfWithSections({{"pindle_build", QByteArrayLiteral("other-build 1 4")}}), std::nullopt},
        {"no build section", test::elfWithSections({{".rodata", QByteArrayLiteral("pindle-build 0.2.3 4")}}),
         std::nullopt},
        {"a cut-off file", older.left(older.size() - 40), std::nullopt},
        {"a script", QByteArrayLiteral("#!/bin/sh\necho pindle-build 0.2.3 4\n"), std::nullopt},
        {"a 32-bit file", QByteArray(older).replace(4, 1, "\x01"), std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("pindle"), c.bytes);
        EXPECT_EQ(Installation::buildOf(path), c.build) << c.what;
    }
    EXPECT_EQ(Installation::buildOf(dir.file(QStringLiteral("missing"))), std::nullopt);
    // The built app carries its own build, which strip keeps; a build that links the app's
    // library as a shared one (the sanitizer pass, never installed) carries it there.
    const QString app = test::builtProgram("VETRA_NATIVE_BIN");
    ASSERT_FALSE(app.isEmpty());
    const QString library = QFileInfo(app).absolutePath() + QStringLiteral("/libVetraNativeLib.so");
    EXPECT_EQ(Installation::buildOf(QFileInfo::exists(library) ? library : app), BuildInfo::build());
    EXPECT_GT(BuildInfo::build(), 0);
}
