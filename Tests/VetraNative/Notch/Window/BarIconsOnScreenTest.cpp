// The control bar's icons on a private X server, read back from the root framebuffer: in a
// skin whose glyphs are drawn (og) or lines (eink) each is the bar's own vector drawing at
// 14 points, at the screen's own resolution; in a skin of symbols (aqua) the symbol stays.
// The program runs once more with the screen at twice the scale (its CTest twin).
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"
#include "VetraNative/Panel/Tiles/TileKitIcons.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "XTestInput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QPainter>
#include <QWindow>

using namespace vetra;
using test::waitFor;

namespace {

double luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// How far each pixel of `shot` has gone from the ground towards the ink: 0 ground, 1 ink. The
// ink is the pixel furthest from the ground.
QVector<double> inkShare(const QImage& shot, QRgb groundColour) {
    const double ground = luma(groundColour);
    double ink = ground;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (std::abs(luma(shot.pixel(x, y)) - ground) > std::abs(ink - ground)) ink = luma(shot.pixel(x, y));
    QVector<double> out;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            out.append(std::abs(ink - ground) < 40 ? 0 : std::clamp((luma(shot.pixel(x, y)) - ground) / (ink - ground), 0.0, 1.0));
    return out;
}

// The same share of a drawing made here: white on black, in a square `side` points across at
// `dpr` device pixels a point, the drawing's box `box` points across in its middle.
QVector<double> drawnShare(int side, double dpr, const std::function<void(QPainter&, const QPointF& centre)>& draw) {
    QImage image(int(std::lround(side * dpr)), int(std::lround(side * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, QPointF(side / 2.0, side / 2.0));
    }
    QVector<double> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.append(qRed(image.pixel(x, y)) / 255.0);
    return out;
}

double meanDifference(const QVector<double>& a, const QVector<double>& b) {
    if (a.size() != b.size() || a.isEmpty()) return 1;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

// Where a widget's point lands on the root window, in device pixels.
QPoint onRoot(const QWidget* w, QPointF at) {
    const double dpr = w->devicePixelRatioF();
    const QPointF global = w->mapToGlobal(at);
    return QPoint(int(std::lround(global.x() * dpr)), int(std::lround(global.y() * dpr)));
}

} // namespace

TEST(BarIconsOnScreen, TheBarsIconsAreItsOwnDrawingsWhereTheSkinDrawsThemAndSymbolsElse) {
    using K = PanelIcon::Kind;
    const K kinds[] = {K::mic, K::focus, K::workspace, K::agents, K::bots, K::play,
                       K::pause, K::setup, K::pin, K::close, K::theme};
    auto x = X11Connection::shared();
    ASSERT_TRUE(x->available());

    QWidget bar;
    bar.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.setGeometry(100, 200, 11 * 40 + 20, 100);
    QList<RoundButton*> buttons;
    for (int i = 0; i < 11; ++i) {
        auto* b = new RoundButton(kinds[i], QStringLiteral("icon"), RoundButton::Tint::rest, [] {}, {}, {}, &bar);
        b->move(10 + i * 40, 10);
        buttons.append(b);
    }
    // The screen switch at its most compact shows its three screens as icons.
    auto* toggle = new ScreenToggle([](PanelScreen) {}, &bar);
    toggle->move(10, 56);
    toggle->setState(PanelScreen::agents, {PanelScreen::workspace, PanelScreen::agents, PanelScreen::bots}, 0, 0, 3);
    toggle->resize(toggle->sizeHint());
    bar.show();
    ASSERT_TRUE(waitFor([&] { return bar.windowHandle() && bar.windowHandle()->isExposed(); }));
    // The pointer far away: no hover look on any of them.
    test::pointTo(*x, QPoint(2, 2));
    const double dpr = bar.devicePixelRatioF();

    struct Place {
        QString what;
        K kind;
        QPointF centre;   // in `on`'s points
        QWidget* on;
        QPointF groundAt; // a point of the ground beside the icon, in `on`'s points
        double symbolPt;
    };
    QList<Place> places;
    for (int i = 0; i < 11; ++i)
        places.append({QStringLiteral("round button %1").arg(int(kinds[i])), kinds[i], QPointF(14, 14), buttons[i],
                       QPointF(14 - 10, 14), 13});
    const K screens[] = {K::workspace, K::agents, K::bots};
    const QList<QRectF> segments = toggle->segmentRects();
    ASSERT_EQ(segments.size(), 3);
    for (int i = 0; i < 3; ++i)
        places.append({QStringLiteral("screen segment %1").arg(i), screens[i],
                       QPointF(segments[i].left() + 8 + 7, segments[i].center().y()), toggle,
                       QPointF(segments[i].left() + 4, segments[i].center().y()), 12});

    struct Case {
        Skin skin;
        ThemePref scheme;
        bool drawn;
    };
    const Case cases[] = {{Skin::og, ThemePref::light, true},
                          {Skin::og, ThemePref::dark, true},
                          {Skin::eink, ThemePref::light, true},
                          {Skin::aqua, ThemePref::light, false}};
    constexpr int box = 18; // points round each icon's centre, inside its disc or segment
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.skin).toUtf8()) + (c.scheme == ThemePref::dark ? " dark" : " light"));
        Theme::setSkin(c.skin);
        ThemeController::shared().choose(c.scheme);
        bar.update();
        for (QWidget* w : bar.findChildren<QWidget*>()) w->update();
        test::turnTheLoop();
        for (const Place& at : places) {
            SCOPED_TRACE(at.what.toStdString());
            const QPoint topLeft = onRoot(at.on, at.centre - QPointF(box / 2.0, box / 2.0));
            const int side = int(std::lround(box * dpr));
            const QImage shot = test::settledFramebuffer(QRect(topLeft, QSize(side, side)));
            const QRgb ground = test::rootFramebuffer(QRect(onRoot(at.on, at.groundAt), QSize(1, 1))).pixel(0, 0);
            const QVector<double> seen = inkShare(shot, ground);
            const QVector<double> drawing = drawnShare(box, dpr, [&](QPainter& p, const QPointF& centre) {
                paintPanelIcon(p, at.kind, centre - QPointF(7, 7), 14, Qt::white);
            });
            const QVector<double> symbol = drawnShare(box, dpr, [&](QPainter& p, const QPointF& centre) {
                const double s = at.symbolPt;
                SymbolIcons::paint(p, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), PanelIcon::symbol(at.kind),
                                   Qt::white);
            });
            const double toDrawing = meanDifference(seen, drawing), toSymbol = meanDifference(seen, symbol);
            if (c.drawn) {
                EXPECT_LT(toDrawing, 0.05) << "the screen is " << toDrawing << " from the drawing, " << toSymbol
                                           << " from the symbol";
                EXPECT_LT(toDrawing * 2, toSymbol);
            } else {
                EXPECT_LT(toSymbol, toDrawing) << "the screen is " << toDrawing << " from the drawing, " << toSymbol
                                               << " from the symbol";
            }
        }
    }
    Theme::setSkin(Skin::og);
    ThemeController::shared().choose(ThemePref::light);
}
