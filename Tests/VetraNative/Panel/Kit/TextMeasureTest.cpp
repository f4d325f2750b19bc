// Text measured once per font and text answers what the font's metrics answer, for each font
// and width apart.
#include "VetraNative/Panel/Kit/TextMeasure.h"

#include "VetraNative/Theme/Theme.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

using namespace vetra;

TEST(TextMeasure, AnswersAsTheFontsMetricsDoForEachFontAndWidth) {
    Theme::registerFonts();
    const QFont small = Theme::font(Theme::Face::text, 12, 500);
    const QFont large = Theme::font(Theme::Face::text, 18, 700);
    QFont spaced = small;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const QString text = QStringLiteral("checkout-api running the payment tests again");
    for (int round = 0; round < 2; ++round) { // measured, then remembered
        for (const QFont& f : {small, large, spaced}) {
            const QFontMetricsF m(f);
            EXPECT_DOUBLE_EQ(TextMeasure::advance(f, text), m.horizontalAdvance(text)) << f.key().toStdString();
            for (const double width : {60.0, 140.0, 1000.0}) {
                EXPECT_EQ(TextMeasure::elided(f, text, Qt::ElideRight, width), m.elidedText(text, Qt::ElideRight, width));
                EXPECT_EQ(TextMeasure::elided(f, text, Qt::ElideMiddle, width), m.elidedText(text, Qt::ElideMiddle, width));
            }
        }
    }
    // Two lines at most, the second cut short; a text that fits stays one line.
    const QStringList lines = TextMeasure::wrapped(small, text, 120, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_LE(QFontMetricsF(small).horizontalAdvance(lines[0]), 120);
    EXPECT_EQ(TextMeasure::wrapped(small, QStringLiteral("short"), 120, 2), QStringList{QStringLiteral("short")});
    EXPECT_NE(TextMeasure::wrapped(large, text, 120, 2), lines) << "another font wraps elsewhere";
}
