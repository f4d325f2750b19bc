// A pair of Bluetooth headphones that connects is told on the pill as a user sees it: the app
// the start-up builds, on a private X server with openbox and a terminal active first, over a
// private sound server on which a Bluetooth output appears, and the pill read from the root
// window's framebuffer. The peek comes as the sound server shows the output, led by the
// headphone symbol (not a session's mascot or bell), with the device's name.
#include "VetraNative/App/AppDelegate.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/PulseServer.h"
#include "Support/RootScreen.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/NotchController.h"
#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/PulseAudio.h"
#include "VetraNative/Platform/X11Connection.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

using namespace vetra;
using vetra::test::waitFor;

namespace {

std::shared_ptr<X11Connection> xconn() { return X11Connection::shared(); }

// The pixels of a square of the screen that are lit white, as a mask of 1 point cells.
QImage whiteMask(const QImage& shot) {
    QImage mask(shot.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            mask.setPixel(x, y, c.value() > 150 && c.hsvSaturation() < 50 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    return mask;
}

// How much of two masks' white overlaps: shared over either (1 when they are the same).
double overlap(const QImage& a, const QImage& b) {
    int both = 0, either = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const bool p = qGray(a.pixel(x, y)) > 127, q = qGray(b.pixel(x, y)) > 127;
            both += p && q;
            either += p || q;
        }
    return either ? double(both) / either : 0;
}

// A symbol as the chip's lead draws it, 36 points square on black, at the screen's scale.
QImage symbolOnBlack(const QString& name, double dpr) {
    const QImage symbol = IslandLead::symbolImage(name, 36);
    QImage out(int(36 * dpr), int(36 * dpr), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(QRectF(0, 0, out.width(), out.height()), symbol);
    p.end();
    return out;
}

class DevicePeekOnScreen : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        Env::resetForTesting();
        terminal.kill();
        terminal.waitForFinished(10000);
    }

    // The sound server comes first: the app's one client reads PULSE_SERVER as it starts.
    std::unique_ptr<test::PulseServer> sound = QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
                                                    ? nullptr
                                                    : std::make_unique<test::PulseServer>();
    test::AppOnScreenEnv env;
    QProcess terminal;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(DevicePeekOnScreen, HeadphonesThatConnectPeekWithTheirSymbolAndName) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !xconn()->available()) GTEST_SKIP() << "no X display";
    if (!sound) GTEST_SKIP() << "no pulseaudio";
    ASSERT_TRUE(sound->up());
    // Another program's window has the keys when the app starts, as on a desktop.
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("80x20+40+420")});
    if (!terminal.waitForStarted(10000)) GTEST_SKIP() << "no xterm here";
    ASSERT_TRUE(waitFor([&] {
        const auto active = xconn()->activeWindow();
        return active && xconn()->windowPid(*active) == quint32(terminal.processId());
    }, 30000)) << "the terminal never became active";
    Env::resetForTesting();
    app = std::make_unique<AppDelegate>();
    app->applicationDidFinishLaunching();
    NotchPanel* panel = app->notchPanel();
    ASSERT_NE(panel, nullptr);
    IslandView* island = panel->island();
    ASSERT_TRUE(waitFor([&] { return panel->isVisible() && !island->isMoving(); }, 30000));
    // The app has met the sound server (its one output) before the headphones come.
    ASSERT_TRUE(waitFor([&] { return PulseAudio::shared()->facts().sinks.size() == 1; }, 30000))
        << "the app never reached the private sound server";
    test::turnTheLoop();
    ASSERT_FALSE(app->notch()->peekingId());

    ASSERT_EQ(sound->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=buds"),
                            QStringLiteral("sink_properties='device.bus=bluetooth device.description=Buds'")}),
              0);
    ASSERT_TRUE(waitFor([&] { return app->notch()->peekingId() == QStringLiteral("device"); }, 30000))
        << "no peek came for the headphones";
    EXPECT_EQ(island->chip().title()->string(), QStringLiteral("Buds"));

    // The lead square on the screen, once the chip has settled: the headphone symbol, white on
    // the black chip, with no mascot of a session's colour.
    ASSERT_TRUE(waitFor([&] { return island->mode() == IslandMode::peek && !island->isMoving(); }, 30000));
    const QRectF lead = island->chip().leadIcon()->frame();
    ASSERT_FALSE(island->chip().leadIcon()->hidden()) << "nothing leads the line";
    const QPoint topLeft = island->mapToGlobal(QPointF(lead.left(), island->height() - lead.bottom()).toPoint());
    const double dpr = island->devicePixelRatioF();
    const QRect square(QPoint(int(topLeft.x() * dpr), int(topLeft.y() * dpr)), QSize(int(36 * dpr), int(36 * dpr)));
    const QImage shot = test::settledFramebuffer(square);
    ASSERT_FALSE(shot.isNull());
    int tinted = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) tinted += shot.pixelColor(x, y).hsvSaturation() > 80;
    EXPECT_LT(tinted, 10) << "a coloured mascot leads instead of the symbol";
    const QImage seen = whiteMask(shot);
    const double headphones = overlap(seen, whiteMask(symbolOnBlack(QStringLiteral("headphones"), dpr)));
    const double bell = overlap(seen, whiteMask(symbolOnBlack(QStringLiteral("bell"), dpr)));
    EXPECT_GT(headphones, 0.5) << "the headphone symbol is not on the screen (bell " << bell << ")";
    EXPECT_GT(headphones, bell + 0.2);
    if (const auto dir = qEnvironmentVariable("VETRA_SHOTS_DIR"); !dir.isEmpty())
        test::rootFramebuffer().save(dir + QStringLiteral("/device-peek.png"));

    // It ends by itself, and the pill comes back to rest.
    EXPECT_TRUE(waitFor([&] { return !app->notch()->peekingId() && island->mode() == IslandMode::collapsed; }, 30000));
}

} // namespace
