// The app's windows hand their pixels to the X server without waiting on it: a small window
// repainted over and over keeps the main thread running, where Qt's shared-memory way makes it
// wait for the server before every repaint. And the choice stays out of the environment the
// app's own programs are started with.
#include "VetraNative/Platform/X11Uploads.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct Probe {
    int repaints = -1;
    long waits = -1;
    QString environment;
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
    const auto m = QRegularExpression(QStringLiteral("repaints (\\d+) waits (\\d+) environment (\\w+)")).match(out);
    if (!m.hasMatch()) {
        ADD_FAILURE() << "unexpected probe output: " << out.toStdString();
        return {};
    }
    return {m.captured(1).toInt(), m.captured(2).toLong(), m.captured(3)};
}

} // namespace

TEST(X11Uploads, RepaintsOfTheSamePixelsDoNotWaitForTheServer) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X display";
    const Probe qt = probe({});
    const Probe app = probe({QStringLiteral("--app")});
    // Qt's own way waits before nearly every repaint: the server this runs on shares memory,
    // so the comparison means something.
    ASSERT_GT(qt.repaints, 0);
    EXPECT_GE(qt.waits, qt.repaints * 3 / 4) << "Qt's way did not wait: this server may not share memory";
    EXPECT_LE(app.waits, app.repaints / 8) << "the app's repaints waited " << app.waits << " times for "
                                           << app.repaints;
    EXPECT_EQ(app.environment.toStdString(), "clear");
    EXPECT_EQ(qt.environment.toStdString(), "clear");
}
