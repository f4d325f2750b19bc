#include "VetraNative/Connections/AgentCLI.h"
#include "VetraNative/Setup/SetupRowActions.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraNative/Connections/ConnectionsHub.h"

#include <gtest/gtest.h>
#include <QFile>

#include <cstdlib>

using namespace vetra;

// "Find it" on an agent row runs the tool's `--version` through the hub's probe: a tool at
// the vault's path that answers makes the row connected with its version; one that is gone
// makes it not working.
TEST(AgentProbes, FindItTestsTheToolThroughTheConnectionsHub) {
    static test::TempDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_DATA_HOME", home.file("data").toUtf8().constData(), 1);
    const QString tool = home.write("tools/claude", "#!/bin/sh\necho '2.1.0 (Claude Code)'\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Connections& hub = ConnectionsHub::shared();
    AgentCLI::installProbes(hub);
    auto saved = std::make_shared<bool>(false);
    QMap<QString, QString> values;
    values.insert(SecretKey::claudeCli, tool);
    [](Connections* h, QMap<QString, QString> fields, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await h->save(ConnectionId::claude_code, fields);
        *done = true;
    }(&hub, values, saved);
    ASSERT_TRUE(test::waitFor([&] { return *saved; }, 20000));

    SetupModel m;
    m.loadConnections = [] { return setupConnectionViews(ConnectionsHub::shared().list()); };
    const auto primary = SetupRowActions::primary(Setup::RowId::claude_code, m);
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->label, "Find it");
    EXPECT_FALSE(SetupRowActions::primary(Setup::RowId::github, m));
    SetupRowActions::run(Setup::RowId::claude_code, *primary, m);
    EXPECT_TRUE(m.busy().contains("claude_code"));
    ASSERT_TRUE(test::waitFor([&] { return m.busy().isEmpty(); }, 20000));
    EXPECT_TRUE(m.results().value("claude_code").ok);
    EXPECT_TRUE(m.results().value("claude_code").message.contains("2.1.0")) << m.results().value("claude_code").message.toStdString();
    EXPECT_EQ(m.status(Setup::RowId::claude_code).state, Setup::RowState::connected);

    QFile::remove(tool);
    SetupRowActions::run(Setup::RowId::claude_code, *primary, m);
    ASSERT_TRUE(test::waitFor([&] { return m.busy().isEmpty(); }, 20000));
    EXPECT_FALSE(m.results().value("claude_code").ok);
    EXPECT_EQ(m.status(Setup::RowId::claude_code).state, Setup::RowState::error);
}
