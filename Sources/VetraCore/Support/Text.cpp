#include "VetraCore/Support/Text.h"

#include <QTextBoundaryFinder>

#include <cmath>

#include <unicode/uchar.h>

namespace vetra {
namespace {

// Calls fn(start, length) for every grapheme cluster in order; stops when fn returns false.
template <typename Fn> void eachGrapheme(const QString& text, Fn fn) {
    if (text.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        if (!fn(start, next - start)) return;
        start = next;
    }
}

char32_t firstScalar(const QString& text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)); }

// Drops trailing code points with the Unicode White_Space property.
QString chopWhiteSpace(QString text) {
    qsizetype end = text.size();
    while (end > 0) {
        qsizetype at = end - 1;
        if (text.at(at).isLowSurrogate() && at > 0 && text.at(at - 1).isHighSurrogate()) --at;
        if (!isWhiteSpace(firstScalar(text, at))) break;
        end = at;
    }
    text.truncate(end);
    return text;
}

QString trimWhiteSpace(const QString& text) {
    QString tail = chopWhiteSpace(text);
    qsizetype start = 0;
    while (start < tail.size()) {
        const char32_t c = firstScalar(tail, start);
        if (!isWhiteSpace(c)) break;
        start += c > 0xFFFF ? 2 : 1;
    }
    return tail.mid(start);
}

} // namespace

namespace Text {

qsizetype graphemeCount(const QString& text) {
    qsizetype count = 0;
    eachGrapheme(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString graphemePrefix(const QString& text, qsizetype n) {
    if (n <= 0) return QString();
    qsizetype taken = 0;
    qsizetype end = text.size();
    eachGrapheme(text, [&](qsizetype start, qsizetype) {
        if (taken == n) {
            end = start;
            return false;
        }
        ++taken;
        return true;
    });
    return text.left(end);
}

QString graphemeSuffix(const QString& text, qsizetype n) {
    if (n <= 0) return QString();
    const qsizetype skip = graphemeCount(text) - n;
    if (skip <= 0) return text;
    return text.mid(graphemePrefix(text, skip).size());
}

QString basename(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

namespace {

// A character that draws nothing or draws as a blank though it is no space a shell splits at:
// the default-ignorable code points (Hangul fillers among them), the other fillers that draw
// nothing in most faces, and the spaces other than the plain one.
bool drawsNothing(uint cp) {
    if (cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 || cp == 0x2800) return true;
    if (u_hasBinaryProperty(UChar32(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
    return cp != 0x20 && QChar::category(char32_t(cp)) == QChar::Separator_Space;
}

bool variationSelector(uint cp) { return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF); }

// Plain spaces in a row up to this many are kept as they are (a plan's indent); a longer run
// is shown by its count, so what follows it stays near.
constexpr qsizetype spacesKept = 8;

} // namespace

QString revealed(const QString& text) {
    // Code points in order, so surrogate pairs stay whole.
    const QList<uint> points = text.toUcs4();
    QString out;
    out.reserve(text.size());
    const auto plainNeighbour = [&](qsizetype i) {
        if (i < 0 || i >= points.size()) return false;
        const uint cp = points[i];
        return cp >= 0x80 && QChar::category(char32_t(cp)) != QChar::Other_Format &&
               QChar::category(char32_t(cp)) != QChar::Other_Control && !drawsNothing(cp);
    };
    const auto code = [](uint cp) { return QStringLiteral("[U+%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper(); };
    // A run of one invisible character is one mark with its count, so a padding of them can
    // neither push what follows out of sight nor pass for blank space.
    const auto coded = [&](qsizetype& i) {
        qsizetype n = 1;
        while (i + n < points.size() && points[i + n] == points[i]) ++n;
        out += code(points[i]);
        if (n > 1) out += QStringLiteral(" \u00D7") + QString::number(n);
        out += QLatin1Char(']');
        i += n - 1;
    };
    for (qsizetype i = 0; i < points.size(); ++i) {
        const uint cp = points[i];
        // A line break is the pilcrow, which every face the app ships has (the control
        // pictures are in few fonts, and a missing one would look like any unknown character);
        // a pilcrow of the text itself is spelled out, so the mark always means a break.
        if (cp == u'\n' || cp == 0x2028 || cp == 0x2029 || cp == 0x85) {
            out += QChar(0x00B6);
            continue;
        }
        if (cp == 0x00B6) {
            coded(i);
            continue;
        }
        if (cp == u'\t') {
            out += QLatin1Char(' ');
            continue;
        }
        if (cp == u' ') {
            qsizetype n = 1;
            while (i + n < points.size() && points[i + n] == u' ') ++n;
            if (n <= spacesKept) {
                out += QString(n, QLatin1Char(' '));
            } else {
                out += QStringLiteral(" [U+0020 \u00D7") + QString::number(n) + QStringLiteral("] ");
            }
            i += n - 1;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) {
            coded(i);
            continue;
        }
        const QChar::Category category = QChar::category(char32_t(cp));
        const bool joiner = cp == 0x200C || cp == 0x200D;
        // Joiners between two letters outside ASCII, and a variation selector after one, shape
        // scripts and emoji: they stay.
        if ((joiner && plainNeighbour(i - 1) && plainNeighbour(i + 1)) || (variationSelector(cp) && plainNeighbour(i - 1))) {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i]), 1);
            continue;
        }
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || drawsNothing(cp)) {
            coded(i);
            continue;
        }
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i]), 1);
    }
    return out;
}

QString isolated(const QString& text) { return QChar(0x2068) + revealed(text) + QChar(0x2069); }

QString keptLeftToRight(const QString& shown) {
    // An override inside the isolate: an isolate alone still lets the bidirectional algorithm
    // turn a run of right-to-left letters around, with the digits and marks beside them
    // ("cat א > ב" would show the two names swapped and the redirection reversed). Each word
    // has an override of its own, so a line wrapped between two words still reads in order.
    QString out;
    out.reserve(shown.size() + shown.size() / 2 + 4);
    out += QChar(0x2066);
    bool inWord = false;
    for (const QChar ch : shown) {
        const bool space = ch.isSpace();
        if (!space && !inWord) out += QChar(0x202D);
        if (space && inWord) out += QChar(0x202C);
        inWord = !space;
        out += ch;
    }
    if (inWord) out += QChar(0x202C);
    out += QChar(0x2069);
    return out;
}

QString leftToRight(const QString& text) { return keptLeftToRight(revealed(text)); }

QString closeMarks(const QString& text) {
    // What stands open, innermost last: 'e' an embedding or override, 'i' an isolate. A pop
    // closes the innermost embedding inside the innermost isolate; a closing isolate also
    // ends every embedding opened inside it.
    QString open;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C)) open += QLatin1Char('e');
        else if (c >= 0x2066 && c <= 0x2068) open += QLatin1Char('i');
        else if (c == 0x202C && open.endsWith(QLatin1Char('e'))) open.chop(1);
        else if (c == 0x2069 && open.contains(QLatin1Char('i'))) open.truncate(open.lastIndexOf(QLatin1Char('i')));
    }
    QString out = text;
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        out += open[i] == QLatin1Char('e') ? QChar(0x202C) : QChar(0x2069);
    return out;
}

