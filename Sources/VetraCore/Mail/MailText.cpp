#include "VetraCore/Mail/MailText.h"

namespace vetra {

const QList<MailText::Section>& MailText::sections() {
    static const QList<Section> list = {{QStringLiteral("now"), QStringLiteral("Now")},
                                        {QStringLiteral("today"), QStringLiteral("Today")},
                                        {QStringLiteral("thisWeek"), QStringLiteral("This week")},
                                        {QStringLiteral("waitingOnMe"), QStringLiteral("Waiting on me")},
                                        {QStringLiteral("fyi"), QStringLiteral("FYI")},
                                        {QStringLiteral("suspicious"), QStringLiteral("Suspicious")}};
    return list;
}

const QMap<Urgency, QString>& MailText::urgencyLabel() {
    static const QMap<Urgency, QString> labels = {{Urgency::now, QStringLiteral("Now")},
                                                  {Urgency::today, QStringLiteral("Today")},
                                                  {Urgency::this_week, QStringLiteral("This week")},
                                                  {Urgency::someday, QStringLiteral("Someday")},
                                                  {Urgency::ignore, QStringLiteral("Ignore")}};
    return labels;
}

} // namespace vetra
