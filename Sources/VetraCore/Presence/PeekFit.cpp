#include "VetraCore/Presence/PeekFit.h"

#include "VetraCore/Support/Text.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <climits>
#include <cmath>

namespace vetra {
namespace PeekFit {

namespace {

const QString ellipsis = QString(QChar(0x2026));

QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

QSet<QString> charSet(const QString& chars) {
    QSet<QString> set;
    for (const QString& g : graphemes(chars))
        set.insert(g);
    return set;
}

const QSet<QString>& closers() {
    static const QSet<QString> set = charSet(QStringLiteral(
        "\u3001\u3002\uFF0C\uFF0E\uFF01\uFF1F\uFF1A\uFF1B\u300D\u300F\uFF09\u3011\u3009\u300B\u3015\uFF5D"
        "\u2026\u30FC\u3005,.!?:;)]}'\"\u2019\u201D"));
    return set;
}

const QSet<QString>& openers() {
    static const QSet<QString> set =
        charSet(QStringLiteral("\u300C\u300E\uFF08\u3010\u3008\u300A\u3014\uFF5B([\"'\u2018\u201C"));
    return set;
}

const QSet<QString>& trailingSet() {
    static const QSet<QString> set = charSet(QStringLiteral(",;:.!?-\u2013\u2014\u00B7/|("));
    return set;
}

const QSet<QString>& soft() {
    static const QSet<QString> set = charSet(QStringLiteral("/\\-_.:@"));
    return set;
}

const QSet<QString>& dangling() {
    static const QSet<QString> set{
        QStringLiteral("a"),    QStringLiteral("an"),    QStringLiteral("the"),   QStringLiteral("of"),
        QStringLiteral("for"),  QStringLiteral("to"),    QStringLiteral("in"),    QStringLiteral("on"),
        QStringLiteral("at"),   QStringLiteral("by"),    QStringLiteral("with"),  QStringLiteral("from"),
        QStringLiteral("into"), QStringLiteral("onto"),  QStringLiteral("as"),    QStringLiteral("this"),
        QStringLiteral("that"), QStringLiteral("these"), QStringLiteral("those"), QStringLiteral("my"),
        QStringLiteral("your"), QStringLiteral("our"),   QStringLiteral("its"),   QStringLiteral("their")};
    return set;
}

bool isSpaceChar(const QString& g) { return !g.isEmpty() && g.front().isSpace(); }

QString squashAll(const QString& text) { return Text::squash(text, INT_MAX); }

QString join(const QList<Atom>& atoms, qsizetype from, qsizetype to) {
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        if (i > from && atoms[i].spaced) out += QLatin1Char(' ');
        out += atoms[i].text;
    }
    return out;
}

// Takes the next greedy line off the front of the atoms; counts a split word.
QString takeLine(QList<Atom>& atoms, double width, const Measure& measure, int& splits) {
    qsizetype taken = 0;
    while (taken < atoms.size() && measure(join(atoms, 0, taken + 1)) <= width)
        ++taken;
    if (taken > 0) {
        const QString line = join(atoms, 0, taken);
        atoms.remove(0, taken);
        if (!atoms.isEmpty()) atoms.first().spaced = false;
        return line;
    }
    auto [head, tail] = splitWord(atoms.first().text, width, measure, QString());
    ++splits;
    if (tail.isEmpty())
        atoms.removeFirst();
    else
        atoms.first() = Atom{tail, false};
    return head;
}

} // namespace

bool isCJK(const QString& character) {
    for (char32_t u : character.toUcs4()) {
        if ((u >= 0x1100 && u <= 0x11FF) || (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3130 && u <= 0x318F) ||
            (u >= 0x31F0 && u <= 0x31FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) ||
            (u >= 0x20000 && u <= 0x2FA1F))
            return true;
    }
    return false;
}

QString stripTrailing(const QString& text) {
    QStringList chars = graphemes(text);
    while (!chars.isEmpty() && (isSpaceChar(chars.last()) || trailingSet().contains(chars.last())))
        chars.removeLast();
    return chars.join(QString());
}

QList<Atom> tokenize(const QString& text) {
    QList<Atom> atoms;
    bool open = false;
    qsizetype openIndex = -1;
    bool pendingSpace = false;
    for (const QString& ch : graphemes(text)) {
        if (isSpaceChar(ch)) {
            open = false;
            pendingSpace = true;
            continue;
        }
        if (closers().contains(ch) && !atoms.isEmpty() && !pendingSpace) {
            atoms.last().text += ch;
        } else if (isCJK(ch)) {
            const bool joinOpener = open && graphemes(atoms[openIndex].text).size() == 1 &&
                                    openers().contains(atoms[openIndex].text);
            if (joinOpener) {
                atoms[openIndex].text += ch;
            } else {
                atoms.append(Atom{ch, pendingSpace && !atoms.isEmpty()});
                openIndex = atoms.size() - 1;
            }
            open = openers().contains(ch);
        } else {
            if (!open) {
                atoms.append(Atom{QString(), pendingSpace && !atoms.isEmpty()});
                openIndex = atoms.size() - 1;
                open = true;
            }
            atoms[openIndex].text += ch;
        }
        pendingSpace = false;
    }
    return atoms;
}

std::pair<QString, QString> splitWord(const QString& word, double width, const Measure& measure,
                                      const QString& suffix) {
    const QStringList chars = graphemes(word);
    const qsizetype c = chars.size();
    qsizetype k = 0;
    for (qsizetype i = 1; i <= c - 1; ++i) {
        if (measure(chars.mid(0, i).join(QString()) + suffix) <= width)
            k = i;
        else
            break;
    }
    const qsizetype e = k < 2 ? 1 : k;
    qsizetype cut = std::min(e, c);
    for (qsizetype p = e - 1; p >= e / 2 && p >= 0; --p) {
        if (p < c && soft().contains(chars[p])) {
            cut = p + 1;
            break;
        }
    }
    return {chars.mid(0, cut).join(QString()), chars.mid(cut).join(QString())};
}

std::optional<QString> softHead(const QString& word, const std::function<bool(const QString&)>& fits) {
    const QStringList chars = graphemes(word);
    const qsizetype c = chars.size();
    if (c <= 4) return std::nullopt;
    for (qsizetype len = c - 1; len >= 4; --len) {
        if (!soft().contains(chars[len - 1])) continue;
        const QString head = chars.mid(0, len).join(QString());
        if (fits(head)) return head;
    }
    return std::nullopt;
}

std::optional<std::pair<QStringList, int>> wrap(QList<Atom> atoms, double width, int lines,
                                                const Measure& measure) {
    QStringList out;
    int splits = 0;
    while (!atoms.isEmpty()) {
        if (out.size() >= lines) return std::nullopt;
        out.append(takeLine(atoms, width, measure, splits));
    }
    return std::make_pair(out, splits);
}

QString ellipsize(const QList<Atom>& atoms, double width, const Measure& measure) {
    const auto fits = [&](const QString& s) { return measure(s) <= width; };
    qsizetype m = 0;
    for (qsizetype i = 1; i <= atoms.size(); ++i) {
        if (fits(stripTrailing(join(atoms, 0, i)) + ellipsis))
            m = i;
        else
            break;
    }
    if (m == 0) {
        const auto [head, tail] = splitWord(atoms.first().text, width, measure, ellipsis);
        return stripTrailing(head) + ellipsis;
    }
    if (m < atoms.size() && measure(atoms[m].text) > width) {
        const QString prefix = join(atoms, 0, m) + (atoms[m].spaced ? QStringLiteral(" ") : QString());
        const auto head = softHead(
            atoms[m].text, [&](const QString& h) { return fits(prefix + stripTrailing(h) + ellipsis); });
        if (head) return prefix + stripTrailing(*head) + ellipsis;
    }
    while (m > 1 && dangling().contains(atoms[m - 1].text.toLower()) &&
           !atoms[m - 2].text.endsWith(QLatin1Char(':')))
        --m;
    const QString joined = stripTrailing(join(atoms, 0, m));
    if (joined.isEmpty()) return atoms.first().text + ellipsis;
    return joined + ellipsis;
}

QString ellipsizeTail(const QList<Atom>& atoms, double width, const Measure& measure) {
    const qsizetype n = atoms.size();
    qsizetype keep = 0;
    for (qsizetype b = 1; b <= n; ++b) {
        if (measure(ellipsis + join(atoms, n - b, n)) <= width)
            keep = b;
        else
            break;
    }
    if (keep > 0) return ellipsis + join(atoms, n - keep, n);
    const QStringList chars = graphemes(atoms.last().text);
    qsizetype m = 1;
    while (m + 1 <= chars.size() &&
           measure(ellipsis + chars.mid(chars.size() - (m + 1)).join(QString())) <= width)
        ++m;
    return ellipsis + chars.mid(std::max<qsizetype>(0, chars.size() - m)).join(QString());
}

Fit fitText(const QString& text, double width, const Measure& measure, int lines, Keep keep) {
    const int n = lines >= 2 ? lines : 1;
    const QString s = squashAll(text);
    if (s.isEmpty()) return {};
    if (measure(s) <= width) return {{s}, false};
    QList<Atom> atoms = tokenize(s);
    if (keep == Keep::end && n == 1) return {{ellipsizeTail(atoms, width, measure)}, true};
    if (n >= 2) {
        if (auto first = wrap(atoms, width, n, measure)) {
            if (first->second > 0) return {first->first, false};
            const int k = static_cast<int>(first->first.size());
            double lo = std::floor(width / k);
            double hi = width;
            QStringList best = first->first;
            while (hi - lo > 1) {
                const double mid = std::floor((lo + hi) * 0.5);
                const auto again = wrap(atoms, mid, k, measure);
                bool ok = again && again->second == 0;
                if (ok)
                    for (const QString& l : again->first)
                        if (measure(l) > mid) ok = false;
                if (ok) {
                    best = again->first;
                    hi = mid;
                } else {
                    // A width between whole points leaves mid stuck on lo once the two
                    // are less than two apart: nothing narrower is left to try.
                    if (mid <= lo) break;
                    lo = mid;
                }
            }
            return {best, false};
        }
    }
    QStringList out;
    int splits = 0;
    while (out.size() < n - 1 && !atoms.isEmpty())
        out.append(takeLine(atoms, width, measure, splits));
    if (!atoms.isEmpty()) {
        const QString last = join(atoms, 0, atoms.size());
        // Kept at its end, the last line drops what stands before what fits of the rest.
        out.append(measure(last) <= width ? last
                   : keep == Keep::end    ? ellipsizeTail(atoms, width, measure)
                                          : ellipsize(atoms, width, measure));
    }
    return {out, true};
}

QString dropProject(const QString& text, const QString& project) {
    const QString p = squashAll(project);
    if (Text::graphemeCount(p) < 2) return text;
    const QString e = QRegularExpression::escape(p);
    const QRegularExpression re(
        QStringLiteral("^((?:[\\p{L}][\\p{L} ]{0,20}:\\s+)?)(?:\\[") + e + QStringLiteral("\\]|\\(") + e +
            QStringLiteral("\\)|") + e + QStringLiteral("\\s*[:>|\u00B7\u2013\u2014-]+)\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid()) return text;
    QString result = squashAll(text);
    result.replace(re, QStringLiteral("\\1"));
    QString trimmed = result;
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
        trimmed.chop(1);
    while (!trimmed.isEmpty() &&
           (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
        trimmed.remove(0, 1);
    if (trimmed.isEmpty()) return text;
    return result;
}

PeekLines fitPeek(const QString& title, const QString& sub, double width, const Measure& measureTitle,
                  const Measure& measureSub, int subLines, Keep titleKeep, Keep subKeep) {
    const Fit t = fitText(title, width, measureTitle, 1, titleKeep);
    const QString squashed = squashAll(sub);
    Fit f = fitText(squashed, width, measureSub, subLines, subKeep);
    if (f.shortened || f.lines.size() > 1) {
        const QString dropped = dropProject(squashed, title);
        if (dropped != squashed) {
            const Fit again = fitText(dropped, width, measureSub, subLines, subKeep);
            if (f.shortened || again.lines.size() < f.lines.size()) f = again;
        }
    }
    return {t.lines.isEmpty() ? QString() : t.lines.first(), f.lines, t.shortened || f.shortened};
}

} // namespace PeekFit
} // namespace vetra
