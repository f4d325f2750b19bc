// The app's windows hand their pixels to the X server without waiting on it: they share no
// memory with the server, so a repaint over pixels just handed over has nothing of the
// server's to wait for, where Qt's shared-memory way waits for the server before every repaint.
// What is shared is read from the probe's own mappings, which a loaded machine does not
// change; how often the thread waited is printed beside it, since load changes that. And the
// choice stays out of the environment the app's own programs are started with. What a flush
// hands over goes through the socket, which takes a whole panel frame before the app's thread
// would have to sleep until the server has read some of it.
#include "VetraNative/Platform/X11Uploads.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

struct Probe {
    int repaints = -1;
    long waits = -1;
    int shared = -1; // memory segments shared with the server
    QString environment;
    int room = -1;        // bytes the X connection takes unsent
    long panelWaits = -1; // waits while a whole panel frame was repainted
};

Probe probe(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VETRA_UPLOAD_PROBE), arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the probe did not end";
        return {};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    const auto m =
        QRegularExpression(
            QStringLiteral(
                "repaints (\\d+) waits (\\d+) shared (-?\\d+) environment (\\w+) room (\\d+) panel (\\d+)"))
            .match(out);
    if (!m.hasMatch()) {
        ADD_FAILURE() << "unexpected probe output: " << out.toStdString();
        return {};
    }
    return {m.captured(1).toInt(), m.captured(2).toLong(), m.captured(3).toInt(),
            m.captured(4),         m.captured(5).toInt(),  m.captured(6).toLong()};
}

} // namespace

TEST(X11Uploads, RepaintsOfTheSamePixelsDoNotWaitForTheServer) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    const Probe qt = probe({});
    const Probe app = probe({QStringLiteral("--app")});
    ASSERT_GT(qt.repaints, 0);
    ASSERT_GT(app.repaints, 0);
    // Qt's own way shares the window's pixels with this server: the comparison means something.
    ASSERT_GE(qt.shared, 1) << "Qt's way shared nothing: this server may not share memory";
    EXPECT_EQ(app.shared, 0) << "the app's window shares " << app.shared << " segments with the server";
    std::printf("repaints %d: Qt's way waited %ld times, the app's %ld\n", app.repaints, qt.waits, app.waits);
    EXPECT_EQ(app.environment.toStdString(), "clear");
    EXPECT_EQ(qt.environment.toStdString(), "clear");
}

// A step of the agents screen flushes about 100 KB and opening the panel 1.5 MB (916 by 422
// pixels at four bytes): with the socket's default room the flush fills it before the server
// reads, and the main thread sleeps once or twice a step until the server catches up. How
// often the thread slept while one whole panel frame was handed over is printed beside it: how
// quickly the server reads decides whether the default room runs out.
TEST(X11Uploads, TheConnectionTakesAWholePanelFrameUnsent) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    const Probe qt = probe({});
    const Probe app = probe({QStringLiteral("--app")});
    ASSERT_GT(qt.room, 0);
    constexpr int panelFrame = 916 * 422 * 4;
    EXPECT_GE(app.room, panelFrame) << "the app's connection takes " << app.room
                                    << " bytes unsent, Qt's default " << qt.room;
    EXPECT_GT(app.room, qt.room);
    std::printf("room: Qt's default %d bytes, the app's %d; one panel frame: Qt's way waited %ld times, the "
                "app's %ld\n",
                qt.room, app.room, qt.panelWaits, app.panelWaits);
}
