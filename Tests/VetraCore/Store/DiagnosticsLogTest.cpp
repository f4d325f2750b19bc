// The diagnostics log file: a stamped line per failure the run reports, cleared of keys and
// tokens, bounded by rotating into one previous file.
#include "VetraCore/Store/DiagnosticsLog.h"

#include "Support/TempDir.h"
#include "VetraCore/Support/Failures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using namespace vetra;
using vetra::test::TempDir;

// Every failure the run reports becomes one stamped line, in order, in a folder made for it.
TEST(DiagnosticsLog, AFailureReportedIsALineOfTheFile) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("state/Vetra Native/log.txt"));
    DiagnosticsLog log(path, [] { return 1'741'780'800'000.0; });
    {
        const Subscription sink = Failures::install([&log](const QString& line) { log.add(line); });
        Failures::report(QStringLiteral("setup: github failed: Could not reach GitHub."));
        Failures::report(QStringLiteral("day: calendar failed: The service stopped."));
    }
    // With the sink gone, nothing more is written.
    Failures::report(QStringLiteral("setup: later failed: not kept"));
    log.settle();
    EXPECT_EQ(dir.read(QStringLiteral("state/Vetra Native/log.txt")),
              "2025-03-12T12:00:00.000Z setup: github failed: Could not reach GitHub.\n"
              "2025-03-12T12:00:00.000Z day: calendar failed: The service stopped.\n");
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the log is the user's alone";
}

// No line keeps what reads as a key or a token, and each is one line of bounded length.
TEST(DiagnosticsLog, LinesKeepNoSecret) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("http: GET https://h/x?key=abc123&y=1 failed"), QStringLiteral("http: GET https://h/x?key=[hidden]&y=1 failed")},
        {QStringLiteral("ha: Authorization: Bearer eyJhbGciOi.payload.sig refused"), QStringLiteral("ha: Authorization: Bearer [hidden] refused")},
        {QStringLiteral("voice: sk-ant-api03-abcdefgh refused"), QStringLiteral("voice: [hidden] refused")},
        {QStringLiteral("github: token ghp_abcdefghij1234 bad"), QStringLiteral("github: token [hidden] bad")},
        {QStringLiteral("google: refresh_token=1//0gAbC failed"), QStringLiteral("google: refresh_token=[hidden] failed")},
        {QStringLiteral("x: ") + QString(40, u'a') + QStringLiteral(" end"), QStringLiteral("x: [hidden] end")},
        {QStringLiteral("two\nlines"), QStringLiteral("two lines")},
        {QStringLiteral("notes: /home/ann/Documents/Obsidian Vault/Vetra/Notes/today.md unreadable"),
         QStringLiteral("notes: /home/ann/Documents/Obsidian Vault/Vetra/Notes/today.md unreadable")},
    };
    for (const auto& [given, kept] : cases) EXPECT_EQ(DiagnosticsLog::clean(given), kept) << given.toStdString();
    EXPECT_EQ(DiagnosticsLog::clean(QStringLiteral("word ").repeated(400)).size(), DiagnosticsLog::lineLimit);
}

// A line that would take the file past its limit turns it into the previous file and starts a
// new one: the two together stay within twice the limit however much fails.
TEST(DiagnosticsLog, AFullFileRotatesIntoThePreviousOne) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("log.txt"));
    DiagnosticsLog log(path, [] { return 0.0; });
    const QString words = QStringLiteral("area: ") + QStringLiteral("word ").repeated(80);
    const int lines = int(3 * DiagnosticsLog::byteLimit / words.size());
    for (int i = 0; i < lines; ++i) log.add(words + QString::number(i));
    log.settle();
    const QString previous = DiagnosticsLog::previousPath(path);
    EXPECT_EQ(previous, dir.file(QStringLiteral("log.1.txt")));
    ASSERT_TRUE(QFileInfo::exists(previous));
    EXPECT_LE(QFileInfo(path).size(), DiagnosticsLog::byteLimit);
    EXPECT_LE(QFileInfo(previous).size(), DiagnosticsLog::byteLimit);
    // The newest line is the last of the current file; the previous file ends where it begins.
    const QByteArray now = dir.read(QStringLiteral("log.txt"));
    EXPECT_TRUE(now.endsWith((QString::number(lines - 1) + u'\n').toUtf8()));
    const QByteArray before = dir.read(QStringLiteral("log.1.txt"));
    const int firstNow = now.left(now.indexOf('\n')).split(' ').last().toInt();
    EXPECT_TRUE(before.endsWith((QString::number(firstNow - 1) + u'\n').toUtf8()));
}
