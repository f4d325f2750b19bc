#include "VetraCore/Support/IcuText.h"
#include "VetraCore/Support/Text.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdio>
#include <unicode/coll.h>
#include <unicode/uchar.h>

namespace vetra::JSFormat {
namespace {

// The white-space-and-newline set of trim(): space separators, tab and the line breaks.
bool isTrimmable(char32_t c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLineTerminator(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

char32_t scalarAt(const QString& text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

qsizetype clampIndex(qsizetype index, qsizetype n) {
    return index < 0 ? std::max<qsizetype>(n + index, 0) : std::min(index, n);
}

QString printFixed(double x, int digits) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, x);
    return QString::fromLatin1(buffer);
}

QString groupDigits(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out += digits.at(i);
        const qsizetype left = n - i - 1;
        if (left > 0 && left % 3 == 0) out += QLatin1Char(',');
    }
    return out;
}

} // namespace

qsizetype length(const QString& text) { return text.size(); }

QString trim(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        const char32_t c = scalarAt(text, start);
        if (!isTrimmable(c)) break;
        start += c > 0xFFFF ? 2 : 1;
    }
    while (end > start) {
        qsizetype at = end - 1;
        if (text.at(at).isLowSurrogate() && at > start && text.at(at - 1).isHighSurrogate()) --at;
        if (!isTrimmable(scalarAt(text, at))) break;
        end = at;
    }
    return text.mid(start, end - start);
}

QString trimEnd(const QString& text) {
    if (text.isEmpty()) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = finder.toPreviousBoundary();
        if (start < 0) break;
        const char32_t first = scalarAt(text, start);
        if (!u_isUWhiteSpace(static_cast<UChar32>(first)) && !isLineTerminator(first)) break;
        end = start;
    }
    return text.left(end);
}

QString slice(const QString& text, qsizetype start, std::optional<qsizetype> end) {
    const qsizetype n = text.size();
    const qsizetype from = clampIndex(start, n);
    qsizetype to = end ? clampIndex(*end, n) : n;
    if (to < from) to = from;
    return text.mid(from, to - from);
}

QString replace(const QString& text, const QString& pattern, const QString& replacement,
                const QString& flags) {
    auto compiled = icutext::compile(pattern, icutext::flagOptions(flags, true, false));
    if (!compiled) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icutext::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString templ = icutext::alias(replacement);
    const icu::UnicodeString result = flags.contains(QLatin1Char('g')) ? matcher->replaceAll(templ, status)
                                                                       : matcher->replaceFirst(templ, status);
    if (U_FAILURE(status)) return text;
    return icutext::toQString(result);
}

std::optional<QList<std::optional<QString>>> match(const QString& text, const QString& pattern,
                                                   const QString& flags) {
    auto compiled = icutext::compile(pattern, icutext::flagOptions(flags, false, false));
    if (!compiled) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = icutext::alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find(0, status) || U_FAILURE(status)) return std::nullopt;
    QList<std::optional<QString>> groups;
    for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
        const int32_t s = matcher->start(g, status);
        const int32_t e = matcher->end(g, status);
        if (U_FAILURE(status) || s < 0) {
            groups.append(std::nullopt);
            status = U_ZERO_ERROR;
        } else {
            groups.append(text.mid(s, e - s));
        }
    }
    return groups;
}

int localeCompare(const QString& a, const QString& b) {
    // One collator per thread: compare() is cheap, creating a collator is not.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("en_US"), status));
        if (U_FAILURE(status)) c.reset();
        return c;
    }();
    if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compare(icutext::alias(a), icutext::alias(b), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

double round(double x) {
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

QString toFixed(double x, int digits) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    digits = std::max(digits, 0);
    const QString plain = printFixed(x, digits);
    // printf rounds exact halves to even; JavaScript rounds them away from zero.
    const QString wide = printFixed(std::fabs(x), 60);
    const qsizetype point = wide.indexOf(QLatin1Char('.'));
    if (point < 0) return plain;
    const QString rest = wide.mid(point + 1 + digits);
    if (rest.isEmpty() || rest.at(0) != QLatin1Char('5')) return plain;
    for (qsizetype i = 1; i < rest.size(); ++i)
        if (rest.at(i) != QLatin1Char('0')) return plain;
    const double away = std::nextafter(x, x < 0 ? -HUGE_VAL : HUGE_VAL);
    return printFixed(away, digits);
}

QString grouped(qint64 n) {
    const quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    const QString digits = groupDigits(QString::number(magnitude));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString grouped(double x) {
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9e15) return grouped(static_cast<qint64>(x));
    QString s = toFixed(std::fabs(x), 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 whole = (point < 0 ? s : s.left(point)).toLongLong(&ok);
    QString out = grouped(ok ? whole : qint64(0));
    if (point >= 0) out += QLatin1Char('.') + s.mid(point + 1);
    return x < 0 ? QLatin1Char('-') + out : out;
}

} // namespace vetra::JSFormat
