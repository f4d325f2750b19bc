#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QUrl>

#include <limits>
#include <mutex>
#include <unistd.h>

namespace vetra {
namespace Env {
namespace {

struct Cache {
    QHash<QString, QString> env;
    bool headless = false;
    bool offscreen = false;
    bool startOpen = false;
    bool noNotify = false;
    bool log = false;
    qint64 fakeSessions = 0;
    std::optional<QString> snapshotPath;
};

std::mutex cacheMutex;
Cache* cache = nullptr;

bool flagIn(const QHash<QString, QString>& env, const QString& name) {
    auto it = env.constFind(name);
    if (it == env.constEnd()) return false;
    return *it == QLatin1String("1") || it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

const Cache& cached() {
    std::lock_guard lock(cacheMutex);
    if (!cache) {
        auto* c = new Cache;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys()) c->env.insert(key, system.value(key));
        c->headless = flagIn(c->env, QStringLiteral("VETRA_HEADLESS"));
        c->offscreen = flagIn(c->env, QStringLiteral("VETRA_OFFSCREEN"));
        c->startOpen = flagIn(c->env, QStringLiteral("VETRA_OPEN"));
        c->noNotify = flagIn(c->env, QStringLiteral("VETRA_NO_NOTIFY")) || c->headless || c->offscreen;
        c->log = flagIn(c->env, QStringLiteral("VETRA_LOG"));
        c->fakeSessions = parseWholeNumber(c->env.value(QStringLiteral("VETRA_FAKE_SESSIONS")));
        auto snap = c->env.constFind(QStringLiteral("VETRA_SNAPSHOT"));
        if (snap != c->env.constEnd()) c->snapshotPath = *snap;
        cache = c;
    }
    return *cache;
}

} // namespace

const QHash<QString, QString>& env() { return cached().env; }

std::optional<QString> value(const QString& name) {
    const auto& e = env();
    auto it = e.constFind(name);
    if (it == e.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> current(const QString& name) {
    const QString v = qEnvironmentVariable(name.toLocal8Bit().constData());
    if (v.isEmpty()) return std::nullopt;
    return v;
}

bool hasDisplay() {
    return !value(QStringLiteral("DISPLAY")).value_or(QString()).isEmpty() ||
           !value(QStringLiteral("WAYLAND_DISPLAY")).value_or(QString()).isEmpty();
}

bool flag(const QString& name) { return flagIn(env(), name); }

QString home(const QString& name, const QString& folder) {
    if (auto v = value(name)) return *v;
    return QDir::homePath() + QLatin1Char('/') + folder;
}

std::optional<QString> standIn(const QString& name) {
    const auto text = value(name);
    if (!text) return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    const bool loopback = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !loopback || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    return *text;
}

bool headless() { return cached().headless; }
bool offscreen() { return cached().offscreen; }
bool startOpen() { return cached().startOpen; }
bool noNotify() { return cached().noNotify; }
bool log() { return cached().log; }
qint64 fakeSessions() { return cached().fakeSessions; }
std::optional<QString> snapshotPath() { return cached().snapshotPath; }
QString claudeHome() { return home(QStringLiteral("VETRA_CLAUDE_HOME"), QStringLiteral(".claude")); }
QString codexHome() { return home(QStringLiteral("VETRA_CODEX_HOME"), QStringLiteral(".codex")); }
QString grokHome() { return home(QStringLiteral("VETRA_GROK_HOME"), QStringLiteral(".grok")); }

qint64 parseWholeNumber(const QString& text) {
    if (text.isEmpty()) return 0;
    int i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size()) return 0;
    // Accumulate as a negative number so the most negative 64-bit value fits too.
    qint64 acc = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return 0;
        const int digit = ch.unicode() - '0';
        if (acc < (std::numeric_limits<qint64>::min() + digit) / 10) return 0;
        acc = acc * 10 - digit;
    }
    if (negative) return acc;
    if (acc == std::numeric_limits<qint64>::min()) return 0;
    return -acc;
}

void resetForTesting() {
    std::lock_guard lock(cacheMutex);
    delete cache;
    cache = nullptr;
}

} // namespace Env

void vlog(const QString& message) {
    if (!Env::log()) return;
    const QByteArray line = QByteArrayLiteral("[vetra] ") + message.toUtf8() + '\n';
    // One write so lines from several threads never interleave; a failure is ignored.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

} // namespace vetra
