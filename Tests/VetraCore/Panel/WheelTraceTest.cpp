#include "VetraCore/Panel/WheelTrace.h"

#include "Support/TempDir.h"
#include "Support/TestEnv.h"
#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include <gmock/gmock.h>

using namespace vetra;

namespace {

const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 53, 2), Qt::UTC);

TEST(WheelTrace, LineForms) {
    WheelTrace trace;
    EXPECT_EQ(trace.note(QStringLiteral("reclaimed 2"), kNow, std::nullopt).line,
              "2026-12-17 15:53:02 +0000 reclaimed 2\n");
    const auto miss = trace.miss(QStringLiteral("panel not open"), {12, 7.5}, 0, 0, kNow, 10, 0);
    ASSERT_TRUE(miss.has_value());
    EXPECT_EQ(miss->line, "2026-12-17 15:53:02 +0000 panel not open at (12.0, 7.5) phase 0/0\n");
    // A local time is written in UTC.
    EXPECT_EQ(WheelTrace::dateText(kNow.toOffsetFromUtc(3600)), "2026-12-17 15:53:02 +0000");
}

TEST(WheelTrace, DoubleTextAlwaysShowsAFraction) {
    struct Case {
        double d;
        const char* expected;
    };
    const Case cases[] = {{3, "3.0"}, {-20, "-20.0"}, {0.5, "0.5"}, {-2.25, "-2.25"}};
    for (const auto& c : cases)
        EXPECT_EQ(WheelTrace::doubleText(c.d), c.expected) << c.d;
}

TEST(WheelTrace, MissesAreThrottled) {
    WheelTrace trace;
    struct Case {
        double clockS;
        bool written;
    };
    // 0.2 s after a written miss is dropped; dropped misses do not move the window.
    const Case cases[] = {{10, true}, {10.2, false}, {10.29, false}, {10.31, true}, {10.5, false},
                          {10.62, true}};
    for (const auto& c : cases)
        EXPECT_EQ(trace.miss(QStringLiteral("m"), {}, 0, 0, kNow, c.clockS, 0).has_value(),
                  c.written)
            << c.clockS;
    for (int i = 0; i < 3; ++i) // notes are never dropped
        EXPECT_FALSE(trace.note(QStringLiteral("n"), kNow, 0).line.isEmpty());
}

// Notes restart the file past the cap as misses do, so the file stays bounded even when
// only notes are written.
TEST(WheelTrace, NotesAndMissesRestartPastTheCap) {
    struct Case {
        std::optional<qint64> size;
        bool restart;
    };
    const Case cases[] = {{std::nullopt, false}, {0, false}, {256000, false}, {256001, true}};
    double clock = 100;
    for (const auto& c : cases) {
        WheelTrace trace;
        EXPECT_EQ(trace.note(QStringLiteral("n"), kNow, c.size).restart, c.restart);
        const auto miss = trace.miss(QStringLiteral("m"), {}, 0, 0, kNow, clock += 1, c.size);
        ASSERT_TRUE(miss.has_value());
        EXPECT_EQ(miss->restart, c.restart);
    }
}

TEST(WheelTrace, PathUnderTheStateHome) {
    struct Case {
        std::optional<QByteArray> stateHome;
        QString expected;
    };
    const QString fallback = QDir::homePath() + "/.local/state/Pindle/wheel.log";
    const Case cases[] = {
        {QByteArray("/tmp/state"), "/tmp/state/Pindle/wheel.log"},
        {std::nullopt, fallback},
        {QByteArray(""), fallback},
        {QByteArray("state"), fallback}, // relative values are ignored
    };
    for (const auto& c : cases) {
        test::ScopedEnv env("XDG_STATE_HOME", c.stateHome);
        Env::resetForTesting();
        EXPECT_EQ(WheelTrace::path(), c.expected) << c.stateHome.value_or("(unset)").constData();
    }
    Env::resetForTesting();
}

TEST(WheelTrace, FileIsPrivateAppendedAndRestartedPastTheCap) {
    test::TempDir dir;
    const QString path = dir.path() + "/state/Pindle/wheel.log"; // folders do not exist yet
    WheelTrace trace;
    WheelTrace::apply(path, trace.note("one", kNow, WheelTrace::sizeOf(path)));
    WheelTrace::apply(path, trace.note("two", kNow, WheelTrace::sizeOf(path)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The state folders it made are private too.
    for (const char* folder : {"/state/Pindle", "/state"}) {
        ASSERT_EQ(::stat(QFile::encodeName(dir.path() + folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "2026-12-17 15:53:02 +0000 one\n2026-12-17 15:53:02 +0000 two\n");
    f.close();

    // Grow the file one byte past the cap: the next note starts it afresh.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(int(WheelTrace::capBytes) + 1 - int(f.size()), 'x'));
    f.close();
    EXPECT_EQ(WheelTrace::sizeOf(path), WheelTrace::capBytes + 1);
    WheelTrace::apply(path, trace.note("three", kNow, WheelTrace::sizeOf(path)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "2026-12-17 15:53:02 +0000 three\n");
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
