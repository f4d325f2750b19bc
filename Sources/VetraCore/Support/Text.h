#pragma once

#include "VetraCore/Support/JSONValue.h"
#include <optional>

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vetra {

// Shortening and tidying of text for display. Limits count user-perceived characters
// (grapheme clusters), never bytes or UTF-16 units.
namespace Text {

// Number of user-perceived characters.
qsizetype graphemeCount(const QString& text);
// The first n user-perceived characters (the whole text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype n);
// The last n user-perceived characters (the whole text when it has fewer).
QString graphemeSuffix(const QString& text, qsizetype n);

// Last path component; trailing "/" are dropped first while more than one character remains.
QString basename(const QString& path);
// One line: white-space runs collapse to one inner space, none at the ends; stops as soon as
// more than `limit` characters were produced.
QString squash(const QString& text, int limit);
// squash() cut to at most n characters, ending in "…" when cut. n must be at least 1.
QString trim(const QString& text, int n);
// Several lines: CR LF and CR become LF, blank runs collapse to one blank line, inner runs of
// blanks and tabs to one space; at most n characters, cut at a word in the last fifth.
QString tidy(const QString& text, int n);

// Percent-encodes every character except Unicode letters, marks and digits (kept as they are,
// whatever their script) and the ASCII marks in `keep`: each is written as its UTF-8 bytes,
// "%" and two upper-case hex digits each ("a b:c" with keep "-" gives "a%20b%3Ac").
QString percentEncodeAlnum(const QString& text, QStringView keep);

// Text from outside (an agent's command, a file name) made safe to show beside the app's
// own words. Characters that change how the text around them reads without being seen
// themselves are shown instead, in characters every face the app ships can draw: a line
// break as the pilcrow "¶" (and a pilcrow of the text as "[U+00B6]", so the mark always
// means a break), a tab as a space, other controls, bidirectional controls and invisible
// format characters by their code ("[U+000D]", "[U+202E]"). So are characters that draw
// nothing or look like a space without being one (the default-ignorable code points, Hangul
// fillers, the braille blank, the other spaces); a run of one such character is one mark with
// its count ("[U+3164 ×88]"), and a run of more than eight plain spaces is shown by its count
// too, so no padding hides what follows it. Zero-width (non-)joiners are kept between two
// characters outside ASCII, and variation selectors after one, where scripts and emoji need them.
QString revealed(const QString& text);
// revealed() text wrapped in a first-strong isolate (U+2068 … U+2069), so its direction
// cannot reorder the words around it.
QString isolated(const QString& text);
// revealed() text drawn strictly left to right, character by character in the order it is
// stored: each word in a left-to-right override (U+202D … U+202C), the whole in a
// left-to-right isolate (U+2066 … U+2069). A command, a path or a tool name then reads in the
// order a shell reads it whatever letters it holds (a right-to-left word is spelled out left
// to right, digits and marks beside it stay where they are), also when it is wrapped
// between words, and it cannot reorder the words around it.
QString leftToRight(const QString& text);
// Text revealed already (and perhaps shortened) wrapped as leftToRight() wraps it.
QString keptLeftToRight(const QString& shown);
// The text with the embeddings, overrides and isolates it leaves open closed at its end, so
// what is appended to it (a shortened name's own words) stands outside them.
QString closeMarks(const QString& text);

// The way every view shows what an agent or an ask supplied, so a name, a folder or a command
// reads the same wherever it is drawn: revealed and held left to right (`leftToRight`).
// A name from outside set among the app's own words (an agent's tool or folder in a title or
// a sentence): as `leftToRight`, shortened to a title's room, and set in quotation marks
// unless it is a plain name, so nothing of it reads as the app's words. Quotation marks of
// the name itself are spelled out, so it cannot close ours.
QString quotedName(const QString& name);
// What a card or a row shows of a long text (revealed already): all of it when short, else
// its head and its tail around " … ", so what follows padding is seen before answering.
QString headAndTail(const QString& text);
// A command as a card or a row shows it: revealed, head and tail, held left to right.
QString shownCommand(const QString& command);
// Lines cut from one text (wrapped, or shortened in the middle) made to stand alone, as each
// is drawn alone: the isolates and overrides open where a line starts are opened again at its
// start, those it leaves open are closed at its end, and a closer left with nothing to close
// is dropped. A line wrapped inside a word keeps that word's override.
QStringList standAlone(const QStringList& lines);
// Text of several lines (a plan, a question) revealed line by line: its line breaks stay
// breaks, everything else `revealed` shows is shown, and each line stands in an isolate
// of its own, so no line reorders what is drawn beside it.
QStringList revealedLines(const QString& text);

} // namespace Text

// Readers of loosely typed JSON values, as a general-purpose parser hands them out, where
// the caller does not know the kind in advance. Undefined and null count as nothing.
namespace JSON {

std::optional<QString> str(const QJsonValue& value);
std::optional<double> num(const QJsonValue& value);
bool isTrue(const QJsonValue& value);

// The same over values converted to QVariant (QJsonDocument::toVariant and friends).
std::optional<QString> str(const QVariant& value);
std::optional<double> num(const QVariant& value);
bool isTrue(const QVariant& value);

// The same over the application's own JSON values (a missing member is nothing).
std::optional<QString> str(const std::optional<JSONValue>& value);
std::optional<double> num(const std::optional<JSONValue>& value);
bool isTrue(const std::optional<JSONValue>& value);

} // namespace JSON

// A switch for development-only behaviour; always off, and nothing depends on it.
namespace DevHooks {
inline constexpr bool on = false;
}

// JavaScript built-ins with their exact results: lengths and indexes in UTF-16 code units,
// regular expressions with the flag letters g, i and m, fixed-decimal formatting and en-US
// digit grouping. Stateless; patterns are compiled on every call.
namespace JSFormat {

qsizetype length(const QString& text);
// Without white space and line breaks at both ends.
QString trim(const QString& text);
// Without trailing white space and line terminators, one grapheme at a time.
QString trimEnd(const QString& text);
// UTF-16 range [start, end) after String.prototype.slice's index rules.
QString slice(const QString& text, qsizetype start, std::optional<qsizetype> end = std::nullopt);
// The first match, or every match with "g", replaced by the template ($n groups, \ escapes).
// A pattern that does not compile leaves the text unchanged.
QString replace(const QString& text, const QString& pattern, const QString& replacement,
                const QString& flags = QString());
// The first match and its groups (absent where a group took no part); nothing when there is
// no match or the pattern does not compile. Only "i" is read from the flags.
std::optional<QList<std::optional<QString>>> match(const QString& text, const QString& pattern,
                                                   const QString& flags = QString());
// -1, 0 or 1 under the en_US collation, case and diacritics counting.
int localeCompare(const QString& a, const QString& b);
// Math.round: halves go up towards positive infinity; non-finite values unchanged.
double round(double x);
// Number.prototype.toFixed: exact halves round away from zero.
QString toFixed(double x, int digits);
// Digits in groups of three separated by ",".
QString grouped(qint64 n);
inline QString grouped(int n) { return grouped(qint64(n)); }
// Grouped integer part and at most three decimals.
QString grouped(double x);

} // namespace JSFormat

} // namespace vetra
