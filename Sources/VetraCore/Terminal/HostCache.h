#pragma once

#include "VetraCore/Sessions/AgentProcess.h"
#include "VetraCore/Terminal/TerminalHost.h"

#include <functional>
#include <optional>
#include <QHash>

namespace vetra {

// The host of each agent process, looked up once per process (pid and start time) and
// kept while it lives. Owned by the session watcher and used only on its thread.
class HostCache {
public:
    // Reads the whole process table; called only when some process is new.
    using TableSource = std::function<ProcTable()>;

    explicit HostCache(TableSource source);

    QHash<qint32, SessionHost> hosts(const QList<AgentProcess>& procs);
    // The last terminal (not editor) seen hosting an agent.
    std::optional<HostKind> lastTerminal() const { return lastTerminal_; }

private:
    struct Entry {
        double startedAt = 0;
        SessionHost host;
    };
    TableSource source_;
    QHash<qint32, Entry> cache_;
    std::optional<HostKind> lastTerminal_;
};

} // namespace vetra
