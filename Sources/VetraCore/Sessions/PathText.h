#pragma once

#include <optional>
#include <QString>

namespace vetra {

// Small path and name helpers shared by the transcript readers.
namespace PathText {

// The text with %XX escapes decoded as UTF-8; nothing when an escape is malformed or the
// bytes are not valid UTF-8.
std::optional<QString> percentDecoded(const QString& text);

} // namespace PathText

} // namespace vetra
