#include "VetraNative/Connections/AgentCLI.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Support/ChildProcess.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Support/FirstFrame.h"


#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QTimer>
#include <QFileInfo>

#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace vetra::AgentCLI {

namespace {

std::mutex& loginMutex() {
    static std::mutex m;
    return m;
}
std::optional<QStringList>& loginBox() {
    static std::optional<QStringList> box;
    return box;
}

SerialQueue& queue() {
    static SerialQueue q(QStringLiteral("app.pindle.agentcli"));
    return q;
}

QStringList splitPath(const QString& text) { return text.split(QLatin1Char(':'), Qt::SkipEmptyParts); }

QString trimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// Text order in which runs of digits compare as numbers, so "v22.3.0" sorts after "v20.11.1"
// and "v9.0.0" before both.
bool numericLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            QStringView na = QStringView(a).mid(i, ie - i), nb = QStringView(b).mid(j, je - j);
            while (na.size() > 1 && na.front() == QLatin1Char('0'))
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == QLatin1Char('0'))
                nb = nb.mid(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

QString passwordShell() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_shell &&
        *found->pw_shell)
        return QString::fromLocal8Bit(found->pw_shell);
    return {};
}

} // namespace

Config Config::current() {
    Config c;
    c.home = QDir::homePath();
    c.shell = passwordShell();
    if (c.shell.isEmpty() || !isExecutableFile(c.shell)) c.shell = QStringLiteral("/bin/sh");
    c.processPath = Env::value(QStringLiteral("PATH")).value_or(QString());
    for (auto it = Env::env().cbegin(); it != Env::env().cend(); ++it)
        c.environment.insert(it.key(), it.value());
    return c;
}

void readLoginPath(const Config& config) {
    {
        std::lock_guard lock(loginMutex());
        if (loginBox()) return;
    }
    static const QString marker = QStringLiteral("__PINDLE_PATH__");
    const auto run = ChildProcess::run(
        config.shell, {QStringLiteral("-lic"), QStringLiteral("printf '__PINDLE_PATH__%s' \"$PATH\"")},
        config.environment, std::nullopt, config.loginTimeout);
    QStringList list;
    const qsizetype at = run.out.indexOf(marker);
    if (at >= 0) list = splitPath(run.out.mid(at + marker.size()).trimmed());
    std::lock_guard lock(loginMutex());
    loginBox() = list;
}

std::optional<QStringList> loginPath() {
    std::lock_guard lock(loginMutex());
    return loginBox();
}

QStringList knownDirs(const QString& home) {
    QStringList dirs{home + QStringLiteral("/.local/bin"),      home + QStringLiteral("/.claude/local"),
                     QStringLiteral("/opt/homebrew/bin"),       QStringLiteral("/usr/local/bin"),
                     home + QStringLiteral("/.npm-global/bin"), home + QStringLiteral("/Library/pnpm"),
                     home + QStringLiteral("/.bun/bin"),        home + QStringLiteral("/.volta/bin"),
                     home + QStringLiteral("/.yarn/bin"),       home + QStringLiteral("/.cargo/bin"),
                     home + QStringLiteral("/.grok/bin")};
    const QString nvm = home + QStringLiteral("/.nvm/versions/node");
    QStringList versions = QDir(nvm).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return numericLess(b, a); });
    for (const auto& v : versions)
        dirs.append(nvm + QLatin1Char('/') + v + QStringLiteral("/bin"));
    return dirs;
}

QStringList searchPath(const Config& config) {
    QStringList all = loginPath().value_or(QStringList());
    all += knownDirs(config.home);
    all += splitPath(config.processPath);
    QStringList out;
    for (const auto& dir : all)
        if (!dir.isEmpty() && !out.contains(dir)) out.append(dir);
    return out;
}

