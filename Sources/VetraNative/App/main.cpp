#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Descriptors.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Sync/DataFolder.h"
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/App/SingleInstance.h"
#include "VetraNative/Platform/X11Uploads.h"
#include "VetraNative/Notch/WingMascot.h"
#include "VetraNative/Shell/AppIcon.h"
#include "VetraNative/Shell/Installation.h"
#include "VetraNative/Shell/Restart.h"
#include "VetraNative/Theme/Theme.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv) {
    // One copy per user and display: a later start hands over to the running one before it
    // touches the display, so it never shows a second tray icon or grabs a key.
    vetra::SingleInstance instance;
    if (!instance.claim()) return instance.handOver();

    // Every waiting approval holds a connection: take all the descriptors the system allows
    // before anything opens one.
    vetra::Descriptors::raiseToHard();
    // The data folder chosen on the data page, and a move to it asked for there, settle
    // before anything opens the folder.
    vetra::DataFolder::atStart();
    // A save cut short by a crash leaves its temporary file beside the target, and nothing
    // else would ever remove it.
    const QString data = vetra::VetraStore::defaultDir();
    if (const int removed = vetra::removeStaleTemporaries(data, vetra::Clock::now()))
        VLOG(QStringLiteral("store: removed %1 unfinished save(s) in %2").arg(removed).arg(data));

    // A headless run on a machine without a display still needs a platform for Qt.
    if (vetra::Env::headless() && !vetra::Env::hasDisplay())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The small areas the panel repaints on every frame reach the X server without a round
    // trip each.
    vetra::X11Uploads uploads;

    QApplication app(argc, argv);
    uploads.applied();
    // Fontconfig loads on a worker while the services come up, and the bundled fonts register
    // there after it; the font registration waits for both. (A worker's loop needs the
    // application, so not before it.)
    vetra::Theme::beginRegisteringFonts();
    // The mascot's sheet, which the pill's first frame draws, decodes on a worker too.
    vetra::WingMascot::prefetch();
    QApplication::setApplicationName(QStringLiteral("Pindle"));
    QApplication::setApplicationVersion(vetra::BuildInfo::version());
    // Every view writes times in the hour format of the user's locale, read on a worker while
    // the app comes up; the first time written waits for it.
    vetra::HourCycle::readSoon([] { return vetra::WallClock::uses24h(); });
    // The desktop entry's id: task bars and window switchers find the app's name and icon
    // through it (the window class, "Pindle", is the entry's StartupWMClass).
    QApplication::setDesktopFileName(QLatin1String(vetra::Installation::desktopId));
    vetra::AppIcon::setAfterFirstPaint();
    // Where this copy runs from, settled before a package upgrade could replace the file.
    (void)vetra::Installation::current();
    // An accessory app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    vetra::AppDelegate delegate;
    instance.serve([&delegate] { delegate.openFromAnotherStart(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &vetra::AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &vetra::AppDelegate::applicationDidFinishLaunching);
    app.exec();
    if (vetra::Restart::requested()) {
        // Everything has shut down as for a quit; the new start takes this process over.
        const QString failed = vetra::Restart::execAgain(vetra::Restart::program(), QCoreApplication::arguments());
        VLOG(QStringLiteral("restart: could not start again: %1").arg(failed));
    }
    return 0;
}
