#include "VetraCore/Store/Characters.h"

#include <QTextBoundaryFinder>

namespace vetra {

namespace {

// Offset just past the `count`-th character, or -1 when the text has fewer.
qsizetype endOfCharacters(const QString& text, qsizetype count, qsizetype* counted) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    qsizetype position = 0;
    while (n < count) {
        position = finder.toNextBoundary();
        if (position < 0) break;
        ++n;
    }
    if (counted) *counted = n;
    return n == count ? position : -1;
}

} // namespace

qsizetype characterCount(const QString& text) {
    qsizetype counted = 0;
    endOfCharacters(text, text.size() + 1, &counted);
    return counted;
}

QString firstCharacters(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    const qsizetype end = endOfCharacters(text, count, nullptr);
    return end < 0 ? text : text.left(end);
}

} // namespace vetra
