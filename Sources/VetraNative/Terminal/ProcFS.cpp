#include "VetraNative/Terminal/ProcFS.h"

#include "VetraCore/Support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QByteArray readSmall(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(64 * 1024);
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

ProcTable table(const QString& root) {
    ProcTable out;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool ok = false;
        const qint32 pid = name.toInt(&ok);
        if (!ok || pid <= 0) continue;
        const QByteArray stat = readSmall(root + u'/' + name + QStringLiteral("/stat"));
        // The command name in parentheses may itself hold spaces and parentheses.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 5) continue;
        ProcRow row;
        row.pid = pid;
        row.ppid = fields[1].toInt();
        row.tty = ttyName(fields[4].toLongLong());
        auto exePath = readLink(root + u'/' + name + QStringLiteral("/exe"));
        QString comm = exePath.value_or(QString());
        if (comm.endsWith(u" (deleted)")) comm.chop(10);
        const QList<QByteArray> args = readSmall(root + u'/' + name + QStringLiteral("/cmdline")).split('\0');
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
                break;
            }
        }
        if (comm.isEmpty()) {
            const qsizetype open = stat.indexOf('(');
            if (open >= 0) comm = QString::fromLocal8Bit(stat.mid(open + 1, close - open - 1));
        }
        row.comm = comm;
        out.insert(pid, row);
    }
    return out;
}

std::optional<QString> cwd(qint32 pid) { return readLink(QStringLiteral("/proc/%1/cwd").arg(pid)); }

std::optional<QString> exe(qint32 pid) {
    auto e = readLink(QStringLiteral("/proc/%1/exe").arg(pid));
    if (e && e->endsWith(u" (deleted)")) e->chop(10);
    return e;
}

std::optional<QString> commandLine(qint32 pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray raw = f.readAll();
    while (raw.endsWith('\0'))
        raw.chop(1);
    raw.replace('\0', ' ');
    return QString::fromLocal8Bit(raw);
}

} // namespace vetra::ProcFS
