#pragma once

// The desk the frame tests run on: a window of one colour under the top of the screen, as
// another program's window would be, the whole app as its start-up builds it, and what a frame
// may show beside what the app draws in it.
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/ColourWindow.h"
#include "Support/Compositors.h"
#include "Support/RootScreen.h"
#include "Support/Shots.h"
#include "VetraCore/Support/Env.h"

#include <gtest/gtest.h>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QStringList>

#include <functional>

#include <memory>

namespace vetra::test {

constexpr QRgb kDeskColour = 0xff2a9d5c;

// The top of the notch screen, where the app's windows stand.
inline QRect deskBand() {
    const QRect screen = NotchScreen::screen()->geometry();
    return QRect(screen.left(), screen.top(), screen.width(), std::min(screen.height(), 700));
}

inline QRegion grownBy(const QRegion& region, int by) {
    QRegion out;
    for (const QRect& r : region)
        out += r.adjusted(-by, -by, by, by);
    return out;
}

inline QRegion roundedRegion(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// The app on the desk: the backdrop active first, then the app as it starts.
struct AppOnDesk {
    // `under`: where the window of one colour lies, under the top of the screen unless told.
    explicit AppOnDesk(const QRect& under = deskBand().adjusted(0, 0, 0, 40)) : backdrop(under, kDeskColour) {}
    ColourWindow backdrop;
    AppOnScreenEnv env;
    std::unique_ptr<AppDelegate> app;

    bool start() {
        if (!waitFor([&] { return backdrop.becameActive(); })) return false;
        Env::resetForTesting();
        app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunching();
        return waitFor([&] { return app->isUp() && app->notchPanel() && app->notchPanel()->isVisible(); });
    }
    ~AppOnDesk() {
        app.reset();
        Env::resetForTesting();
    }
    // What the pill draws, in root coordinates, with the room its own shadow may take.
    QRegion pill(int room) const {
        NotchPanel* panel = app->notchPanel();
        const Shape o = panel->outline();
        QRegion r(NotchPanel::outlinePath(o, panel->island()->radius(o)).toFillPolygon().toPolygon());
        r += panel->island()->reach();
        return grownBy(r.translated(panel->frame().topLeft()), room);
    }
};

// What a frame shows beside what is drawn in it: each pixel of `frame` (read over `area`)
// outside `allowed` (root coordinates) that is not the desk as the frame shows it far from
// the app (a compositor may show the backdrop dimmed while another window is active), as
// "x,y #rrggbb".
inline QStringList besideTheDrawn(const QImage& frame, const QRect& area, const QRegion& allowed,
                                  int most = 6) {
    const QRgb desk = frame.pixel(2, frame.height() - 3);
    const Strays off = strays(frame, area.topLeft(), allowed, desk, 6, 1);
    QStringList out = off.first.mid(0, most);
    if (off.count > most) out.append(QStringLiteral("(%1 in all)").arg(off.count));
    return off.count ? out : QStringList();
}

// The pixels of `frame` (read over `area`) inside `region` (root coordinates) that `wrong`
// finds wrong: how many, and the first as "x,y #rrggbb".
struct FoundPixels {
    int count = 0;
    QString first;
};
inline FoundPixels pixelsIn(const QImage& frame, const QRect& area, const QRegion& region,
                            const std::function<bool(QRgb)>& wrong) {
    FoundPixels found;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint p = QPoint(x, y) - area.topLeft();
                if (!frame.rect().contains(p) || !wrong(frame.pixel(p))) continue;
                if (found.count++ == 0)
                    found.first = QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(QColor(frame.pixel(p)).name());
            }
    return found;
}

// A frame found wrong: its line for the failure (`what` is wrong with it), and its picture
// kept under VETRA_SHOTS.
inline void noteWrongFrame(QStringList& wrong, const QImage& frame, const char* motion,
                           Compositing compositing, const char* when, int number, const QString& what) {
    wrong << QStringLiteral("%1, frame %2: %3").arg(QLatin1String(when)).arg(number).arg(what);
    keepShot(frame,
             QStringLiteral("%1-%2-%3-%4")
                 .arg(QLatin1String(motion), QLatin1String(compositingName(compositing)), QLatin1String(when))
                 .arg(number));
}

// A case that runs under one compositor, on a display.
class FramesUnder : public ::testing::TestWithParam<Compositing> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !X11Connection::shared()->available())
            GTEST_SKIP() << "no X display";
        if (!compositor.start(GetParam())) GTEST_SKIP() << "the compositor is not installed";
    }
    RunningCompositor compositor;
};

} // namespace vetra::test
