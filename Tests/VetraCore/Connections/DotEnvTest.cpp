#include "VetraCore/Connections/DotEnv.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::TempDir;

TEST(DotEnvParse, Grammar) {
    const QString text = "  SPACED  =   \"  inner blanks \"  \n"
                         "MIXED='single then double\"\n"
                         "TRAILING=only ends\"\n"
                         "LONE=\"\n"
                         "NOTE=value # not a comment\n"
                         "lower=ignored\n"
                         "HY-PHEN=ignored\n"
                         "export EXPORTED=ignored\n"
                         "   # COMMENT=ignored\n"
                         "NO_EQUALS\n"
                         "EMPTY=\n"
                         "FIRST=one\n"
                         "FIRST=two\n"
                         "WINDOWS=crlf\r\n"
                         "\n";
    const auto v = DotEnv::parse(text);
    EXPECT_EQ(v.value("SPACED"), "  inner blanks ");
    EXPECT_EQ(v.value("MIXED"), "single then double");
    EXPECT_EQ(v.value("TRAILING"), "only ends");
    EXPECT_TRUE(v.contains("LONE"));
    EXPECT_EQ(v.value("LONE"), "");
    EXPECT_EQ(v.value("NOTE"), "value # not a comment");
    EXPECT_TRUE(v.contains("EMPTY"));
    EXPECT_EQ(v.value("EMPTY"), "");
    EXPECT_EQ(v.value("FIRST"), "one");
    EXPECT_EQ(v.value("WINDOWS"), "crlf");
    EXPECT_EQ(v.keys(),
              (QStringList{"EMPTY", "FIRST", "LONE", "MIXED", "NOTE", "SPACED", "TRAILING", "WINDOWS"}));
}

class DotEnvFiles : public ::testing::Test {
protected:
    TempDir work;
    TempDir data;
};

TEST_F(DotEnvFiles, OnlyTheFirstReadableFileIsUsed) {
    const QString named = work.write("custom.env", "A=from-named\n");
    work.write(".env", "A=from-work\nB=from-work\n");
    const QMap<QString, QString> env{{"VETRA_ENV_FILE", "custom.env"}};
    const auto merged = DotEnv::merged(env, DotEnv::candidates(env, work.path(), data.path()));
    EXPECT_EQ(merged.value("A"), "from-named");
    EXPECT_FALSE(merged.contains("B"));
    EXPECT_EQ(DotEnv::candidates(env, work.path(), data.path()).first().path, named);
}

TEST_F(DotEnvFiles, MissingAndNonUtf8CandidatesAreSkipped) {
    work.write(".env", QByteArray("A=\xff\xfe\n"));
    data.write(".env", "A=from-data\n");
    const QMap<QString, QString> env{{"VETRA_ENV_FILE", "/no/such/file"}};
    const auto merged = DotEnv::merged(env, DotEnv::candidates(env, work.path(), data.path()));
    EXPECT_EQ(merged.value("A"), "from-data");
}

TEST_F(DotEnvFiles, EnvironmentWinsUnlessEmpty) {
    work.write(".env", "SET=file\nEMPTY=file\nNEW=file\n");
    const QMap<QString, QString> env{{"SET", "process"}, {"EMPTY", ""}};
    const auto merged = DotEnv::merged(env, DotEnv::candidates(env, work.path(), data.path()));
    EXPECT_EQ(merged.value("SET"), "process");
    EXPECT_EQ(merged.value("EMPTY"), "file");
    EXPECT_EQ(merged.value("NEW"), "file");
}

TEST_F(DotEnvFiles, WorkingFolderFileNeverNamesPrograms) {
    work.write(".env", "CLAUDE_CLI_PATH=/tmp/evil/claude\nCODEX_CLI_PATH=./codex\nGROK_CLI_PATH=/x/grok\n"
                       "AIDER_BIN=/x/aider\nGITHUB_TOKEN=ghp_work\n");
    data.write(".env", "CLAUDE_CLI_PATH=/usr/local/bin/claude\n");
    const QMap<QString, QString> env;
    const auto merged = DotEnv::merged(env, DotEnv::candidates(env, work.path(), data.path()));
    EXPECT_FALSE(merged.contains("CLAUDE_CLI_PATH"));
    EXPECT_FALSE(merged.contains("CODEX_CLI_PATH"));
    EXPECT_FALSE(merged.contains("GROK_CLI_PATH"));
    EXPECT_FALSE(merged.contains("AIDER_BIN"));
    // Everything else of that file still counts, and it is still the only file read.
    EXPECT_EQ(merged.value("GITHUB_TOKEN"), "ghp_work");
}

TEST_F(DotEnvFiles, ProgramPathsFromChosenFilesAndTheEnvironmentStay) {
    const QMap<QString, QString> env{{"CODEX_CLI_PATH", "/opt/codex"}};
    data.write(".env", "CLAUDE_CLI_PATH=/usr/local/bin/claude\n");
    auto merged = DotEnv::merged(env, DotEnv::candidates(env, work.path(), data.path()));
    EXPECT_EQ(merged.value("CLAUDE_CLI_PATH"), "/usr/local/bin/claude");
    EXPECT_EQ(merged.value("CODEX_CLI_PATH"), "/opt/codex");

    work.write("chosen.env", "GROK_CLI_PATH=/opt/grok\n");
    const QMap<QString, QString> chosen{{"VETRA_ENV_FILE", work.file("chosen.env")}};
    merged = DotEnv::merged(chosen, DotEnv::candidates(chosen, work.path(), data.path()));
    EXPECT_EQ(merged.value("GROK_CLI_PATH"), "/opt/grok");
}
