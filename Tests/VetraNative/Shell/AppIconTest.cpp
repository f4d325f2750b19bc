#include "VetraNative/Shell/AppIcon.h"
#include "VetraNative/Support/FirstFrame.h"

#include "Support/EventLoop.h"

#include <QApplication>
#include <QWidget>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace vetra;

namespace {

constexpr QRgb appIconTestBody = 0xff2a2540;
constexpr QRgb appIconTestEye = 0xff4fa8ff;

// A 112-pixel cell like the mascot's: a dark 40 × 48 body drawn in 2-pixel art pixels with
// two blue eyes, transparent around it.
QImage fakeFrame() {
    QImage frame(112, 112, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.fillRect(QRect(36, 40, 40, 48), QColor::fromRgba(appIconTestBody));
    p.fillRect(QRect(44, 52, 4, 6), QColor::fromRgba(appIconTestEye));
    p.fillRect(QRect(64, 52, 4, 6), QColor::fromRgba(appIconTestEye));
    return frame;
}

} // namespace

TEST(AppIcon, OpaqueBoundsFindTheFigure) {
    EXPECT_EQ(AppIcon::opaqueBounds(fakeFrame()), QRect(36, 40, 40, 48));
    QImage empty(8, 8, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    EXPECT_TRUE(AppIcon::opaqueBounds(empty).isEmpty());
    EXPECT_TRUE(AppIcon::opaqueBounds(QImage()).isEmpty());
}

TEST(AppIcon, FrameOfCutsTheTopRowCellAndRefusesOutsideTheSheet) {
    QImage sheet(3 * 10, 2 * 10, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    sheet.setPixel(21, 3, 0xffff0000);
    const QImage cell = AppIcon::frameOf(sheet, 10, 2);
    ASSERT_EQ(cell.size(), QSize(10, 10));
    EXPECT_EQ(cell.pixel(1, 3), 0xffff0000u);
    EXPECT_TRUE(AppIcon::frameOf(sheet, 10, 3).isNull());
    EXPECT_TRUE(AppIcon::frameOf(sheet, 0, 0).isNull());
    EXPECT_TRUE(AppIcon::frameOf(sheet, 30, 0).isNull());
    EXPECT_TRUE(AppIcon::frameOf(QImage(), 10, 0).isNull());
}

TEST(AppIcon, EverySizeIsASquareTileWithTheFigureInTheMiddle) {
    const QImage frame = fakeFrame();
    for (int size : AppIcon::sizes) {
        const QImage icon = AppIcon::draw(frame, size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        const int above = std::max(1, size / 12); // between the tile's edge and the figure
        // Rounded corners: the very corner is see-through, the tile's middle edge is not.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0) << size;
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, above)), 255) << size;
        // The figure is dark against the light tile, centred.
        const QColor middle = QColor::fromRgba(icon.pixel(size / 2, size / 2 + size / 6));
        EXPECT_LT(middle.lightness(), 90) << size;
        const QColor tile = QColor::fromRgba(icon.pixel(size / 2, above));
        EXPECT_GT(tile.lightness(), 180) << size;
        // The figure's opaque box is centred across.
        QRect dark;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (QColor::fromRgba(icon.pixel(x, y)).lightness() < 90) dark |= QRect(x, y, 1, 1);
        EXPECT_LE(std::abs(dark.left() - (size - 1 - dark.right())), std::max(2, size / 32)) << size;
        EXPECT_GE(dark.height(), size / 2) << size;
    }
}

TEST(AppIcon, LargeSizesKeepTheArtPixelsHard) {
    // At 256 the 48-pixel-tall figure is drawn 3 times over: every pixel is the body, an
    // eye or the tile, never a blend of body and eye.
    const QImage icon = AppIcon::draw(fakeFrame(), 256).convertToFormat(QImage::Format_ARGB32);
    int eyes = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb px = icon.pixel(x, y);
            if (px == appIconTestEye) ++eyes;
            const bool blend = qBlue(px) > 100 && px != appIconTestEye && qRed(px) < 120;
            EXPECT_FALSE(blend) << x << "," << y;
            if (blend) return;
        }
    EXPECT_EQ(eyes, 2 * (4 * 3) * (6 * 3));
}

TEST(AppIcon, AMissingFrameGivesTheTileAlone) {
    const QImage icon = AppIcon::draw(QImage(), 48).convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(QColor::fromRgba(icon.pixel(24, 24)).lightness(), 180);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
}

