#include "Support/TempDir.h"
#include "VetraCore/Approve/PlainJSON.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Usage/UsageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vetra;
using vetra::test::TempDir;

namespace {

struct LineFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<VetraStore> store;
    TileContext ctx;
    std::unique_ptr<UsageService> service;

    void make(const QString& dataDir = QStringLiteral("data")) {
        store = std::make_unique<VetraStore>(dir.file("store"));
        service = std::make_unique<UsageService>(*store, ctx, UsageService::Paths{dir.file(".claude"), dir.file(dataDir)});
    }
    QByteArray settings() const { return dir.read(".claude/settings.json"); }
    PlainJSON parsed() const {
        const QByteArray b = settings();
        return *PlainJSON::parse(std::string_view(b.constData(), size_t(b.size())));
    }
    QString was() const { return store->value("claudeStatusLineWas")->string().value_or("<none>"); }
    QString quoted() const { return UsageService::shellQuote(service->statusPath()); }
};

} // namespace

TEST_F(LineFixture, ConnectWithoutSettingsThenDisconnect) {
    make();
    EXPECT_FALSE(service->lineOn());
    ASSERT_TRUE(service->connectLine());
    const PlainJSON json = parsed();
    ASSERT_EQ(json.members().size(), 1u);
    const PlainJSON* line = json.find("statusLine");
    EXPECT_EQ(line->find("type")->text(), "command");
    EXPECT_EQ(QString::fromStdString(line->find("command")->text()), "cat > " + quoted());
    EXPECT_FALSE(settings().endsWith('\n'));
    EXPECT_EQ(was(), "");
    EXPECT_TRUE(service->lineOn());
    EXPECT_EQ(service->lineChanged(), 1);

    service->disconnectLine();
    EXPECT_FALSE(parsed().find("statusLine"));
    EXPECT_FALSE(service->lineOn());
    EXPECT_EQ(service->lineChanged(), 2);
}

TEST_F(LineFixture, PreviousCommandIsChainedAndComesBackExactly) {
    const QByteArray original = R"({"model":"opus","statusLine":{"type":"command","command":"~/bin/line.sh --x","padding":0},)"
                                R"("feedbackSurveyState":{"lastShownTime":17540000000001234567},"url":"https://a/b","ratio":1.50})";
    dir.write(".claude/settings.json", original);
    make();
    ASSERT_TRUE(service->connectLine());
    const PlainJSON json = parsed();
    const PlainJSON* line = json.find("statusLine");
    EXPECT_EQ(QString::fromStdString(line->find("command")->text()),
              "tee " + quoted() + " | sh -c '~/bin/line.sh --x'");
    EXPECT_EQ(line->find("padding")->text(), "0");
    // Every other value, big integers and their exact spelling included, is kept.
    EXPECT_TRUE(settings().contains("17540000000001234567"));
    EXPECT_TRUE(settings().contains("1.50"));
    EXPECT_TRUE(settings().contains("\"https://a/b\""));
    EXPECT_EQ(was(), R"({"v":{"type":"command","command":"~/bin/line.sh --x","padding":0}})");

    service->disconnectLine();
    const QByteArray b = original;
    EXPECT_EQ(parsed(), *PlainJSON::parse(std::string_view(b.constData(), size_t(b.size()))));
}

TEST_F(LineFixture, EdgeCases) {
    // A plain string status line is replaced by the plain command and restored as it was.
    dir.write(".claude/settings.json", R"({"statusLine":"just text"})");
    make();
    ASSERT_TRUE(service->connectLine());
    EXPECT_EQ(QString::fromStdString(parsed().find("statusLine")->find("command")->text()), "cat > " + quoted());
    service->disconnectLine();
    EXPECT_EQ(parsed().find("statusLine")->text(), "just text");

    // Already connected somewhere in a chain: nothing is written.
    const QByteArray chained = ("{\"statusLine\":{\"command\":\"x | tee " + service->statusPath() + " | y\"}}").toUtf8();
    dir.write(".claude/settings.json", chained);
    const int before = service->lineChanged();
    EXPECT_TRUE(service->connectLine());
    EXPECT_EQ(settings(), chained);
    EXPECT_EQ(service->lineChanged(), before);

    // A command that is not a string counts as none.
    dir.write(".claude/settings.json", R"({"statusLine":{"command":42}})");
    ASSERT_TRUE(service->connectLine());
    EXPECT_EQ(QString::fromStdString(parsed().find("statusLine")->find("command")->text()), "cat > " + quoted());
    service->disconnectLine();
    EXPECT_EQ(parsed().find("statusLine")->find("command")->text(), "42");
}

TEST_F(LineFixture, UnreadableSettingsAreNeverReplaced) {
    const QByteArray broken = "{\"hooks\": {\"a\": [1,2,], }";
    dir.write(".claude/settings.json", broken);
    make();
    EXPECT_FALSE(service->connectLine());
    EXPECT_TRUE(service->lineProblem().has_value());
    EXPECT_EQ(settings(), broken);
    service->disconnectLine();
    EXPECT_EQ(settings(), broken);
    EXPECT_FALSE(store->value("claudeStatusLineWas"));
}

TEST_F(LineFixture, DisconnectLeavesAStatusLineTheUserChangedSince) {
    make();
    ASSERT_TRUE(service->connectLine());
    const QByteArray mine = R"({"statusLine":{"type":"command","command":"my-own-line"}})";
    dir.write(".claude/settings.json", mine);
    service->disconnectLine();
    EXPECT_EQ(settings(), mine);
}

// The status path is quoted for the shell: a data folder named to inject commands still gets
// the status file written at exactly that path, and nothing else runs.
TEST_F(LineFixture, QuotedPathsCannotChangeTheCommand) {
    make(QStringLiteral("da'ta $(touch HACKED) ; touch HACKED2"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(service->statusPath()).absolutePath()));
    ASSERT_TRUE(service->connectLine());
    EXPECT_TRUE(service->lineOn());
    const QString command = QString::fromStdString(parsed().find("statusLine")->find("command")->text());
    EXPECT_TRUE(command.contains("'\\''"));
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    sh.start("/bin/sh", {"-c", command});
    ASSERT_TRUE(sh.waitForStarted());
    sh.write(R"({"rate_limits":{}})");
    sh.closeWriteChannel();
    ASSERT_TRUE(sh.waitForFinished());
    QFile status(service->statusPath());
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll(), R"({"rate_limits":{}})");
    EXPECT_FALSE(QFileInfo::exists(dir.file("HACKED")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("HACKED2")));

    // A previous command runs in its own shell and still gets the input.
    EXPECT_EQ(UsageService::lineCommand("/s", QStringLiteral("cat; echo it's")),
              "tee '/s' | sh -c 'cat; echo it'\\''s'");
}
