#include "VetraCore/Support/Env.h"
#include "VetraNative/App/AppDelegate.h"
#include "VetraNative/App/BuildInfo.h"
#include "VetraNative/App/SingleInstance.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv) {
    // One copy per user and display: a later start hands over to the running one before it
    // touches the display, so it never shows a second tray icon or grabs a key.
    vetra::SingleInstance instance;
    if (!instance.claim()) return instance.handOver();

    // A headless run on a machine without a display still needs a platform for Qt.
    if (vetra::Env::headless() && !vetra::Env::hasDisplay())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pindle"));
    QApplication::setApplicationVersion(vetra::BuildInfo::version());
    QApplication::setDesktopFileName(QStringLiteral("pindle"));
    // An accessory app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    vetra::AppDelegate delegate;
    instance.serve([&delegate] { delegate.openFromAnotherStart(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &vetra::AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &vetra::AppDelegate::applicationDidFinishLaunching);
    app.exec();
    return 0;
}
