#include "VetraNative/Platform/ProcFS.h"

#include "VetraCore/Support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

namespace vetra::ProcFS {

namespace {

std::optional<QString> readLink(const QString& path) {
    char buf[PATH_MAX + 1];
    const QByteArray p = QFile::encodeName(path);
    const ssize_t n = ::readlink(p.constData(), buf, PATH_MAX);
    if (n <= 0) return std::nullopt;
    return QFile::decodeName(QByteArray(buf, int(n)));
}

// A table of every process reads a few files of each: read straight, without a file
// object's checks and buffers, which cost more than the kernel's answer.
QByteArray readSmall(const char* path) {
    constexpr qsizetype kMost = 64 * 1024;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray out;
    char buf[4096];
    while (out.size() < kMost) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, std::min<qsizetype>(n, kMost - out.size()));
    }
    ::close(fd);
    return out;
}

QByteArray readSmall(const QString& path) { return readSmall(QFile::encodeName(path).constData()); }

// "<root>/<pid>/<file>", made once as the bytes the kernel takes.
QByteArray processFile(const QString& root, qint32 pid, const char* file) {
    QByteArray path = QFile::encodeName(root);
    path += '/';
    path += QByteArray::number(pid);
    path += '/';
    path += file;
    return path;
}

// A command line's arguments joined with single spaces, as ps prints them.
QString spaced(QByteArray args) {
    while (args.endsWith('\0'))
        args.chop(1);
    return QString::fromLocal8Bit(args.replace('\0', ' '));
}

bool isInterpreter(const QString& name) {
    return name.startsWith(u"python") || name == u"perl" || name.startsWith(u"perl5") || name == u"node" ||
           name == u"ruby" || name == u"gjs";
}

} // namespace

std::optional<QString> ttyName(qint64 ttyNr) {
    if (ttyNr <= 0) return std::nullopt;
    const qint64 major = (ttyNr >> 8) & 0xfff;
    const qint64 minor = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
    if (major >= 136 && major <= 143)
        return QStringLiteral("pts/") + QString::number((major - 136) * 256 + minor);
    if (major == 4) {
        if (minor < 64) return QStringLiteral("tty") + QString::number(minor);
        return QStringLiteral("ttyS") + QString::number(minor - 64);
    }
    return std::nullopt;
}

std::optional<Stat> stat(qint32 pid, const QString& root) {
    const QByteArray line = readSmall(processFile(root, pid, "stat").constData());
    // "pid (name) state ppid pgrp session tty_nr ...": the name may itself hold spaces and
    // parentheses; it ends at the last ')'. The fields after it are walked in place: a table
    // reads every process's line.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    const char* at = line.constData() + close + 1;
    const char* const end = line.constData() + line.size();
    const auto number = [](const char* b, const char* e, qint64& value) {
        return e > b && std::from_chars(b, e, value).ptr == e;
    };
    Stat out;
    out.pid = pid;
    out.name = QString::fromLocal8Bit(line.constData() + open + 1, close - open - 1);
    int field = -1; // 0 is the state
    qint64 value = 0;
    while (at < end && field < 19) {
        if (*at != ' ') return std::nullopt;
        const char* b = ++at;
        while (at < end && *at != ' ' && *at != '\n')
            ++at;
        ++field;
        if (field == 1) out.ppid = number(b, at, value) ? qint32(value) : 0;
        else if (field == 4) out.ttyNr = number(b, at, value) ? value : 0;
        else if (field == 19 && number(b, at, value) && value >= 0) out.startTicks = value;
        if (at < end && *at == '\n') break;
    }
    if (field < 4) return std::nullopt;
    return out;
}

QList<qint32> pids(const QString& root) {
    QList<qint32> out;
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
        bool ok = false;
        const qint32 pid = QByteArray::fromRawData(entry->d_name, qsizetype(std::strlen(entry->d_name))).toInt(&ok);
        if (ok && pid > 0) out.append(pid);
    }
    ::closedir(dir);
    // In one order whatever the directory hands out first.
    std::sort(out.begin(), out.end());
    return out;
}

bool holdsFileUnder(qint32 pid, const QString& prefix) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries)
        if (readLink(fds + u'/' + fd).value_or(QString()).startsWith(prefix)) return true;
    return false;
}

ProcTable table(const QString& root) {
    ProcTable out;
    for (const qint32 pid : pids(root)) {
        const auto st = stat(pid, root);
        if (!st) continue;
        ProcRow row;
        row.pid = pid;
        row.ppid = st->ppid;
        row.tty = ttyName(st->ttyNr);
        QString comm = exe(pid, root).value_or(QString());
        const QList<QByteArray> args = readSmall(processFile(root, pid, "cmdline").constData()).split('\0');
        if (comm.isEmpty()) {
            // Kernel threads and processes of other users: the listed name is all we have. It is
            // whatever the process says of itself, and a tmux server's binary is run by its path,
            // so a path there is cut to its file name.
            if (!args.isEmpty() && !args.first().isEmpty()) {
                comm = QString::fromLocal8Bit(args.first());
                if (comm.startsWith(u'/') || comm.startsWith(u"-/")) comm = Text::basename(comm);
            }
        } else if (isInterpreter(Text::basename(comm))) {
            for (qsizetype i = 1; i < args.size(); ++i) {
                if (args[i].isEmpty() || args[i].startsWith('-')) continue;
                comm = QString::fromLocal8Bit(args[i]);
                row.byScript = true;
                break;
            }
        }
        if (comm.isEmpty()) comm = st->name;
        row.comm = comm;
        out.insert(pid, row);
    }
    return out;
}

QList<ProcLine> listing(const QString& root) {
    // Start times count clock ticks from the boot, which the kernel gives in whole seconds.
    std::optional<qint64> bootSeconds;
    for (const QByteArray& line : readSmall(root + QStringLiteral("/stat")).split('\n')) {
        if (!line.startsWith("btime ")) continue;
        bool ok = false;
        const qint64 v = line.mid(6).trimmed().toLongLong(&ok);
        if (ok) bootSeconds = v;
        break;
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    QList<ProcLine> out;
    for (const qint32 pid : pids(root)) {
        const auto st = stat(pid, root);
        if (!st) continue;
        ProcLine line;
        line.pid = pid;
        line.ppid = st->ppid;
        if (bootSeconds && st->startTicks >= 0 && ticksPerSecond > 0)
            line.startedAt = double(*bootSeconds) * 1000.0 + double(st->startTicks) * 1000.0 / double(ticksPerSecond);
        line.command = spaced(readSmall(processFile(root, pid, "cmdline").constData()));
        // Kernel threads and zombies have no arguments: a listing shows their name in brackets.
        if (line.command.isEmpty()) line.command = u'[' + st->name + u']';
        out.append(line);
    }
    return out;
}

std::optional<QString> cwd(qint32 pid) { return readLink(QStringLiteral("/proc/%1/cwd").arg(pid)); }

std::optional<QString> exe(qint32 pid, const QString& root) {
    auto e = readLink(root + u'/' + QString::number(pid) + QStringLiteral("/exe"));
    if (e && e->endsWith(u" (deleted)")) e->chop(10);
    return e;
}

std::optional<QString> commandLine(qint32 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return spaced(f.readAll());
}

} // namespace vetra::ProcFS
