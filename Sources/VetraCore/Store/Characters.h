#pragma once

#include <QString>

namespace vetra {

// User-perceived characters (grapheme clusters): an emoji with modifiers or a letter with
// combining marks counts as one, so cutting text never splits a character.
qsizetype characterCount(const QString& text);
// The first `count` user-perceived characters of `text` (all of it when shorter).
QString firstCharacters(const QString& text, qsizetype count);

} // namespace vetra
