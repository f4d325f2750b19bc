#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringView>

namespace vetra::TabularDigits {

// Digits in tabular figures: each in a cell as wide as the font's widest digit, centred in it,
// so a time keeps its width, and its unchanged digits their places, as it ticks. The faces the
// app ships draw proportional digits, and this Qt offers no font feature that asks for others.

double cell(const QFontMetricsF& fm);
// `text` on one line, with `spacing` after every character (letter spacing).
double width(const QFontMetricsF& fm, const QString& text, double spacing = 0);
// Where character `i` of `text` is drawn from the line's start: a digit centred in its cell.
double x(const QFontMetricsF& fm, const QString& text, qsizetype i, double spacing = 0);

// `f(run, digits)` for each run of digits and each run of other characters (shaped as a whole).
template <typename F> void forRuns(const QString& line, F&& f) {
    qsizetype i = 0;
    while (i < line.size()) {
        const bool digit = line[i].isDigit();
        qsizetype j = i + 1;
        while (j < line.size() && line[j].isDigit() == digit)
            ++j;
        f(QStringView(line).mid(i, j - i), digit);
        i = j;
    }
}

} // namespace vetra::TabularDigits
