#pragma once

#include "VetraCore/Support/EnumText.h"

#include <optional>
#include <QList>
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

// The table's cases in its order.
template <class E, std::size_t N> QList<E> enumCases(const EnumRow<E> (&rows)[N]) {
    QList<E> cases;
    for (const auto& row : rows)
        cases.append(row.value);
    return cases;
}

} // namespace vetra
