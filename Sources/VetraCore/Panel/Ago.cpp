#include "VetraCore/Panel/Ago.h"

#include <cmath>

namespace vetra {

QString Ago::text(std::optional<double> since, double now) {
    if (!since) return {};
    const double s = (now - *since) / 1000.0;
    if (!(s >= 60)) return QStringLiteral("now");
    if (s < 3600) return QString::number(qint64(std::trunc(s / 60))) + u'm';
    if (s < 86400) return QString::number(qint64(std::trunc(s / 3600))) + u'h';
    return QString::number(qint64(std::trunc(s / 86400))) + u'd';
}

QString Ago::tokens(qint64 count) {
    if (count > 999999) return QString::asprintf("%.1fM", double(count) / 1000000.0);
    if (count < 1000) return QString::number(count);
    return QString::number(count / 1000) + u'k';
}

QString moodState(const LiveSession& session) {
    switch (session.activity) {
    case LiveActivity::idle:
    case LiveActivity::asleep:
        return QStringLiteral("sleepy");
    case LiveActivity::thinking:
        return QStringLiteral("thinking");
    case LiveActivity::tool: {
        static const QStringList editing{QStringLiteral("Edit"), QStringLiteral("Write"), QStringLiteral("MultiEdit"),
                                         QStringLiteral("NotebookEdit")};
        if (!session.tool || editing.contains(*session.tool)) return QStringLiteral("working");
        return QStringLiteral("tool");
    }
    case LiveActivity::waiting:
        return QStringLiteral("waiting");
    case LiveActivity::finished:
        return QStringLiteral("done");
    }
    return QStringLiteral("sleepy");
}

} // namespace vetra
