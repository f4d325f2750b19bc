#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The built app: named by CTest, else found beside this test in the build tree.
QString appProgram() {
    const QString named = vetra::test::builtProgram("VETRA_NATIVE_BIN");
    if (!named.isEmpty()) return named;
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../Sources/VetraNative/VetraNative");
    return QFileInfo(beside).isExecutable() ? QFileInfo(beside).canonicalFilePath() : QString();
}

// Starts the app over a private data folder with the diagnostic log on.
void runApp(QProcess& app, const QString& dataDir) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("VETRA_DATA_DIR", dataDir);
    env.insert("VETRA_LOG", "1");
    env.insert("VETRA_HEADLESS", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    app.start(appProgram(), {});
}

TEST(StartupStore, MigratesTheStoreOnceAndLogsTheAppliedNames) {
    if (appProgram().isEmpty()) GTEST_SKIP() << "the app is not built";
    vetra::test::TempDir tmp;
    tmp.write("vetra-store.json", R"({"theme":"Dark","skin":"og"})");

    QProcess first;
    runApp(first, tmp.path());
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(first.readAllStandardError().contains(
        "[vetra] store migrations: theme and loginItem hold only what their readers accept; "
        "a half-done welcome step is a string of at most 32\n"));
    EXPECT_EQ(tmp.read("vetra-store.json"),
              QByteArray("{\n  \"skin\" : \"og\",\n  \"storeVersion\" : 2,\n  \"theme\" : \"light\"\n}"));

    QProcess second;
    runApp(second, tmp.path());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_FALSE(second.readAllStandardError().contains("store migrations"));
}

} // namespace