std::optional<QString> resolve(const QString& name, const std::optional<QString>& override,
                               const Config& config) {
    const QString given = trimBlanks(override.value_or(QString()));
    if (!given.isEmpty()) {
        QString path = given;
        if (path == QLatin1String("~") || path.startsWith(QStringLiteral("~/")))
            path = config.home + path.mid(1);
        if (isExecutableFile(path)) return path;
        return std::nullopt;
    }
    // A name with a slash would step out of the searched folders.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return std::nullopt;
    for (const auto& dir : searchPath(config)) {
        const QString candidate = dir + QLatin1Char('/') + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

QMap<QString, QString> environment(const QString& toolPath, const Config& config) {
    QMap<QString, QString> env = config.environment;
    QStringList path{QFileInfo(toolPath).path()};
    path += searchPath(config);
    env.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
    return env;
}

TestResult test(const QString& name, const std::optional<QString>& override, const Config& config) {
    readLoginPath(config);
    const auto path = resolve(name, override, config);
    if (!path) {
        const QString given = trimBlanks(override.value_or(QString()));
        if (!given.isEmpty()) return {false, given + QStringLiteral(" is not a program Pindle can run.")};
        return {false, QStringLiteral("Could not find ") + name +
                           QStringLiteral(". Install it, or give its path.")};
    }
    const auto run = ChildProcess::run(*path, {QStringLiteral("--version")}, environment(*path, config),
                                       std::nullopt, config.runTimeout);
    if (run.timedOut)
        return {false, name + QStringLiteral(" did not answer in ") + QString::number(config.runTimeout) +
                           QStringLiteral(" seconds.")};
    QString line;
    const QString text = (run.out + QLatin1Char('\n') + run.err).trimmed();
    for (const auto& part : text.split(QLatin1Char('\n'))) {
        if (!part.trimmed().isEmpty()) {
            line = part.left(60);
            break;
        }
    }
    if (run.ok() && !line.isEmpty())
        return {true, line + QStringLiteral(", at ") + Setup::shortPath(*path, config.home)};
    return {false,
            name + QStringLiteral(" did not run: ") + (line.isEmpty() ? QStringLiteral("no answer") : line)};
}

void testLater(const QString& name, const std::optional<QString>& override,
               std::function<void(TestResult)> done) {
    queue().async([name, override, done = std::move(done)] {
        TestResult r = test(name, override);
        SerialQueue::onMain([done, r] { done(r); });
    });
}

void install(Connections& hub) {
    // The login shell is read once the pill is on screen: starting it forks this process, and
    // the fork holds the process's memory map (every other thread's page faults and thread
    // starts wait) while the pill is being built. A check that comes first reads it itself.
    FirstFrame::after(qApp, [] { queue().async([] { readLoginPath(); }); });
    installProbes(hub);
}

QCoro::Task<TestResult> testAsync(QString name, std::optional<QString> override) {
    const Config config = Config::current();
    auto answer = std::make_shared<std::optional<TestResult>>();
    auto wake = std::make_shared<QTimer>();
    wake->setSingleShot(true);
    // The guard outlasts the login read and the run together; the answer restarts it at 0.
    wake->start(int((config.loginTimeout + config.runTimeout + 2) * 1000));
    testLater(name, override, [answer, wake](TestResult r) {
        *answer = std::move(r);
        wake->start(0);
    });
    co_await qCoro(wake.get()).waitForTimeout();
    co_return answer->value_or(TestResult{false, QStringLiteral("The check did not finish.")});
}

void installProbes(Connections& hub) {
    struct Tool {
        ConnectionId id;
        QString name;
        QString key;
    };
    const QList<Tool> tools = {{ConnectionId::claude_code, QStringLiteral("claude"), SecretKey::claudeCli},
                               {ConnectionId::codex, QStringLiteral("codex"), SecretKey::codexCli},
                               {ConnectionId::grok_cli, QStringLiteral("grok"), SecretKey::grokCli}};
    for (const Tool& tool : tools) {
        Connections* h = &hub;
        hub.installProbe(tool.id, [h, tool]() -> QCoro::Task<vetra::TestResult> {
            // Arguments are named first: temporaries inside a co_await operand are not safe with g++ 12.
            const QString name = tool.name;
            const std::optional<QString> override = h->get(tool.key);
            const TestResult r = co_await testAsync(name, override);
            co_return r.ok ? vetra::TestResult::pass(r.message) : vetra::TestResult::fail(r.message);
        });
    }
}

void resetForTesting() {
    std::lock_guard lock(loginMutex());
    loginBox().reset();
}

} // namespace vetra::AgentCLI
