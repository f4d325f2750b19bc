#include "VetraCore/Music/SongTitle.h"

#include "VetraCore/Support/JSRegex.h"

#include <QRegularExpression>
#include <QStringList>

namespace vetra::SongTitle {

namespace {

const JSRe& noise() {
    static const JSRe re(QStringLiteral("\\s*[\\(\\[\u3010]\\s*(?:[^\\)\\]\u3011]*\\b)?(?:official|lyrics?|audio|video|"
                                        "visuali[sz]er|4k|hd|hq|mv|m/v|clip officiel|videoclip)\\b[^\\)\\]\u3011]*"
                                        "[\\)\\]\u3011]"),
                         QStringLiteral("i"));
    return re;
}

const JSRe& tail() {
    static const JSRe re(QStringLiteral("\\s*[\\|\uFF5C]\\s*[^\\|\uFF5C]*$|\\s+[-\u2013\u2014]\\s*(?:official\\s+)?"
                                        "(?:music\\s+)?(?:lyric\\s+)?(?:video|audio|visuali[sz]er)\\s*$"),
                         QStringLiteral("i"));
    return re;
}

bool trimmable(QChar c) {
    return c == u' ' || c == u'-' || c == QChar(0x2013) || c == QChar(0x2014) || c == u'|';
}

// White space squashed to single spaces, then spaces, dashes and bars trimmed at both ends.
QString tidy(const QString& text) {
    const QString joined = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
    qsizetype a = 0, b = joined.size();
    while (a < b && trimmable(joined[a])) ++a;
    while (b > a && trimmable(joined[b - 1])) --b;
    return joined.mid(a, b - a);
}

} // namespace

Clean clean(const QString& title, const QString& channel) {
    QString s = noise().replaceAll(title, QString());
    s = tail().replaceAll(s, QString());
    s = tidy(s);
    for (const QString& sep : {QStringLiteral(" - "), QStringLiteral(" \u2013 "), QStringLiteral(" \u2014 ")}) {
        const qsizetype at = s.indexOf(sep);
        if (at < 0) continue;
        const QString left = tidy(s.left(at));
        const QString right = tidy(s.mid(at + sep.size()));
        if (!left.isEmpty() && !right.isEmpty()) return {right, left};
    }
    if (s.isEmpty()) s = tidy(title);
    return {s, artist(channel)};
}

QString artist(const QString& channel) {
    QString a = tidy(channel);
    if (a.endsWith(QStringLiteral(" - Topic"))) a.chop(8);
    if (a.size() >= 5 && a.toUpper().endsWith(QStringLiteral("VEVO"))) {
        a.chop(4);
        if (!a.contains(u' ')) {
            QString split;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (i > 0 && a[i].isUpper() && a[i - 1].isLower()) split += u' ';
                split += a[i];
            }
            a = split;
        }
    }
    return tidy(a);
}

} // namespace vetra::SongTitle
