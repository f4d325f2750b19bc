#include "VetraCore/Terminal/HostCache.h"

#include <QSet>

namespace vetra {

HostCache::HostCache(TableSource source) : source_(std::move(source)) {}

QHash<qint32, SessionHost> HostCache::hosts(const QList<AgentProcess>& procs) {
    QSet<qint32> live;
    for (const auto& p : procs)
        live.insert(p.pid);
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (live.contains(it.key()))
            ++it;
        else
            it = cache_.erase(it);
    }
    QList<const AgentProcess*> misses;
    for (const auto& p : procs) {
        const auto it = cache_.constFind(p.pid);
        if (it == cache_.constEnd() || it->startedAt != p.startedAt) misses.append(&p);
    }
    if (!misses.isEmpty()) {
        const ProcTable table = source_ ? source_() : ProcTable();
        for (const AgentProcess* p : misses) {
            const auto h = TerminalHost::hostFromTable(table, p->pid);
            if (h && isTerminal(h->kind)) lastTerminal_ = h->kind;
            cache_.insert(p->pid, Entry{p->startedAt, TerminalHost::sessionHost(h)});
        }
    }
    QHash<qint32, SessionHost> out;
    for (const auto& p : procs)
        out.insert(p.pid, cache_.value(p.pid).host);
    return out;
}

} // namespace vetra
