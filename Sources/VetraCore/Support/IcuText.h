#pragma once

// Internal to VetraCore: the bridge between QString and ICU. Both hold UTF-16, so text is
// handed to ICU as a read-only alias without copying and offsets stay UTF-16 offsets.

#include <QString>

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace vetra::icutext {

// A read-only ICU view of the QString's UTF-16 data; valid while the QString lives unchanged.
inline icu::UnicodeString alias(const QString& text) {
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.constData()),
                              static_cast<int32_t>(text.size()));
}

inline QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Engine options of the JavaScript flag letters i, m and s, each found anywhere in the text.
uint32_t flagOptions(const QString& flags, bool withMultiline = true, bool withDotAll = true);

// Compiles a pattern; nothing when ICU rejects it.
std::unique_ptr<icu::RegexPattern> compile(const QString& pattern, uint32_t options);

} // namespace vetra::icutext
