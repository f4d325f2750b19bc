#include "VetraCore/Support/ChildProcess.h"

#include "VetraCore/Support/ProcessExits.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vetra {
namespace {

using SteadyClock = std::chrono::steady_clock;

QString errorText(int code) {
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not live in the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// NUL-terminated copies whose pointers form an argv/envp-style vector.
class CStrings {
public:
    void add(QByteArray bytes) { storage_.push_back(std::move(bytes)); }
    char** vector() {
        pointers_.clear();
        for (QByteArray& b : storage_)
            pointers_.push_back(b.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
};

struct Stream {
    int fd = -1;
    QByteArray bytes;
    bool done = true;

    // Reads what is there now; at end of file (or a read error) the stream is done.
    void drain() {
        char chunk[65536];
        while (true) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                const qsizetype room = ChildProcess::cap - bytes.size();
                if (room > 0) bytes.append(chunk, std::min<qsizetype>(room, n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            done = true;
            closeQuietly(fd);
            return;
        }
    }
};

// Polls the open streams (and the pidfd, when given) until `until`; returns when something
// happened or the time is up.
void pollOnce(Stream* streams, int count, int pidfd, SteadyClock::time_point until) {
    std::vector<pollfd> fds;
    std::vector<Stream*> owners;
    for (int i = 0; i < count; ++i) {
        if (streams[i].done) continue;
        fds.push_back({streams[i].fd, POLLIN, 0});
        owners.push_back(&streams[i]);
    }
    if (pidfd >= 0) fds.push_back({pidfd, POLLIN, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    // Without a pidfd the child's end is found by polling waitpid, so wake up now and then.
    const int limit = pidfd >= 0 ? static_cast<int>(std::clamp<long long>(left, 0, 60'000))
                                 : static_cast<int>(std::clamp<long long>(left, 0, 10));
    if (fds.empty()) {
        if (limit > 0) ::usleep(static_cast<useconds_t>(limit) * 1000);
        return;
    }
    const int ready = ::poll(fds.data(), fds.size(), limit);
    if (ready <= 0) return;
    for (size_t i = 0; i < owners.size(); ++i)
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) owners[i]->drain();
}

int exitCode(int status) {
    if ((status & 0x7f) == 0) return (status >> 8) & 0xff;
    return (status & 0x7f) + 128;
}

} // namespace

namespace {

// What run() and talk() share: how the child's streams are set up and when to stop early.
struct Spawn {
    bool mergeErr = false;
    bool errToNull = false;
    std::optional<QByteArray> input; // a pipe on standard input instead of /dev/null
    const std::function<bool(const QByteArray&)>* onOutput = nullptr;
};

struct Outcome {
    ChildProcess::Result result;
    bool stopped = false;
    QByteArray out;
};

Outcome spawnAndWait(const QString& program, const QStringList& arguments,
                     const std::optional<QMap<QString, QString>>& env, const std::optional<QString>& cwd,
                     double timeout, const Spawn& how);

} // namespace

ChildProcess::Result ChildProcess::run(const QString& program, const QStringList& arguments,
                                       const std::optional<QMap<QString, QString>>& env,
                                       const std::optional<QString>& cwd, double timeout, bool mergeErr) {
    Spawn how;
    how.mergeErr = mergeErr;
    return spawnAndWait(program, arguments, env, cwd, timeout, how).result;
}

ChildProcess::Talk ChildProcess::talk(const QString& program, const QStringList& arguments,
                                      const std::optional<QMap<QString, QString>>& env, const QByteArray& input,
                                      double timeout, const std::function<bool(const QByteArray&)>& onOutput) {
    Spawn how;
    how.errToNull = true;
    how.input = input;
    how.onOutput = &onOutput;
    Outcome o = spawnAndWait(program, arguments, env, std::nullopt, timeout, how);
    Talk talk;
    talk.started = o.result.started;
    talk.timedOut = o.result.timedOut;
    talk.stopped = o.stopped;
    talk.out = std::move(o.out);
    talk.err = o.result.err;
    return talk;
}

namespace {

Outcome spawnAndWait(const QString& program, const QStringList& arguments,
                     const std::optional<QMap<QString, QString>>& env, const std::optional<QString>& cwd,
                     double timeout, const Spawn& how) {
    Outcome outcome;
    ChildProcess::Result& result = outcome.result;
    const bool mergeErr = how.mergeErr;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || (!mergeErr && !how.errToNull && ::pipe2(errPipe, O_CLOEXEC) != 0) ||
        (how.input && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
        const int code = errno;
        for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1], &inPipe[0], &inPipe[1]})
            closeQuietly(*fd);
        result.err = errorText(code);
        return outcome;
    }
    const int errWrite = mergeErr ? outPipe[1] : errPipe[1];

    const QByteArray path = program.toLocal8Bit();
    CStrings argv;
    argv.add(path);
    for (const QString& a : arguments)
        argv.add(a.toLocal8Bit());
    CStrings envp;
    if (env)
        for (auto it = env->cbegin(); it != env->cend(); ++it)
            envp.add((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    const QByteArray folder = cwd ? cwd->toLocal8Bit() : QByteArray();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how.input)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    if (how.errToNull)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
    // Only 0, 1 and 2 reach the program, whatever the app holds open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (cwd) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    // A group of its own (so the time-out can kill everything it started), an empty signal
    // mask and default signal actions whatever this process has set up.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.vector(),
                                         env ? envp.vector() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    closeQuietly(outPipe[1]);
    closeQuietly(errPipe[1]);
    closeQuietly(inPipe[0]);

    if (spawnError != 0) {
        closeQuietly(outPipe[0]);
        closeQuietly(errPipe[0]);
        closeQuietly(inPipe[1]);
        result.err = errorText(spawnError);
        return outcome;
    }
    result.started = true;
    if (how.input && !how.input->isEmpty()) {
        // One write without waiting for the program; a program that does not read gets
        // what fits in the pipe, and a failed write is left to the talk itself to show.
        // A program that already ended must not take this process down with SIGPIPE: the
        // signal is held back for this thread during the write and a pending one dropped.
        ::fcntl(inPipe[1], F_SETFL, ::fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);
        sigset_t pipeSignal, old;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
        ssize_t n;
        do {
            n = ::write(inPipe[1], how.input->constData(), size_t(how.input->size()));
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EPIPE) {
            const timespec zero {};
            sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    Stream streams[2];
    streams[0].fd = outPipe[0];
    streams[0].done = false;
    if (!mergeErr && !how.errToNull) {
        streams[1].fd = errPipe[0];
        streams[1].done = false;
    }
    for (Stream& s : streams)
        if (s.fd >= 0) ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) | O_NONBLOCK);

    int pidfd = ProcessExits::descriptor(pid);
    const auto deadline =
        SteadyClock::now() + std::chrono::microseconds(static_cast<long long>(std::max(timeout, 0.0) * 1e6));

    int status = 0;
    bool reaped = false;
    auto tryReap = [&] {
        while (true) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) return true;
            if (r < 0 && errno == EINTR) continue;
            return false;
        }
    };

    // Both pipes are drained while waiting, so a child that writes a lot never blocks.
    while (!reaped) {
        if (tryReap()) {
            reaped = true;
            break;
        }
        if (SteadyClock::now() >= deadline) break;
        const qsizetype before = streams[0].bytes.size();
        pollOnce(streams, 2, pidfd, deadline);
        if (how.onOutput && streams[0].bytes.size() != before && (*how.onOutput)(streams[0].bytes)) {
            outcome.stopped = true;
            break;
        }
    }
    if (!reaped) {
        // The leader is not reaped yet, so its group id cannot have been reused.
        ::kill(-pid, SIGKILL);
        result.timedOut = !outcome.stopped;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    closeQuietly(pidfd);

    // A descendant may still hold a pipe open: wait at most one more second for the streams.
    const auto grace = SteadyClock::now() + std::chrono::seconds(1);
    while ((!streams[0].done || !streams[1].done) && SteadyClock::now() < grace)
        pollOnce(streams, 2, -1, grace);
    for (Stream& s : streams) {
        if (!s.done) s.drain();
        closeQuietly(s.fd);
    }

    closeQuietly(inPipe[1]);

    result.exit = exitCode(status);
    result.out = QString::fromUtf8(streams[0].bytes);
    result.err = mergeErr ? QString() : QString::fromUtf8(streams[1].bytes);
    outcome.out = std::move(streams[0].bytes);
    return outcome;
}

} // namespace

} // namespace vetra
