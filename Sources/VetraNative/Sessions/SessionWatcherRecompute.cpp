// The watcher's one pass from "something may have changed" to the current session list.

#include "VetraNative/Sessions/SessionWatcherEngine.h"

#include "VetraCore/Sessions/CursorSessions.h"
#include "VetraCore/Sessions/GeminiSessions.h"
#include "VetraCore/Sessions/OpenCodeStore.h"
#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Sessions/Ranking.h"
#include "VetraCore/Sessions/TailReader.h"

#include <QFile>

namespace vetra {

namespace {

constexpr qint64 kWholeChatMax = 32LL * 1024 * 1024;

} // namespace

void SessionWatcher::Engine::recompute() {
    if (stopped_) return;
    counters_.recomputes += 1;
    const double t = now();

    QStringList dirtyPaths;
    for (auto it = index_.cbegin(); it != index_.cend(); ++it)
        if (it->dirty) dirtyPaths.append(it.key());
    for (const QString& p : dirtyPaths)
        noteFile(p, true);

    readStatuses();

    if (opencodeDirty_) {
        opencodeDirty_ = false;
        opencode_.clear();
        for (const auto& e : OpenCodeStore::sessions(opencodeDB_, opencodeDirs_, t, Assembler::warmMs))
            opencode_.insert(e.path, e);
    }

    QHash<QString, IndexedTranscript> candidates = index_;
    for (auto it = opencode_.cbegin(); it != opencode_.cend(); ++it)
        candidates.insert(it.key(), *it);
    for (const auto& e : cursorEntries())
        candidates.insert(e.path, e);

    const QStringList shortlisted = Assembler::shortlist(candidates.values(), procs_, t);
    QList<TranscriptRef> refs;
    for (const QString& p : shortlisted)
        refs.append(candidates.value(p).ref());
    QSet<QString> readSet;
    pairedPaths_.clear();
    for (const auto& pr : Processes::pair(procs_, refs, t, Assembler::warmMs)) {
        if (pr.transcript) readSet.insert(pr.transcript->path);
        if (pr.transcript && pr.proc) pairedPaths_.insert(pr.transcript->path);
    }
    for (const QString& p : shortlisted) {
        const auto it = index_.constFind(p);
        if (it != index_.constEnd() && it->agent == AgentKind::codex) readSet.insert(p);
    }

    QList<IndexedTranscript> handed;
    for (const QString& p : shortlisted) {
        IndexedTranscript e = candidates.value(p);
        auto it = index_.find(p);
        if (it != index_.end() && readSet.contains(p) && (e.dirty || !e.state)) {
            fold(e);
            *it = e;
        }
        handed.append(e);
    }

    const Assembler::Output out =
        Assembler::assemble(handed, procs_, cliFiles_, lastProcessAt_, holds_, t, sys_.userHome);
    holds_ = out.holds;
    const auto shellCheck = bashNeedsSnapshot(handed, t);
    std::optional<double> wake = out.wakeAt;
    if (wake) wake = std::max(*wake, t + 50);
    armWake(wake, shellCheck);

    if (!Ranking::same(out.sessions, current_)) {
        counters_.publishes += 1;
        if (publish_) publish_(out.sessions);
    }
    current_ = out.sessions;
}

void SessionWatcher::Engine::fold(IndexedTranscript& e) {
    TranscriptState st = e.state.value_or(TranscriptState());
    const auto revBefore = st.rev;
    if (e.agent == AgentKind::gemini && e.path.endsWith(u".json")) {
        if (e.size <= kWholeChatMax) {
            QFile f(e.path);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                counters_.transcriptBytesRead += bytes.size();
                st = GeminiSessions::foldWhole(bytes);
            }
        }
    } else {
        if (!e.state) TailReader::prepareFirstRead(st, e.size);
        const qint64 from = st.offset;
        TailReader::consume(e.path, e.size, st, e.agent, TailReader::chunkMax);
        counters_.transcriptBytesRead += std::max<qint64>(0, st.offset - from);
    }
    if (untimed(e.agent) && st.rev != revBefore) {
        st.lastAt = e.mtimeMs;
        if (st.lastKind == LineKind::assistantTool) st.toolAt = e.mtimeMs;
        if (st.turnEnded == true) st.turnEndedAt = e.mtimeMs;
    }
    if (e.agent == AgentKind::gemini && st.sessionId) e.id = *st.sessionId;
    if (st.cwd) e.cwd = *st.cwd;
    e.state = st;
    e.dirty = false;
}

