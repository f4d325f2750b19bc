#include "VetraCore/Sync/SeedRows.h"

#include "VetraCore/Support/JSRegex.h"

#include <QSet>

namespace vetra::SeedRows {

namespace {

QString key(const QString& title, const QString& source, const QString& note) {
    return title + QChar(u'\0') + source + QChar(u'\0') + note;
}

const QSet<QString>& keys() {
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const Row& r : webSeedRows()) s.insert(key(r.title, r.source, r.note));
        return s;
    }();
    return set;
}

std::optional<QString> looseMember(const JSONObject& record, const char* name) {
    const auto v = lookupMember(record, QString::fromLatin1(name));
    if (!v) return std::nullopt;
    return v->looseString();
}

} // namespace

const QList<Row>& webSeedRows() {
    static const QList<Row> rows{
        {QStringLiteral("Reply about the Kore Systems PO"), QStringLiteral("Gmail"), QStringLiteral("Two threads since Thursday")},
        {QStringLiteral("Send headcount numbers for the offsite"), QStringLiteral("Gmail"),
         QStringLiteral("Needed to confirm the offsite room block")},
        {QStringLiteral("Block 2:00 PM for the launch review"), QStringLiteral("Calendar"),
         QStringLiteral("Deck is yours, moved from Tuesday")},
        {QStringLiteral("Review PR 218, the notch curve easing"), QStringLiteral("GitHub"), QStringLiteral("412 lines added")},
        {QStringLiteral("Read the note on the memory schema"), QStringLiteral("Obsidian"), QStringLiteral("Edited yesterday")},
        {QStringLiteral("Cancel the unused Vercel project"), QStringLiteral("Gmail"), QStringLiteral("Invoice due Friday")},
    };
    return rows;
}

bool isWebSeedRow(const std::optional<QString>& title, const std::optional<QString>& source,
                  const std::optional<QString>& note) {
    static const QSet<QString> titles = [] {
        QSet<QString> t;
        for (const Row& r : webSeedRows()) t.insert(r.title);
        return t;
    }();
    if (!titles.contains(title.value_or(QString()))) return false;
    return keys().contains(key(title.value_or(QString()), source.value_or(QString()), note.value_or(QString())));
}

bool isSyncTestRow(const std::optional<QString>& title) {
    if (!title) return false;
    // ICU's \b follows the Unicode word boundaries with the "u" flag's default rules.
    const QString t = title->trimmed();
    if (!t.startsWith(QLatin1String("SYNC E2E"))) return false;
    static const JSRe re(QStringLiteral("^SYNC E2E\\b"));
    return re.test(t);
}

bool isLeakedRow(const std::optional<QString>& title, const std::optional<QString>& source,
                 const std::optional<QString>& note) {
    return isWebSeedRow(title, source, note) || isSyncTestRow(title);
}

bool isLeakedRow(const JSONObject& record) {
    return isLeakedRow(looseMember(record, "title"), looseMember(record, "source"), looseMember(record, "note"));
}

} // namespace vetra::SeedRows
