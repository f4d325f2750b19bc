#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vetra {

// Finds the command-line programs of the coding agents (claude, codex, grok) and checks that
// they run. The search path is the login shell's PATH (asked once per process), then the
// folders such tools install into, then the application's own PATH. Resolving and building
// paths may run on any thread; `test` blocks (it runs the tool) and belongs off the GUI thread,
// `testLater` does that on the agent-tools queue and answers on the main thread.
class Connections;

namespace AgentCLI {

struct TestResult {
    bool ok = false;
    QString message;
    bool operator==(const TestResult&) const = default;
};

// What the search reads of the machine; `current()` takes it from the password database and
// the process environment, tests make their own.
struct Config {
    QString home;
    QString shell;       // the login shell; "/bin/sh" when the user has none
    QString processPath; // the application's own PATH
    QMap<QString, QString> environment;
    double loginTimeout = 4; // seconds
    double runTimeout = 8;   // seconds
    static Config current();
};

// Asks the login shell for its PATH once per process (a second call returns at once).
void readLoginPath(const Config& config = Config::current());
// The cached login PATH; nothing until readLoginPath has finished.
std::optional<QStringList> loginPath();
QStringList knownDirs(const QString& home);
QStringList searchPath(const Config& config = Config::current());
std::optional<QString> resolve(const QString& name, const std::optional<QString>& override,
                               const Config& config = Config::current());
QMap<QString, QString> environment(const QString& toolPath, const Config& config = Config::current());
TestResult test(const QString& name, const std::optional<QString>& override,
                const Config& config = Config::current());
void testLater(const QString& name, const std::optional<QString>& override,
               std::function<void(TestResult)> done);

// At launch: reads the login PATH on the agent-tools queue and registers the connection tests
// with the run's connections hub.
void install(Connections& hub);
// `test` on the agent-tools queue, awaited on the calling (main) thread.
QCoro::Task<TestResult> testAsync(QString name, std::optional<QString> override);
// Registers the Claude Code, Codex CLI and Grok CLI tests with a connections hub: each runs `--version` of the tool at the vault's "*_CLI_PATH" or found.
void installProbes(Connections& hub);

void resetForTesting();

} // namespace AgentCLI

} // namespace vetra
