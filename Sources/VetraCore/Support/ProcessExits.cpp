#include "VetraCore/Support/ProcessExits.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace vetra::ProcessExits {

int descriptor(qint64 pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

Subscription watch(qint64 pid, std::function<void()> onExit, int* error) {
    const int fd = descriptor(pid);
    if (fd < 0) {
        if (error) *error = errno;
        return {};
    }
    QPointer<QSocketNotifier> notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    auto fired = std::make_shared<bool>(false);
    QObject::connect(notifier.data(), &QSocketNotifier::activated, [n = notifier.data(), fired, onExit] {
        n->setEnabled(false);
        if (*fired) return;
        *fired = true;
        onExit();
    });
    return Subscription([notifier, fd] {
        // The listener may cancel from inside its own call: the notifier goes once it returns.
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        ::close(fd);
    });
}

} // namespace vetra::ProcessExits
