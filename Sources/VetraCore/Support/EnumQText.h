#pragma once

#include "VetraCore/Support/EnumText.h"

#include <optional>
#include <QString>

namespace vetra {

// The EnumRow tables read as QStrings: `rawValue` and `parse…` of an enumeration are one line
// each over its table.
template <class E, std::size_t N> QString rawText(const EnumRow<E> (&rows)[N], E value) {
    return QString::fromLatin1(enumText(rows, value));
}

template <class E, std::size_t N> std::optional<E> parseText(const EnumRow<E> (&rows)[N], const QString& raw) {
    return enumFromText(rows, raw.toStdString());
}

} // namespace vetra
