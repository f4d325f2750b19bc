// Rolling digits: the changed characters of a figure roll up, the rest hold still.
#include "VetraNative/Panel/Kit/RollingDigits.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QWidget>

using namespace vetra;

namespace {

QFont figureFont() {
    QFont f;
    f.setPixelSize(24);
    return f;
}

QImage draw(const QString& old, const QString& fresh, double progress) {
    QImage img(80, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    RollingDigits::paint(p, QRectF(4, 4, 72, 32), figureFont(), Qt::black, old, fresh, progress);
    return img;
}

// The mean row of the ink within columns [x0, x1), or -1 without ink.
double inkRow(const QImage& img, int x0, int x1) {
    double sum = 0, weight = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x) {
            const double ink = 1 - qGray(img.pixel(x, y)) / 255.0;
            sum += ink * y;
            weight += ink;
        }
    return weight > 0.5 ? sum / weight : -1;
}

} // namespace

TEST(RollingDigits, ChangedDigitsRollUpAndTheRestHoldStill) {
    const int split = 4 + int(QFontMetricsF(figureFont()).horizontalAdvance(QStringLiteral("1")));
    const QImage rest = draw(QStringLiteral("12"), QStringLiteral("13"), 1);
    const QImage early = draw(QStringLiteral("12"), QStringLiteral("13"), 0.3);
    // The first digit did not change: it stands exactly where it rests.
    EXPECT_EQ(early.copy(0, 0, split, 40), rest.copy(0, 0, split, 40));
    EXPECT_NE(early.copy(split, 0, 80 - split, 40), rest.copy(split, 0, 80 - split, 40));
    // The new digit is still below its place, the old one already above it.
    const double restRow = inkRow(draw(QStringLiteral("1"), QStringLiteral("13"), 1), split, 80);
    const double inRow = inkRow(draw(QStringLiteral("1"), QStringLiteral("13"), 0.3), split, 80);
    const double outRow = inkRow(draw(QStringLiteral("12"), QStringLiteral("1"), 0.3), split, 80);
    ASSERT_GT(restRow, 0);
    ASSERT_GT(inRow, 0);
    ASSERT_GT(outRow, 0);
    EXPECT_GT(inRow, restRow + 2) << "the new digit comes up from below";
    EXPECT_LT(outRow, restRow - 2) << "the old digit leaves upwards";
}
