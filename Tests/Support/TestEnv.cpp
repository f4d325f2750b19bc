#include "Support/TestEnv.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vetra::test {

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = QByteArray(old);
    if (value) ::setenv(name, value->constData(), 1);
    else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_) ::setenv(name_.constData(), old_->constData(), 1);
    else ::unsetenv(name_.constData());
}

QString builtProgram(const char* envName) {
    const QString fromEnv = QString::fromLocal8Bit(qgetenv(envName));
    if (!fromEnv.isEmpty()) return fromEnv;
    if (qstrcmp(envName, "PINDLE_APPROVE_BIN") == 0) return QStringLiteral(VETRA_BUILT_PINDLE_APPROVE);
    if (qstrcmp(envName, "VETRA_NATIVE_BIN") == 0) return QStringLiteral(VETRA_BUILT_VETRA_NATIVE);
    return {};
}

int sanitizerReportFd() {
#if defined(__SANITIZE_ADDRESS__)
    // A case that catches standard error (the log's cases do) would catch a sanitizer's report
    // too, and the report ends the program before the case gives the text back: the report
    // and its stack were lost, and the run said only that the program ended in that case.
    // Reports go to the standard error the program began with, whatever a case made of it.
    static const int fd = [] {
        const int kept = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (kept >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t(kept)));
        return kept;
    }();
    return fd;
#else
    return -1;
#endif
}

void applyTestDefaults() {
    sanitizerReportFd();
    // A data folder for the whole program, gone when it ends: a case that reaches the shared
    // store without a folder of its own never writes the user's, also when every case of the
    // program runs in one process.
    if (!std::getenv("VETRA_DATA_DIR")) {
        static QTemporaryDir data;
        if (data.isValid()) ::setenv("VETRA_DATA_DIR", data.path().toLocal8Bit().constData(), 1);
    }
    // The same for the approvals socket: an app started in a case listens on a socket of the
    // program's own, never on the user's, where a running Pindle or a test program beside
    // this one would answer it.
    if (!std::getenv("PINDLE_APPROVE_SOCKET")) {
        static QTemporaryDir run;
        if (run.isValid())
            ::setenv("PINDLE_APPROVE_SOCKET", (run.path() + QStringLiteral("/approve.sock")).toLocal8Bit().constData(), 1);
    }
    ::setenv("VETRA_VAULT", "memory", 0);
    // The weather service of an app under test asks a closed local port, never the web.
    ::setenv("VETRA_FAKE_WEATHER", "http://127.0.0.1:9", 0);
    ::setenv("VETRA_FAKE_GITHUB", "http://127.0.0.1:9", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("PINDLE_APPROVE_BIN", VETRA_BUILT_PINDLE_APPROVE, 0);
    ::setenv("VETRA_NATIVE_BIN", VETRA_BUILT_VETRA_NATIVE, 0);
}

} // namespace vetra::test
