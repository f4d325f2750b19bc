#include "VetraCore/Sessions/Assembler.h"

#include "VetraCore/Sessions/Processes.h"
#include "VetraCore/Sessions/Ranking.h"
#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <QMap>
#include <QSet>

namespace vetra::Assembler {

namespace {

bool isSubagent(const IndexedTranscript& e) { return e.state && e.state->subagent == true; }

} // namespace

QString unslug(const QString& slug) {
    if (!slug.startsWith(u'-')) return slug;
    QString out = slug;
    out.replace(u'-', u'/');
    return out;
}

QStringList shortlist(const QList<IndexedTranscript>& index, const QList<AgentProcess>& procs, double now) {
    QSet<QString> ids, projectKeys, folderKeys;
    for (const auto& p : procs) {
        if (p.resumeId) ids.insert(*p.resumeId);
        if (p.sessionId) ids.insert(*p.sessionId);
        if (p.cwd) {
            projectKeys.insert(rawValue(p.agent) + u':' + Processes::projectSlug(*p.cwd));
            folderKeys.insert(rawValue(p.agent) + u':' + *p.cwd);
        }
    }
    QMap<QString, QList<const IndexedTranscript*>> groups; // ordered by key
    for (const auto& e : index) {
        if (isSubagent(e)) continue;
        const QString agent = rawValue(e.agent) + u':';
        const bool candidate = (e.slug && projectKeys.contains(agent + *e.slug)) ||
                               (!e.slug && folderKeys.contains(agent + e.cwd)) || now - e.mtimeMs <= warmMs ||
                               ids.contains(e.id);
        if (candidate) groups[agent + (e.slug ? *e.slug : e.cwd)].append(&e);
    }
    QStringList out;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        auto& list = it.value();
        std::stable_sort(
            list.begin(), list.end(),
            [](const IndexedTranscript* a, const IndexedTranscript* b) { return a->mtimeMs > b->mtimeMs; });
        for (qsizetype i = 0; i < list.size(); ++i)
            if (i < 4 || ids.contains(list[i]->id)) out.append(list[i]->path);
    }
    return out;
}

Output assemble(const QList<IndexedTranscript>& shortlisted, const QList<AgentProcess>& procs,
                const QHash<qint32, CliStatusFile>& cliFiles, double lastProcessAt,
                const QHash<QString, Derive::WaitHold>& holds, double now, const QString& home) {
    QHash<QString, const IndexedTranscript*> byPath;
    QList<TranscriptRef> refs;
    for (const auto& e : shortlisted) {
        if (isSubagent(e) || byPath.contains(e.path)) continue;
        byPath.insert(e.path, &e);
        refs.append(e.ref());
    }
    const auto pairs = Processes::pair(procs, refs, now, warmMs);

    Output out;
    QList<double> wakes;
    const auto wakeIfLater = [&](double t) {
        if (t > now) wakes.append(t);
    };
    const TranscriptState empty;
    for (const Pairing& pr : pairs) {
        const IndexedTranscript* entry = pr.transcript ? byPath.value(pr.transcript->path) : nullptr;
        const TranscriptState& st = entry && entry->state ? *entry->state : empty;
        const AgentProcess* p = pr.proc ? &*pr.proc : nullptr;

        DeriveOptions o;
        o.now = now;
        if (entry) o.touchedAt = entry->mtimeMs;
        const AgentKind agent = p ? p->agent : (pr.transcript ? pr.transcript->agent : AgentKind::claude);
        o.toolsUnlogged = toolsUnlogged(agent);
        if (p) {
            o.alive = true;
            o.startedAt = p->startedAt;
            if (p->shells) o.shellRunning = *p->shells > 0;
            o.procSeenAt = lastProcessAt;
            o.procExact = pr.exact.value_or(true);
            const auto f = cliFiles.constFind(p->pid);
            if (f != cliFiles.constEnd() && f->status && pr.transcript && f->sessionId &&
                *f->sessionId == pr.transcript->id)
                o.cli = CliState{*f->status, f->waitingFor, f->statusAt};
        } else {
            o.alive = entry && now - entry->mtimeMs < justNowMs;
        }

        const Derived derived = Derive::activity(st, o);
        if (const auto next = Derive::nextChange(st, o)) wakes.append(*next);
        if (!p && entry) {
            wakeIfLater(entry->mtimeMs + justNowMs);
            wakeIfLater(entry->mtimeMs + warmMs);
        }

        const QString cwd = p && p->cwd ? *p->cwd : (entry ? entry->cwd : home);
        const QString id =
            pr.transcript ? pr.transcript->id : QStringLiteral("pid:") + QString::number(p ? p->pid : 0);

        const auto held = holds.constFind(id);
        const auto [shown, hold] = Derive::confirmWait(
            derived, held == holds.constEnd() ? std::nullopt : std::optional<Derive::WaitHold>(*held),
            st.rev.value_or(0), now);
        if (hold) {
            out.holds.insert(id, *hold);
            wakeIfLater(hold->since + Derive::confirmMs);
        }

        const double h = entry ? entry->mtimeMs : 0;
        const double d = st.lastAt;
        double last = 0;
        if (p) {
            last = std::max({p->startedAt, d, h});
        } else {
            last = std::max(d, h);
            if (!(last > 0)) last = 0;
        }

        const auto words = Derive::readable(st, shown.activity, shown.waitingFor);

        LiveSession s;
        s.id = id;
        s.agent = agent;
        const QString base = Text::basename(cwd);
        s.folder = base.isEmpty() ? cwd : base;
        s.cwd = cwd;
        s.model = st.model;
        s.startedAt = p ? p->startedAt : last;
        s.lastActivityAt = last;
        s.tokens = st.tokens;
        s.turns = st.turns;
        s.partial = st.partial.value_or(false);
        s.activity = shown.activity;
        s.detail = shown.detail;
        s.tool = shown.tool;
        s.waitingFor = shown.waitingFor;
        s.waitKey = shown.waitKey;
        s.stopped = shown.error == true;
        s.color = SessionColors::forSession(id);
        if (p) s.pid = p->pid;
        s.source = !p ? LiveSession::Source::transcript
                      : (pr.transcript ? LiveSession::Source::both : LiveSession::Source::process);
        s.resumed = p && p->resumeId.has_value();
        s.tail = st.recent.value_or(QList<LiveTailItem>());
        if (p) s.host = p->host;
        s.said = words.said;
        s.questions = words.questions;
        s.plan = words.plan;
        s.call = words.call;
        s.lineKey = st.lastKey;
        out.sessions.append(s);
    }
    Ranking::sort(out.sessions);
    Ranking::assignColors(out.sessions);
    if (!wakes.isEmpty()) out.wakeAt = *std::min_element(wakes.begin(), wakes.end());
    return out;
}

} // namespace vetra::Assembler
