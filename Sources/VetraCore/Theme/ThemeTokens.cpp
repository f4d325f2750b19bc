#include "VetraCore/Theme/ThemeTokens.h"

#include "VetraCore/Theme/ThemeTables.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vetra {

namespace {

struct BaseTables {
    QStringList names;
    TokenTable columns[4];
    TokenTable lightShadows, monoLightShadows, darkShadows;
};

TokenTable fromPairs(const std::vector<ThemeTables::Pair>& rows) {
    TokenTable t;
    t.reserve(int(rows.size()));
    for (const auto& [k, v] : rows) t.insert(k, v);
    return t;
}

const BaseTables& base() {
    // Function-local statics are initialised once, safely from any thread.
    static const BaseTables tables = [] {
        BaseTables t;
        for (const auto& row : ThemeTables::baseRows()) {
            t.names << row.token;
            for (int i = 0; i < 4; ++i) t.columns[i].insert(row.token, row.values[size_t(i)]);
        }
        t.lightShadows = fromPairs(ThemeTables::lightShadowRows());
        t.monoLightShadows = fromPairs(ThemeTables::monoLightShadowRows());
        t.darkShadows = fromPairs(ThemeTables::darkShadowRows());
        return t;
    }();
    return tables;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Optional sign then decimal digits, fitting 64 bits.
std::optional<qint64> parseInteger(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

std::optional<double> parseDecimal(const QString& text) {
    if (text.isEmpty() || isBlank(text.front()) || isBlank(text.back())) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok) return std::nullopt;
    return v;
}

// "%02X" of a whole number as printf shows a 32-bit unsigned value, so out-of-range
// channels keep their odd but stable text instead of being clamped.
QString hex2(qint64 v) { return QString::asprintf("%02X", unsigned(quint32(v))); }

} // namespace

namespace ThemeTokens {

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

const QStringList& tokenNames() { return base().names; }
const TokenTable& light() { return base().columns[0]; }
const TokenTable& monoLight() { return base().columns[1]; }
const TokenTable& dark() { return base().columns[2]; }
const TokenTable& monoDark() { return base().columns[3]; }
const TokenTable& lightShadows() { return base().lightShadows; }
const TokenTable& monoLightShadows() { return base().monoLightShadows; }
const TokenTable& darkShadows() { return base().darkShadows; }
const TokenTable& monoDarkShadows() { return base().darkShadows; }

const TokenTable& colors(ThemeName name, ThemeStyle style) {
    const bool mono = style == ThemeStyle::mono;
    if (name == ThemeName::dark) return mono ? monoDark() : dark();
    return mono ? monoLight() : light();
}

const TokenTable& shadows(ThemeName name, ThemeStyle style) {
    if (name == ThemeName::dark) return darkShadows();
    return style == ThemeStyle::mono ? monoLightShadows() : lightShadows();
}

RGBA rgba(const QString& colour) {
    QString s = trimBlanks(colour);
    if (s.startsWith(u'#')) s.remove(0, 1);
    if (s.size() != 6 && s.size() != 8) return {};
    quint64 value = 0;
    for (QChar c : s) {
        int d;
        if (c >= u'0' && c <= u'9') d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f') d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c.unicode() - u'A' + 10;
        else return {};
        value = value * 16 + quint64(d);
    }
    auto channel = [&](int shift) { return double((value >> shift) & 0xFF) / 255.0; };
    if (s.size() == 6) return {channel(16), channel(8), channel(0), 1.0};
    return {channel(24), channel(16), channel(8), channel(0)};
}

QString grey(const QString& colour) {
    const RGBA c = rgba(colour);
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    double y = 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    y = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
    const auto v = qint64(std::round(std::clamp(y, 0.0, 1.0) * 255.0));
    const auto a = qint64(std::round(c.a * 255.0));
    if (a == 255) return QStringLiteral("#") + hex2(v) + hex2(v) + hex2(v);
    return QStringLiteral("#") + hex2(v) + hex2(v) + hex2(v) + hex2(a);
}

std::optional<QString> normalize(const QString& css) {
    const QString s = trimBlanks(css).toLower();
    if (s.startsWith(u'#')) return s.toUpper();
    if (!s.startsWith(QStringLiteral("rgba(")) || !s.endsWith(u')')) return std::nullopt;
    const QString inner = s.mid(5, s.size() - 6);
    QStringList pieces;
    for (const QString& p : inner.split(u',', Qt::SkipEmptyParts)) pieces << trimBlanks(p);
    if (pieces.size() != 4) return std::nullopt;
    qint64 channels[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = parseInteger(pieces[i]);
        if (!v) return std::nullopt;
        channels[i] = *v;
    }
    const auto alpha = parseDecimal(pieces[3]);
    // A non-finite or absurd alpha has no whole-number form; refuse it rather than overflow.
    if (!alpha || !std::isfinite(*alpha) || std::fabs(*alpha * 255.0) > 1e15) return std::nullopt;
    const auto a = qint64(std::round(*alpha * 255.0));
    return QStringLiteral("#") + hex2(channels[0]) + hex2(channels[1]) + hex2(channels[2]) + hex2(a);
}

} // namespace ThemeTokens

namespace {

std::optional<ThemeShadow> parsePart(const QString& raw) {
    QString part = ThemeTokens::trimBlanks(raw);
    qsizetype from = part.indexOf(QStringLiteral("rgba("));
    qsizetype length;
    if (from >= 0) {
        const qsizetype close = part.indexOf(u')', from);
        if (close < 0) return std::nullopt;
        length = close - from + 1;
    } else {
        from = part.indexOf(u'#');
        if (from < 0) return std::nullopt;
        qsizetype end = part.indexOf(u' ', from);
        if (end < 0) end = part.size();
        length = end - from;
    }
    const QString colour = part.mid(from, length);
    part.remove(from, length);
    QStringList words = part.split(u' ', Qt::SkipEmptyParts);

    ThemeShadow shadow;
    if (!words.isEmpty() && words.front() == QStringLiteral("inset")) {
        shadow.inset = true;
        words.removeFirst();
    }
    QList<double> numbers;
    for (QString w : words) {
        w.remove(QStringLiteral("px"));
        const auto v = parseDecimal(w);
        // A word that is not a finite number counts as 0.
        numbers << ((v && std::isfinite(*v)) ? *v : 0.0);
    }
    if (numbers.size() < 2) return std::nullopt;
    const auto normalized = ThemeTokens::normalize(colour);
    if (!normalized) return std::nullopt;
    shadow.color = *normalized;
    shadow.x = numbers[0];
    shadow.y = numbers[1];
    shadow.blur = numbers.size() > 2 ? numbers[2] : 0;
    shadow.spread = numbers.size() > 3 ? numbers[3] : 0;
    return shadow;
}

} // namespace

QList<ThemeShadow> ThemeShadow::parse(const QString& list) {
    const QString text = ThemeTokens::trimBlanks(list);
    QList<ThemeShadow> out;
    if (text.isEmpty() || text == QStringLiteral("none")) return out;
    QStringList parts;
    QString current;
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        if (c == u',' && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    for (const QString& p : parts)
        if (auto s = parsePart(p)) out << *s;
    return out;
}

} // namespace vetra
