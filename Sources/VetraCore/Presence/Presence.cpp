#include "VetraCore/Presence/Presence.h"

#include "VetraCore/Support/Text.h"

#include "VetraCore/Presence/PresenceWords.h"

namespace vetra {

Presence::Presence(int maxKeys) : maxKeys_(maxKeys) {}

bool Presence::remember(const QString& key) {
    if (saidSet_.contains(key)) return false;
    said_.append(key);
    saidSet_.insert(key);
    if (said_.size() > maxKeys_) saidSet_.remove(said_.takeFirst());
    return true;
}

QList<Notice> Presence::observe(const QList<LiveSession>& sessions) {
    QSet<QString> met;
    QList<Notice> notices;
    for (const LiveSession& s : sessions) {
        met.insert(s.id);
        // The activity at the previous list; idle stands in for "not seen", which can never
        // end in a finished notice.
        const LiveActivity previous = last_.value(s.id, LiveActivity::idle);
        last_.insert(s.id, s.activity);

        const bool worksNow = PresenceWords::isWorking(s);
        const bool workedBefore = working_.contains(s.id);
        if (worksNow) {
            working_.insert(s.id);
        } else {
            working_.remove(s.id);
            if (s.lineKey) restedOn_.insert(s.id, *s.lineKey);
        }

        const QString line = s.lineKey.value_or(QString());
        const QString waitKey = s.activity == LiveActivity::waiting && s.waitKey && !s.waitKey->isEmpty()
                                    ? QStringLiteral("wait:") + s.id + QLatin1Char('|') + *s.waitKey
                                    : QString();
        const QString arriveKey = QStringLiteral("arrive:") + s.id + QLatin1Char('|') + line;
        const QString finishKey = QStringLiteral("finish:") + s.id + QLatin1Char('|') + line;

        if (!baselined_) {
            if (!waitKey.isEmpty()) remember(waitKey);
            if (worksNow) remember(arriveKey);
            continue;
        }

        bool arrival = false;
        if (worksNow && !workedBefore) {
            const auto rested = restedOn_.constFind(s.id);
            const bool sameLine = s.lineKey && rested != restedOn_.constEnd() && *rested == *s.lineKey;
            if (!sameLine && !remembered(arriveKey)) arrival = remember(arriveKey);
        }

        Notice n;
        n.id = s.id;
        n.title = Text::leftToRight(s.folder); // the agent's, drawn as the ask card draws it
        n.color = s.color;
        if (!waitKey.isEmpty() && !remembered(waitKey)) {
            remember(waitKey);
            n.kind = Notice::Kind::waiting;
            n.sub = PresenceWords::waitNotice(s);
            n.waitingFor = s.waitingFor;
            n.arriving = arrival;
            n.key = waitKey;
            notices.append(n);
        } else if (arrival) {
            n.kind = Notice::Kind::arrival;
            n.sub = displayName(s.agent) + QStringLiteral(" is on it");
            n.key = arriveKey;
            notices.append(n);
        } else if (s.activity == LiveActivity::finished &&
                   (previous == LiveActivity::thinking || previous == LiveActivity::tool) &&
                   !remembered(finishKey)) {
            remember(finishKey);
            n.kind = Notice::Kind::finished;
            n.sub = displayName(s.agent) + QStringLiteral(" session ended");
            n.key = finishKey;
            notices.append(n);
        }
    }
    for (auto it = last_.begin(); it != last_.end();) {
        if (met.contains(it.key())) {
            ++it;
            continue;
        }
        working_.remove(it.key());
        it = last_.erase(it);
    }
    baselined_ = true;
    return notices;
}

} // namespace vetra
