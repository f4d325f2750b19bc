#pragma once

#include "VetraNative/Platform/ProcFS.h"

#include <QFile>
#include <QSet>

namespace vetra::test {

// A process and every process under it, as /proc has them now.
inline QSet<qint32> processTree(qint64 root) {
    QSet<qint32> tree{qint32(root)};
    for (bool grew = true; grew;) {
        grew = false;
        for (qint32 pid : ProcFS::pids())
            if (const auto s = ProcFS::stat(pid); s && tree.contains(s->ppid) && !tree.contains(pid)) tree.insert(pid), grew = true;
    }
    return tree;
}

// Every one of them gone, or a zombie nobody has reaped yet (the test machines' first
// process reaps no orphans).
inline bool allGone(const QSet<qint32>& pids) {
    for (qint32 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) != "Z") return false;
    }
    return true;
}

} // namespace vetra::test
