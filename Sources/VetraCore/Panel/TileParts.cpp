#include "VetraCore/Panel/TileParts.h"

#include <QStringList>

namespace vetra::TileParts {

QString initials(const QString& name) {
    QStringList words;
    QString word;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) words.append(word);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // A character, not a UTF-16 unit: keep a surrogate pair whole.
        const QString& w = words[i];
        out += w.at(0).isHighSurrogate() && w.size() > 1 ? w.left(2) : w.left(1);
    }
    return out.isEmpty() ? QStringLiteral("?") : out.toUpper();
}

quint32 fnv1a(const QByteArray& bytes) {
    quint32 h = 2166136261u;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

QString avatarTint(const QString& name, const QString& key) {
    static const char* const tints[] = {"ink-pink", "ink-blue", "ink-green", "ink-amber", "ink-teal"};
    const QString seed = (key.isEmpty() ? name : key).toLower();
    return QString::fromLatin1(tints[fnv1a(seed.toUtf8()) % 5]);
}

} // namespace vetra::TileParts