TEST(AppIcon, TheIconDrawnFromTheSheetHoldsTheBundledMascotUpToItsLargestSize) {
    const QIcon icon = AppIcon::drawnFromSheet();
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    for (const QSize& s : sizes) EXPECT_LE(s.width(), AppIcon::windowIconLargest);
    EXPECT_TRUE(sizes.contains(QSize(AppIcon::windowIconLargest, AppIcon::windowIconLargest)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // Drawn from the real sheet: the figure is there, dark on the light tile.
    const QImage big = icon.pixmap(QSize(128, 128)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(QColor::fromRgba(big.pixel(64, 80)).lightness(), 90);
}

// The program carries the window icon the build drew, which is the sheet's drawing at every
// size, pixel for pixel; the window icon is that one.
TEST(AppIcon, TheWindowIconIsTheBuildsDrawingOfTheSheet) {
    const QIcon carried = AppIcon::fromFiles(QString::fromLatin1(AppIcon::drawnFolder));
    ASSERT_FALSE(carried.isNull()) << "the program carries no drawn window icon";
    const QIcon drawn = AppIcon::drawnFromSheet();
    ASSERT_EQ(carried.availableSizes(), drawn.availableSizes());
    for (const QSize& size : drawn.availableSizes()) {
        const QImage want = drawn.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage got = carried.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(got.size(), size);
        EXPECT_TRUE(got == want) << "the carried icon differs at " << size.width();
    }
    EXPECT_EQ(AppIcon::icon().availableSizes(), carried.availableSizes());
    const QImage shown = AppIcon::icon().pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(shown == carried.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32));
}

// A folder that lacks one size gives no icon, so the sheet is drawn instead of a window
// icon with a size missing.
TEST(AppIcon, AFolderMissingASizeGivesNoIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(AppIcon::fromFiles(dir.path()).isNull());
    const QImage tile = AppIcon::draw(QImage(), 16);
    for (int size : AppIcon::sizes) {
        if (size == 64 || size > AppIcon::windowIconLargest) continue;
        ASSERT_TRUE(tile.scaled(size, size).save(dir.filePath(QStringLiteral("%1.png").arg(size))));
    }
    EXPECT_TRUE(AppIcon::fromFiles(dir.path()).isNull());
    ASSERT_TRUE(tile.scaled(64, 64).save(dir.filePath(QStringLiteral("64.png"))));
    const QIcon whole = AppIcon::fromFiles(dir.path());
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.availableSizes().size(), AppIcon::drawnFromSheet().availableSizes().size());
}

// The scalable icon is the drawn one as shapes: rendered at its own size it matches `draw`
// pixel for pixel but for the antialiased rim of the tile, a faint pixel of the art included.
TEST(AppIcon, TheScalableIconIsTheDrawnIconAsShapes) {
    QImage frame = fakeFrame();
    frame.setPixelColor(40, 44, QColor(255, 255, 255, 128));
    const QByteArray text = AppIcon::svg(frame);
    QSvgRenderer renderer(text);
    ASSERT_TRUE(renderer.isValid()) << text.constData();
    EXPECT_EQ(renderer.defaultSize(), QSize(AppIcon::svgSize, AppIcon::svgSize));
    QImage rendered(AppIcon::svgSize, AppIcon::svgSize, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    {
        QPainter p(&rendered);
        renderer.render(&p);
    }
    const QImage want = AppIcon::draw(frame, AppIcon::svgSize).convertToFormat(QImage::Format_ARGB32);
    const QImage got = rendered.convertToFormat(QImage::Format_ARGB32);
    int off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > 8) ++off;
        }
    // The rim is some 2,800 pixels of the 262,144; the figure and the tile's face must match.
    EXPECT_LT(off, 4000);
    EXPECT_EQ(got.pixel(256, 300), want.pixel(256, 300));
    // The faint art pixel: the figure (40 × 48 art pixels) is drawn 7 times over from
    // (116, 96), so art pixel (4, 4) covers (144, 124) to (150, 130).
    EXPECT_NE(want.pixel(147, 127), want.pixel(256, 300));
    const QRgb faintGot = got.pixel(147, 127), faintWant = want.pixel(147, 127);
    EXPECT_LE(std::max({std::abs(qRed(faintGot) - qRed(faintWant)), std::abs(qGreen(faintGot) - qGreen(faintWant)),
                        std::abs(qBlue(faintGot) - qBlue(faintWant))}),
              2)
        << std::hex << faintGot << " " << faintWant;
}

// The application takes its icon on the turn after the first widget paints, not before: a
// start draws the pill first.
TEST(AppIcon, TheAppTakesItsIconAfterTheFirstPaint) {
    QApplication::setWindowIcon(QIcon());
    // A window an earlier case painted must not count as this start's first frame.
    FirstFrame::resetForTesting();
    AppIcon::setAfterFirstPaint();
    QWidget window;
    window.resize(40, 40);
    test::turnTheLoop();
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "the icon came before anything painted";
    window.show();
    ASSERT_TRUE(test::waitFor([] { return !QApplication::windowIcon().isNull(); }));
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), AppIcon::icon().availableSizes());
    EXPECT_EQ(window.windowIcon().availableSizes(), AppIcon::icon().availableSizes()) << "the open window follows";
    QApplication::setWindowIcon(QIcon());
}
