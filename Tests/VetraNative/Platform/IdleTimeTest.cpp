// Idle time on the private X server: it grows while nothing happens and starts again from
// zero after a key.
#include "VetraNative/Platform/IdleTime.h"
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QThread>

using namespace vetra;

TEST(IdleTime, RisesWhileNothingHappensAndFallsAfterAKey) {
    auto x = X11Connection::open({});
    ASSERT_TRUE(x->available());
    IdleTime idle(x);
    const auto first = idle.seconds();
    ASSERT_TRUE(first.has_value()) << "Xvfb has the screen-saver extension";
    QThread::msleep(1200);
    const auto later = idle.seconds();
    ASSERT_TRUE(later);
    EXPECT_GE(*later, *first + 1.0);
    QProcess key;
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")});
    ASSERT_TRUE(key.waitForFinished(10000));
    ASSERT_EQ(key.exitCode(), 0);
    const auto after = idle.seconds();
    ASSERT_TRUE(after);
    EXPECT_LT(*after, 1.0);
}

TEST(IdleTime, UnknownWithoutADisplay) {
    IdleTime idle(X11Connection::open(QByteArrayLiteral(":4078")));
    EXPECT_FALSE(idle.seconds());
}
