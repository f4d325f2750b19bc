// The agents page's "Also watched" rows: the tools followed by reading their files, each with
// what is read and whether the tool is on this computer, found where the agent tools are
// searched for (Cursor's editor by its desktop entry too).
#include "VetraNative/Setup/SetupGroupPage.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupHomeKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vetra;

namespace {

void executable(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(SetupWatched, EachWatchedToolSaysWhatIsReadAndWhetherItIsHere) {
    test::TempDir homeDir;
    const QString home = QDir(homeDir.path()).canonicalPath();
    test::TempDir bare; // the app's own PATH holds none of the tools
    test::ScopedEnv homeEnv("HOME", home.toUtf8());
    test::ScopedEnv dataEnv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    test::ScopedEnv pathEnv("PATH", bare.path().toUtf8());
    Env::resetForTesting();
    executable(home + QStringLiteral("/.local/bin/gemini"));
    executable(home + QStringLiteral("/.bun/bin/opencode"));
    // A file named as the tool that cannot run is no tool.
    QDir().mkpath(home + QStringLiteral("/.cargo/bin"));
    homeDir.write(QStringLiteral(".cargo/bin/aider"), "not a program");
    homeDir.write(QStringLiteral("data/applications/cursor.desktop"), "[Desktop Entry]\nName=Cursor\nExec=cursor\n");

    struct Row {
        const char* name;
        const char* title;
        const char* reads;
        const char* pill;
        const char* where;
    };
    const Row rows[] = {
        {"watched-cursor", "Cursor", "Agent chats in ~/.cursor/projects; cursor-agent while it runs", "Found",
         "~/data/applications/cursor.desktop"},
        {"watched-gemini", "Gemini CLI", "Chats in ~/.gemini/tmp", "Found", "~/.local/bin/gemini"},
        {"watched-aider", "Aider", "The repo's .aider.chat.history.md while aider runs", "Not on this computer", ""},
        {"watched-opencode", "OpenCode", "Sessions in ~/.local/share/opencode/opencode.db", "Found", "~/.bun/bin/opencode"},
    };
    ASSERT_EQ(WatchedAgent::all().size(), std::size(rows));
    for (qsizetype i = 0; i < WatchedAgent::all().size(); ++i) {
        const Row& want = rows[i];
        WatchedRow row(WatchedAgent::all()[i]);
        EXPECT_EQ(row.objectName(), QString::fromUtf8(want.name)) << "in the page's order";
        QStringList texts;
        for (const SetupText* t : row.findChildren<SetupText*>()) texts << t->text();
        EXPECT_EQ(texts, (QStringList{QString::fromUtf8(want.title), QString::fromUtf8(want.reads)})) << want.name;
        const auto* pill = row.findChild<TagPill*>(QStringLiteral("found"));
        ASSERT_NE(pill, nullptr) << want.name;
        EXPECT_EQ(pill->text(), QString::fromUtf8(want.pill)) << want.name;
        EXPECT_EQ(pill->tone(), *want.where ? SetupKit::Tone::green : SetupKit::Tone::quiet) << want.name;
        EXPECT_EQ(pill->toolTip(), QString::fromUtf8(want.where)) << want.name;
    }
    Env::resetForTesting();
}
