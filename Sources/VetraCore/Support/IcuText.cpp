#include "VetraCore/Support/IcuText.h"

namespace vetra::icutext {

uint32_t flagOptions(const QString& flags, bool withMultiline, bool withDotAll) {
    uint32_t options = 0;
    if (flags.contains(QLatin1Char('i'))) options |= UREGEX_CASE_INSENSITIVE;
    if (withMultiline && flags.contains(QLatin1Char('m'))) options |= UREGEX_MULTILINE;
    if (withDotAll && flags.contains(QLatin1Char('s'))) options |= UREGEX_DOTALL;
    return options;
}

std::unique_ptr<icu::RegexPattern> compile(const QString& pattern, uint32_t options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(alias(pattern), options, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

} // namespace vetra::icutext
