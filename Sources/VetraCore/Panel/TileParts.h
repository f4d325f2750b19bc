#pragma once

#include <QString>

namespace vetra {

// The pure side of the small parts tile bodies share.
namespace TileParts {

// Up to two initials of a name's first two words (letters and digits), upper-cased;
// "?" when it has none.
QString initials(const QString& name);
// The colour token of a mail sender: the key (else the name), lower-cased, FNV-1a hashed
// over its UTF-8 bytes, picks one of five inks.
QString avatarTint(const QString& name, const QString& key);
quint32 fnv1a(const QByteArray& bytes);

} // namespace TileParts

} // namespace vetra
