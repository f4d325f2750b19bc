#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vetra::test {

// Sets (or unsets) one environment variable for the life of the object and puts
// the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

#ifdef VETRA_TEST_SOURCE_DIR
// Folder of the test's own sources (fixtures live beside the tests).
inline QString testSourceDir() { return QStringLiteral(VETRA_TEST_SOURCE_DIR); }
#endif
// Path of a built program named by an environment variable set by CTest
// (PINDLE_APPROVE_BIN, VETRA_NATIVE_BIN); empty when unset.
QString builtProgram(const char* envName);

// Sets what every test expects of its environment when the caller did not choose: the
// in-memory vault, the offscreen platform and the paths of the built programs.
void applyTestDefaults();
// Where a sanitizer's reports are written in a sanitized build: a copy of the standard error
// the program began with, so a case that catches standard error does not catch them too.
// -1 in a plain build.
int sanitizerReportFd();

} // namespace vetra::test
