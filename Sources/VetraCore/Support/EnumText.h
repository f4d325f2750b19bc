#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vetra {

// The one form for an enumeration's text: a table of (case, raw text) rows, in the cases'
// order, read both ways. Plain C++, so the hook tool can use it without Qt.
//
//   constexpr EnumRow<WaitReason> kWaitReasons[] = {{WaitReason::approval, "approval"}, ...};
//   QString rawValue(WaitReason r) { return QString::fromLatin1(enumText(kWaitReasons, r)); }
template <class E> struct EnumRow {
    E value;
    const char* text;
};

// The row's text; "" for a case missing from the table.
template <class E, std::size_t N> constexpr const char* enumText(const EnumRow<E> (&rows)[N], E value) {
    for (const auto& row : rows)
        if (row.value == value) return row.text;
    return "";
}

// The case whose text is exactly `text` (case-sensitive), or nothing.
template <class E, std::size_t N>
constexpr std::optional<E> enumFromText(const EnumRow<E> (&rows)[N], std::string_view text) {
    for (const auto& row : rows)
        if (text == row.text) return row.value;
    return std::nullopt;
}

} // namespace vetra
