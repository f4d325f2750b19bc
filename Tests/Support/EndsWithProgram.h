#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vetra::test {

// A server or helper a test starts ends with the test program, even when the program dies
// before its destructors run: left behind, it would keep the program's output open and the
// suite would wait on it until the time-out. Set before `start`.
inline void endsWithProgram(QProcess& process) {
    const pid_t program = ::getpid();
    process.setChildProcessModifier([program] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != program) ::_exit(1); // the program died before the line above
    });
}

} // namespace vetra::test
