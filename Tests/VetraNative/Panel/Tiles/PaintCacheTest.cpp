// Pictures kept between frames must never show an old look: after each change of what a
// card, a chip or a badge reads, a cached paint must match a paint made without the cache.
#include "TileChromeFixture.h"

#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitRail.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Panel/Tiles/WorkspaceScreen.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <functional>
#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include "Support/EventLoop.h"

using namespace vetra;
using namespace vetra::testing;

namespace {

QImage render(QWidget& w, double dpr) {
    QImage image((QSizeF(w.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels that differ by more than a rounding step in any channel.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2)
                ++n;
        }
    return n;
}

// A case starts from an empty cache, so what it counts is its own recordings and not pictures
// an earlier case (or an earlier repeat of this one) left behind.
struct Reset {
    Reset() { PaintCache::clear(); }
    ~Reset() {
        PaintCache::setEnabled(true);
        Theme::setSkin(Skin::og);
        ThemeController::shared().choose(ThemePref::light);
    }
};

TEST(PaintCache, CachedPaintsMatchDirectPaintsAfterEveryChangeOfLook) {
    Reset reset;
    ManualTime time;
    struct Screen {
        Tiles tiles{{{"a", 300}, {"b", 324}, {"c", 300}, {"d", 348}}};
        RailController rail{tiles.registry, tiles.ctx};
        WorkspaceScreen screen{tiles.registry, tiles.ctx, rail};
        double dpr = 2;
        Screen() {
            tiles.tile("a")->meta_ = QStringLiteral("3 today");
            screen.resize(760, 340);
            screen.show();
            QApplication::processEvents();
        }
        void hover(QWidget* w) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(w, &enter);
        }
    };
    struct Case {
        const char* name;
        std::function<void(Screen&)> change;
        bool newPictures; // a new look of a cached part, not only a move
    };
    const QList<Case> cases = {
        {"theme switch", [](Screen&) { ThemeController::shared().choose(ThemePref::dark); }, true},
        {"skin with line glyphs", [](Screen&) { Theme::setSkin(Skin::eink); }, true},
        {"skin with symbol badges", [](Screen&) { Theme::setSkin(Skin::apple); }, true},
        {"card hover", [](Screen& s) { s.hover(s.screen.frames().first()); }, false},
        {"chip hover", [](Screen& s) { s.hover(s.screen.strip()->chips().at(1)); }, true},
        {"meta text", [](Screen& s) {
             Theme::setSkin(Skin::eink); // a still skin: the new text shows without a roll
             s.tiles.tile("a")->meta_ = QStringLiteral("12 today");
         }, true},
        {"resize", [](Screen& s) { s.screen.resize(700, 300); }, false},
        {"scroll", [](Screen& s) { PanelScrollView::set(s.screen.rail(), ScrollRoute::Axis::x, 210); }, false},
        {"pixel ratio 3", [](Screen& s) { s.dpr = 3; }, true},
        {"pixel ratio 1.5", [](Screen& s) { s.dpr = 1.5; }, true},
    };
    for (const Case& c : cases) {
        Theme::setSkin(Skin::og);
        ThemeController::shared().choose(ThemePref::light);
        PaintCache::setEnabled(true);
        Screen s;
        render(s.screen, s.dpr); // fills the cache with the look before the change
        int before = PaintCache::records();
        c.change(s);
        // Let lifts, fades and rolls end, so both paints below show one still picture.
        QImage last;
        for (int i = 0; i < 40; ++i) {
            time.step(0.5);
            QApplication::processEvents();
            PaintCache::setEnabled(false);
            const QImage now = render(s.screen, s.dpr);
            PaintCache::setEnabled(true);
            if (!last.isNull() && differing(now, last) == 0) break;
            last = now;
            vetra::test::waitFor([] { return false; }, 30);
        }
        const QImage cached = render(s.screen, s.dpr);
        PaintCache::setEnabled(false);
        const QImage direct = render(s.screen, s.dpr);
        EXPECT_EQ(differing(cached, direct), 0) << c.name;
        if (c.newPictures) {
            EXPECT_GT(PaintCache::records(), before) << c.name << ": the change must make new pictures";
        }
        // And the cache is in use at all: an unchanged second paint records nothing.
        PaintCache::setEnabled(true);
        render(s.screen, s.dpr);
        const int settled = PaintCache::records();
        EXPECT_EQ(differing(render(s.screen, s.dpr), direct), 0) << c.name << " (warm)";
        EXPECT_EQ(PaintCache::records(), settled) << c.name;
    }
}

TEST(PaintCache, DrawsStraightThroughWhenAPictureCannotLandPixelForPixel) {
    Reset reset;
    QImage image(QSize(80, 80), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    struct Case {
        const char* name;
        std::function<void(QPainter&)> set;
        bool cached;
    };
    const QList<Case> cases = {
        {"plain", [](QPainter&) {}, true},
        {"moved", [](QPainter& p) { p.translate(3.5, 7); }, true},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }, true},
        {"turned", [](QPainter& p) { p.rotate(10); }, false},
        {"faded", [](QPainter& p) { p.setOpacity(0.5); }, false},
        {"other composition", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }, false},
    };
    for (const Case& c : cases) {
        PaintCache::setEnabled(true);
        const int before = PaintCache::records();
        int draws = 0;
        QPainter p(&image);
        c.set(p);
        PaintCache::paint(p, QRectF(10, 10, 20, 20), QStringLiteral("probe|") + QString::fromLatin1(c.name),
                          [&](QPainter& q) {
                              ++draws;
                              q.fillRect(QRectF(10, 10, 20, 20), Qt::red);
                          });
        EXPECT_EQ(PaintCache::records() - before, c.cached ? 1 : 0) << c.name;
        EXPECT_EQ(draws, 1) << c.name;
    }
}