QString quotedName(const QString& name) {
    // The most characters a title shows of a plain name, and of one that needs quotation marks
    // (it holds spaces, marks or line breaks, which no tool name needs), so the title's own
    // words around it (the folder, the closing question mark) still fit.
    constexpr int plainMost = 20, quotedMost = 12;
    QString shown = revealed(name);
    static const QString plainMarks = QStringLiteral("_-.:@+/");
    bool plain = !shown.isEmpty();
    for (const QChar ch : shown)
        if (ch.unicode() >= 0x80 || !(ch.isLetterOrNumber() || plainMarks.contains(ch))) {
            plain = false;
            break;
        }
    const int most = plain ? plainMost : quotedMost;
    if (graphemeCount(shown) > most) shown = graphemePrefix(shown, most - 1) + QChar(0x2026);
    if (plain) return keptLeftToRight(shown);
    shown.replace(QChar(0x201C), QStringLiteral("[U+201C]"));
    shown.replace(QChar(0x201D), QStringLiteral("[U+201D]"));
    return QChar(0x201C) + keptLeftToRight(shown) + QChar(0x201D);
}

QString headAndTail(const QString& text) {
    // The cut stands apart, so it reads as one and a card can wrap at it.
    constexpr int most = 90, head = 46, tail = 32;
    if (graphemeCount(text) <= most) return text;
    return graphemePrefix(text, head) + QStringLiteral(" … ") + graphemeSuffix(text, tail);
}

QString shownCommand(const QString& command) { return keptLeftToRight(headAndTail(revealed(command))); }

