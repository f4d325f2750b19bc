// The start as main() runs it on a GNOME desktop, whose do-not-disturb switch is read through
// GSettings, on a private X server with a window manager and another program's terminal holding
// the keys first: GIO (with GObject and the libraries under them) and Qt SVG are not in the
// process when the pill first paints; each comes with its first user, after the pill is on
// screen. With no sound server to answer, the sound server's client library (and the sound-file
// and codec libraries under it) never comes at all.
#include "VetraNative/App/AppDelegate.h"

#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/FontConfigStart.h"
#include "VetraNative/Platform/GioLib.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/App/AppServices.h"
#include "VetraNative/Support/FirstFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraCore/Support/Env.h"

#include "Support/AppOnScreenEnv.h"
#include "Support/EventLoop.h"
#include "Support/RootScreen.h"
#include "Support/SeenBefore.h"
#include "Support/TestEnv.h"
#include "../StartScreen/AppStartOnScreen.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vetra;
using test::ScopedEnv;
using test::waitFor;

namespace {

// Whether a file whose path holds `name` is mapped into this process.
bool mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

const QByteArray kGio = "/libgio-2.0.so";
const QByteArray kGObject = "/libgobject-2.0.so";
const QByteArray kSvg = "/libQt6Svg.so";
const QByteArray kPulse = "/libpulse.so";
const QByteArray kSoundFile = "/libsndfile.so";

// What was mapped at the first paint of the window it watches.
class AtFirstPaint : public QObject {
public:
    std::optional<bool> gio;
    std::optional<bool> gobject;
    std::optional<bool> svg;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !gio) {
            gio = mapped(kGio);
            gobject = mapped(kGObject);
            svg = mapped(kSvg);
        }
        return QObject::eventFilter(watched, event);
    }
};

class StartOnUse : public test::AppStartOnScreen {
protected:
    ScopedEnv gnome{"XDG_CURRENT_DESKTOP", QByteArray("GNOME")};
};

TEST_F(StartOnUse, GioAndQtSvgAreNotInTheProcessAtThePillsFirstFrameAndComeWithTheirFirstUsers) {
    // Nothing before the app's start has brought it in: the program does not link it.
    ASSERT_FALSE(mapped(kGio));
    ASSERT_FALSE(mapped(kGObject));
    ASSERT_FALSE(GioLib::loaded());
    ASSERT_FALSE(mapped(kSvg));
    ASSERT_FALSE(mapped(kPulse));
    const QRect top = topCentre();
    const QImage desktop = test::rootFramebuffer(top);
    NotchPanel* pill = startApp();
    ASSERT_NE(pill, nullptr);
    AtFirstPaint look;
    pill->installEventFilter(&look);
    ASSERT_TRUE(waitFor([&] { return look.gio.has_value(); }, 30000));
    pill->removeEventFilter(&look);
    EXPECT_EQ(look.gio, std::optional(false));
    EXPECT_EQ(look.gobject, std::optional(false));
    EXPECT_EQ(look.svg, std::optional(false));

    // The desktop's do-not-disturb read (and the apps' names) open it once the frame is out.
    EXPECT_TRUE(waitFor([] { return GioLib::loaded(); }, 30000));
    EXPECT_TRUE(mapped(kGio));
    EXPECT_TRUE(mapped(kGObject));
    EXPECT_TRUE(GioLib::problem().isEmpty());
    // The first icon drawn from an SVG opens Qt SVG, and draws.
    const QImage icon = SymbolIcons::image(QStringLiteral("xmark"), 16, Qt::red);
    EXPECT_FALSE(icon.isNull());
    EXPECT_TRUE(mapped(kSvg));
    // The microphone's ask, made once the frame is out, is answered "none" with no server to
    // answer it, and the sound server's library stays out, with what it pulls in.
    VoiceController* voice = app->services() ? app->services()->voice() : nullptr;
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(waitFor([&] { return voice->microphoneChecks() > 0 && !voice->hears(); }, 30000));
    EXPECT_FALSE(mapped(kPulse));
    EXPECT_FALSE(mapped(kSoundFile));

    // The pill is what the screen shows at its top centre.
    EXPECT_TRUE(waitFor([&] { return test::changedPixels(desktop, test::rootFramebuffer(top)) > 300; }, 30000));
}

} // namespace
