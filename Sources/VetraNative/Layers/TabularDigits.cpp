#include "VetraNative/Layers/TabularDigits.h"

#include <algorithm>

namespace vetra::TabularDigits {

double cell(const QFontMetricsF& fm) {
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

double width(const QFontMetricsF& fm, const QString& text, double spacing) {
    const double digit = cell(fm) + spacing;
    double w = 0;
    forRuns(text, [&](QStringView run, bool digits) {
        w += digits ? digit * double(run.size()) : fm.horizontalAdvance(run.toString());
    });
    return w;
}

double x(const QFontMetricsF& fm, const QString& text, qsizetype i, double spacing) {
    const double start = width(fm, text.left(i), spacing);
    if (i < 0 || i >= text.size() || !text[i].isDigit()) return start;
    return start + (cell(fm) - fm.horizontalAdvance(text[i])) / 2;
}

} // namespace vetra::TabularDigits
