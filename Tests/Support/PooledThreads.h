#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

namespace vetra::test {

// What the threads of Qt's pools have done so far: each one's voluntary switches, by thread.
// A pool thread is started for, and woken by, nothing but work handed to it, so two equal
// answers around a drawing say the drawing handed nothing to a pool (the raster engine shares
// out a blend of many runs that way).
inline QMap<QString, qint64> pooledThreadSwitches() {
    QMap<QString, qint64> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)")) continue;
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) out[tid] = line.mid(24).trimmed().toLongLong();
    }
    return out;
}

// How many times pool threads were started or woken between two answers of the above. A
// thread that ended between them (an idle one lets go after half a minute) is left out.
inline qint64 pooledThreadWakes(const QMap<QString, qint64>& before, const QMap<QString, qint64>& after) {
    qint64 wakes = 0;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        wakes += before.contains(it.key()) ? it.value() - before.value(it.key()) : 1;
    return wakes;
}

// The fewest pool wakes over a few runs of `draw`. A drawing that hands work to a pool does so
// every time it runs; a pool thread of an earlier case that wakes once to end itself (after its
// idle half minute) or to finish work handed to it before, lands in one run at most.
template <typename Draw>
qint64 fewestPooledThreadWakes(Draw&& draw, int runs = 3) {
    qint64 fewest = -1;
    for (int i = 0; i < runs && fewest != 0; ++i) {
        const auto before = pooledThreadSwitches();
        draw();
        const qint64 wakes = pooledThreadWakes(before, pooledThreadSwitches());
        if (fewest < 0 || wakes < fewest) fewest = wakes;
    }
    return fewest;
}

} // namespace vetra::test
