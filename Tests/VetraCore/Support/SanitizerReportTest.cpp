// A sanitizer's report ends the program, so a report written while a case catches standard
// error used to vanish with the catch: the run said only that the program ended in that case.
// The test programs send reports to the standard error they began with instead.
#include "Support/StderrCapture.h"
#include "Support/TestEnv.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>

namespace {

// What one read of a pipe's write end gives back once it is closed.
QByteArray drain(int fd) {
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, qsizetype(n));
    return out;
}

struct StderrCatch {
    const char* name;
    // Catches standard error around `write` and gives back what it caught.
    std::function<QByteArray(const std::function<void()>& write)> around;
};

} // namespace
#endif

TEST(SanitizerReport, AReportWrittenWhileACaseCatchesStandardErrorReachesTheProgramsOwn) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a plain build has no sanitizer to report";
#else
    const StderrCatch catches[] = {
        {"GoogleTest's catch",
         [](const std::function<void()>& write) {
             testing::internal::CaptureStderr();
             write();
             return QByteArray::fromStdString(testing::internal::GetCapturedStderr());
         }},
        {"StderrCapture",
         [](const std::function<void()>& write) {
             vetra::test::StderrCapture capture;
             write();
             return capture.text();
         }},
    };
    const int reports = vetra::test::sanitizerReportFd();
    ASSERT_GE(reports, 3);
    for (const StderrCatch& c : catches) {
        SCOPED_TRACE(c.name);
        // The program's own standard error is the run's log; a pipe stands in for it while the
        // report is written, so what reaches it can be read.
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const int log = ::dup(reports);
        ASSERT_GE(log, 0);
        ::dup2(pipe[1], reports);
        ::close(pipe[1]);
        const QByteArray line = QByteArrayLiteral("probe of where a report goes, ") + c.name;
        const QByteArray caught = c.around([&] { __sanitizer_report_error_summary(line.constData()); });
        ::dup2(log, reports);
        ::close(log);
        const QByteArray reached = drain(pipe[0]);
        ::close(pipe[0]);
        EXPECT_FALSE(caught.contains(line)) << caught.toStdString();
        EXPECT_TRUE(reached.contains(line)) << reached.toStdString();
    }
#endif
}