QStringList revealedLines(const QString& text) {
    QStringList out;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool br = c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
        if (!br) {
            line += text[i];
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        out.append(isolated(line));
        line.clear();
    }
    out.append(isolated(line));
    return out;
}

QStringList standAlone(const QStringList& lines) {
    const auto isolate = [](char16_t c) { return c >= 0x2066 && c <= 0x2068; };
    const auto embedding = [](char16_t c) { return c >= 0x202A && c <= 0x202E && c != 0x202C; };
    // What stands open, outermost first, as the openers themselves.
    QString open;
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        QString kept = open;
        for (const QChar ch : line) {
            const char16_t c = ch.unicode();
            if (isolate(c) || embedding(c)) {
                open += ch;
            } else if (c == 0x202C) {
                // A pop closes the innermost embedding, never past an isolate.
                if (open.isEmpty() || isolate(open.back().unicode())) continue;
                open.chop(1);
            } else if (c == 0x2069) {
                // An isolate's end also ends every embedding opened inside it.
                qsizetype at = open.size() - 1;
                while (at >= 0 && !isolate(open[at].unicode())) --at;
                if (at < 0) continue;
                open.truncate(at);
            }
            kept += ch;
        }
        for (qsizetype i = open.size() - 1; i >= 0; --i)
            kept += isolate(open[i].unicode()) ? QChar(0x2069) : QChar(0x202C);
        out.append(kept);
    }
    return out;
}

QString squash(const QString& text, int limit) {
    QString out;
    qsizetype produced = 0;
    bool gap = false;
    eachGrapheme(text, [&](qsizetype start, qsizetype length) {
        if (produced > limit) return false;
        if (isWhiteSpace(firstScalar(text, start))) {
            gap = true;
            return true;
        }
        if (gap && !out.isEmpty()) {
            out += QLatin1Char(' ');
            ++produced;
        }
        gap = false;
        out += QStringView(text).mid(start, length);
        ++produced;
        return true;
    });
    return out;
}

QString trim(const QString& text, int n) {
    const QString s = squash(text, n);
    if (graphemeCount(s) <= n) return s;
    return graphemePrefix(s, n - 1) + QChar(0x2026);
}

QString tidy(const QString& text, int n) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QStringList lines = t.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QString folded;
        folded.reserve(line.size());
        bool inRun = false;
        for (QChar c : line) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                if (!inRun) folded += QLatin1Char(' ');
                inRun = true;
            } else {
                folded += c;
                inRun = false;
            }
        }
        line = chopWhiteSpace(folded);
    }
    t = lines.join(QLatin1Char('\n'));
    while (t.contains(QLatin1String("\n\n\n")))
        t.replace(QLatin1String("\n\n\n"), QLatin1String("\n\n"));
    t = trimWhiteSpace(t);

    if (graphemeCount(t) <= n) return t;
    QString cut = graphemePrefix(t, n - 1);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= 0 && static_cast<double>(graphemeCount(cut.left(space))) > 0.8 * n) cut.truncate(space);
    return chopWhiteSpace(cut) + QChar(0x2026);
}

QString percentEncodeAlnum(const QString& text, QStringView keep) {
    QString out;
    out.reserve(text.size());
    static constexpr char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const bool kept = QChar::isLetterOrNumber(c) || QChar::isMark(c) ||
                          (c < 0x80 && keep.contains(QChar(char16_t(c))));
        if (kept) {
            out += QStringView(text).mid(i, width);
        } else {
            for (const char byte : QStringView(text).mid(i, width).toUtf8()) {
                const auto b = static_cast<unsigned char>(byte);
                out += QLatin1Char('%');
                out += QLatin1Char(hex[b >> 4]);
                out += QLatin1Char(hex[b & 0xF]);
            }
        }
        i += width;
    }
    return out;
}

} // namespace Text

namespace JSON {

std::optional<QString> str(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    QString s = value.toString();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<double> num(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

bool isTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }

std::optional<QString> str(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    QString s = value.toString();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

std::optional<double> num(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    default:
        return std::nullopt;
    }
}

bool isTrue(const QVariant& value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

std::optional<QString> str(const std::optional<JSONValue>& value) {
    auto s = value ? value->string() : std::nullopt;
    if (!s || s->isEmpty()) return std::nullopt;
    return s;
}

std::optional<double> num(const std::optional<JSONValue>& value) {
    auto d = value ? value->number() : std::nullopt;
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

bool isTrue(const std::optional<JSONValue>& value) { return value && value->boolValue() == true; }

} // namespace JSON

} // namespace vetra
