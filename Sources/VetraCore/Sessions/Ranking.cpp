#include "VetraCore/Sessions/Ranking.h"

#include "VetraCore/Support/Text.h"

#include <algorithm>
#include <QSet>

namespace vetra::Ranking {

int rank(LiveActivity a) {
    switch (a) {
    case LiveActivity::thinking:
    case LiveActivity::tool:
        return 0;
    case LiveActivity::waiting:
        return 1;
    case LiveActivity::idle:
        return 2;
    case LiveActivity::asleep:
        return 3;
    case LiveActivity::finished:
        return 4;
    }
    return 4;
}

namespace {

std::optional<QString> firstQuestion(const std::optional<QList<LiveQuestion>>& qs) {
    if (!qs || qs->isEmpty()) return std::nullopt;
    return qs->first().text;
}

bool sameHost(const std::optional<SessionHost>& a, const std::optional<SessionHost>& b) {
    if (!a || !b) return !a && !b;
    return a->app == b->app && a->exact == b->exact;
}

bool sameOne(const LiveSession& a, const LiveSession& b) {
    return a.id == b.id && a.activity == b.activity && a.waitKey == b.waitKey &&
           a.waitingFor == b.waitingFor && a.detail == b.detail && a.folder == b.folder &&
           a.tokens == b.tokens && a.turns == b.turns && a.said == b.said && a.plan == b.plan &&
           a.call == b.call && firstQuestion(a.questions) == firstQuestion(b.questions) &&
           sameHost(a.host, b.host) && tailMark(a) == tailMark(b) && a.color == b.color && a.pid == b.pid;
}

} // namespace

void sort(QList<LiveSession>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), [](const LiveSession& a, const LiveSession& b) {
        const int ra = rank(a.activity), rb = rank(b.activity);
        if (ra != rb) return ra < rb;
        return a.lastActivityAt > b.lastActivityAt;
    });
}

void assignColors(QList<LiveSession>& sessions) {
    const auto& palette = SessionColors::all();
    QSet<QString> given;
    for (auto& s : sessions) {
        const QString wanted = SessionColors::forSession(s.id);
        QString color = wanted;
        if (given.contains(wanted)) {
            const auto it = std::find(palette.begin(), palette.end(), wanted);
            const int g = it == palette.end() ? 0 : int(it - palette.begin());
            for (int step = 1; step <= 4; ++step) {
                const QString& c = palette[std::size_t((g + step) % 5)];
                if (!given.contains(c)) {
                    color = c;
                    break;
                }
            }
        }
        s.color = color;
        given.insert(color);
    }
}

bool same(const QList<LiveSession>& a, const QList<LiveSession>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameOne(a[i], b[i])) return false;
    return true;
}

QString tailMark(const LiveSession& session) {
    if (session.tail.isEmpty()) return QString();
    const LiveTailItem& last = session.tail.last();
    return QString::number(session.tail.size()) + u'|' +
           (last.at ? QString::number(*last.at, 'g', 17) : QString()) + u'|' + rawValue(last.kind) + u'|' +
           QString::number(Text::graphemeCount(last.text));
}

} // namespace vetra::Ranking