TEST(PaintCache, ABadgeFromTheCacheLandsWhereItsDirectPaintDoes) {
    Reset reset;
    // Corners at whole, half and odd fractions of a pixel, at two pixel ratios.
    for (double dpr : {1.0, 2.0})
        for (double x : {4.0, 4.5, 4.3}) {
            const auto paint = [&](bool on) {
                PaintCache::setEnabled(on);
                QImage image(QSize(64, 64) * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::white);
                QPainter p(&image);
                paintSymbolBadge(p, QRectF(x, 6, 26, 26), QStringLiteral("sparkles"),
                                 TokenStyle{QStringLiteral("tone-sky")}, ThemeName::light);
                return image;
            };
            const QImage direct = paint(false);
            paint(true); // recorded
            EXPECT_EQ(differing(paint(true), direct), 0) << "dpr " << dpr << " x " << x;
        }
}

// A card's last line changes with every row an agent writes; the pictures of the lines gone by
// are never drawn again, and go within a minute instead of filling the cache to its bound.
// What the panel goes on drawing stays, however long it shows.
TEST(PaintCache, PicturesNotDrawnForAHalfMinuteGoWhileTheOnesStillDrawnStay) {
    Reset reset;
    ManualTime time;
    QImage image(QSize(120, 60), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const auto paint = [&](const QString& line) {
        QPainter p(&image);
        const int before = PaintCache::records();
        PaintCache::paint(p, QRectF(0, 0, 100, 20), QStringLiteral("line|") + line,
                          [](QPainter& q) { q.fillRect(QRectF(0, 0, 100, 20), Qt::blue); });
        return PaintCache::records() - before;
    };
    ASSERT_EQ(paint(QStringLiteral("count")), 1);
    ASSERT_EQ(paint(QStringLiteral("step 1")), 1);
    // The count goes on showing, painted at each frame; the line has long been written over.
    for (int s = 0; s < 70; s += 5) {
        time.now += 5;
        EXPECT_EQ(paint(QStringLiteral("count")), 0) << "still drawn after " << s + 5 << " s";
    }
    EXPECT_EQ(paint(QStringLiteral("step 1")), 1) << "the old line's picture went";
    // Drawn again it is kept again; a short pause between two paints keeps it too.
    time.now += 20;
    EXPECT_EQ(paint(QStringLiteral("step 1")), 0);
}

} // namespace