void SessionWatcher::Engine::readStatuses() {
    QHash<qint32, CliStatusFile> fresh;
    for (const auto& p : procs_) {
        if (p.agent != AgentKind::claude) continue;
        if (statusDirty_ && !statusDirty_->contains(p.pid)) {
            if (const auto it = cliFiles_.constFind(p.pid); it != cliFiles_.constEnd())
                fresh.insert(p.pid, *it);
            continue;
        }
        QFile f(statuses_ + u'/' + QString::number(p.pid) + QStringLiteral(".json"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (const auto file = Processes::trust(Processes::parseCliStatus(f.readAll()), p))
            fresh.insert(p.pid, *file);
    }
    cliFiles_ = fresh;
    statusDirty_ = QSet<qint32>();

    if (grokDirty_) {
        grokDirty_ = false;
        QFile f(grokActive_);
        grokOpen_ = f.open(QIODevice::ReadOnly) ? GrokSessions::parseActive(f.readAll())
                                                : QList<GrokSessions::Active>();
    }

    for (auto& p : procs_) {
        switch (p.agent) {
        case AgentKind::aider:
            p.sessionId = aiderFiles_.contains(p.pid)
                              ? std::optional<QString>(QStringLiteral("aider:") + aiderFiles_.value(p.pid))
                              : std::nullopt;
            break;
        case AgentKind::cursor:
            p.sessionId = QStringLiteral("cursor-cli:") + QString::number(p.pid);
            break;
        case AgentKind::grok: {
            p.sessionId.reset();
            for (const auto& a : grokOpen_)
                if (a.pid == p.pid) {
                    p.sessionId = a.sessionId;
                    break;
                }
            break;
        }
        default: {
            const auto it = cliFiles_.constFind(p.pid);
            p.sessionId = it != cliFiles_.constEnd() ? it->sessionId : std::nullopt;
        }
        }
    }
    procs_.erase(
        std::remove_if(procs_.begin(), procs_.end(),
                       [](const AgentProcess& p) { return p.agent == AgentKind::grok && !p.sessionId; }),
        procs_.end());
}

QList<IndexedTranscript> SessionWatcher::Engine::cursorEntries() const {
    QList<const AgentProcess*> cursors;
    for (const auto& p : procs_)
        if (p.agent == AgentKind::cursor) cursors.append(&p);
    QList<IndexedTranscript> out;
    for (const AgentProcess* p : cursors) {
        std::optional<double> written;
        if (p->cwd) {
            const auto it = cursorChatAt_.constFind(CursorSessions::chatHash(*p->cwd));
            if (it != cursorChatAt_.constEnd()) written = *it;
        }
        if (!written && cursors.size() == 1) {
            for (double at : cursorChatAt_)
                if (!written || at > *written) written = at;
        }
        if (written && *written < p->startedAt) written.reset();
        IndexedTranscript e;
        e.path = QStringLiteral("cursor-cli:") + QString::number(p->pid);
        e.id = e.path;
        e.agent = AgentKind::cursor;
        e.mtimeMs = written.value_or(p->startedAt);
        e.size = 0;
        e.state = CursorSessions::busyState(written);
        e.cwd = p->cwd.value_or(sys_.userHome);
        e.dirty = false;
        out.append(e);
    }
    return out;
}

std::optional<double> SessionWatcher::Engine::bashNeedsSnapshot(const QList<IndexedTranscript>& entries,
                                                                double t) const {
    std::optional<double> best;
    const auto offer = [&](double x) {
        if (!best || x < *best) best = x;
    };
    for (const auto& e : entries) {
        if (toolsUnlogged(e.agent)) {
            const TranscriptRef ref = e.ref();
            const AgentProcess* proc = nullptr;
            for (const auto& p : procs_)
                if (p.agent == e.agent && ((p.sessionId && *p.sessionId == e.id) ||
                                           (p.cwd && Processes::sameProject(ref, *p.cwd)))) {
                    proc = &p;
                    break;
                }
            if (proc) {
                double f = e.mtimeMs;
                if (e.state) f = std::max(f, e.state->lastAt);
                if (f > lastProcessAt_ && f > t - 60000) offer(std::max(t, f + 15000));
            }
        }
        if (e.state && e.state->lastKind == LineKind::assistantTool &&
            Derive::shellTools().contains(e.state->lastTool.value_or(QString())) && e.state->toolAt) {
            const TranscriptRef ref = e.ref();
            const AgentProcess* proc = nullptr;
            for (const auto& p : procs_)
                if ((p.sessionId && *p.sessionId == e.id) || (p.resumeId && *p.resumeId == e.id) ||
                    (p.cwd && Processes::sameProject(ref, *p.cwd))) {
                    proc = &p;
                    break;
                }
            if (!proc || cliFiles_.contains(proc->pid)) continue;
            const double toolAt = *e.state->toolAt;
            if (lastProcessAt_ < toolAt + 2000) {
                const double at = toolAt + 6000;
                if (at > t - 60000) offer(std::max(t, at));
            }
        }
    }
    return best;
}

} // namespace vetra
