#include "VetraCore/Day/Meeting.h"

#include "VetraCore/Support/JSRegex.h"

#include <QList>

namespace vetra::Meeting {

namespace {

struct MeetingPattern {
    MeetingKind kind;
    JSRegex re;
};

// A link ends at white space, a quote, an angle bracket or a closing parenthesis.
const QList<MeetingPattern>& meetingPatterns() {
    static const QList<MeetingPattern> patterns = [] {
        const QString link = QStringLiteral(R"re([^\s"'<>)])re");
        const QString i = QStringLiteral("i");
        return QList<MeetingPattern>{
            {MeetingKind::meet, JSRegex(QStringLiteral(R"re(https://meet\.google\.com/[a-z0-9-]+(?:\?%1*)?)re").arg(link), i)},
            {MeetingKind::zoom,
             JSRegex(QStringLiteral(R"re(https://(?:[a-z0-9-]+\.)*zoom\.us/(?:j|my|w|s)/%1+)re").arg(link), i)},
            {MeetingKind::teams,
             JSRegex(QStringLiteral(R"re(https://teams\.microsoft\.com/(?:l/meetup-join|meet)/%1+)re").arg(link), i)},
            {MeetingKind::teams, JSRegex(QStringLiteral(R"re(https://teams\.live\.com/meet/%1+)re").arg(link), i)},
            {MeetingKind::webex,
             JSRegex(QStringLiteral(
                         R"re(https://(?:[a-z0-9-]+\.)*webex\.com/(?:meet/|join/|[a-z0-9-]+/j\.php\?|wbxmjs/joinservice/)%1+)re")
                         .arg(link),
                     i)},
        };
    }();
    return patterns;
}

const JSRegex& trailingPunct() {
    static const JSRegex re(QStringLiteral("[.,;]+$"));
    return re;
}

} // namespace

std::optional<Link> findLink(const QList<std::optional<QString>>& texts) {
    for (const auto& maybe : texts) {
        if (!maybe || maybe->isEmpty()) continue;
        QString text = *maybe;
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        for (const MeetingPattern& p : meetingPatterns()) {
            const auto m = p.re.first(text);
            if (!m) continue;
            QString url = text.mid(m->index, m->length);
            if (const auto tail = trailingPunct().first(url)) url.truncate(tail->index);
            return Link{url, p.kind};
        }
    }
    return std::nullopt;
}

MeetingKind kindOf(const QString& url) {
    for (const MeetingPattern& p : meetingPatterns())
        if (p.re.test(url)) return p.kind;
    return MeetingKind::other;
}

QString joinLabel(std::optional<MeetingKind> kind) {
    switch (kind.value_or(MeetingKind::other)) {
    case MeetingKind::meet:
        return QStringLiteral("Join Meet");
    case MeetingKind::zoom:
        return QStringLiteral("Join Zoom");
    case MeetingKind::teams:
        return QStringLiteral("Join Teams");
    case MeetingKind::webex:
        return QStringLiteral("Join Webex");
    case MeetingKind::other:
        break;
    }
    return QStringLiteral("Join");
}

} // namespace vetra::Meeting
