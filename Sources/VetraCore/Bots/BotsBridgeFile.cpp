#include "VetraCore/Bots/BotsBridgeFile.h"

#include "VetraCore/Store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <tuple>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra::BotsBridgeFile {

namespace {

// What a read saw of the file, to tell later whether anyone wrote it since.
struct BridgeIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
};

BridgeIdentity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool sameIdentity(const struct stat& st, const BridgeIdentity& seen) {
    return st.st_dev == seen.dev && st.st_ino == seen.ino && st.st_size == seen.size &&
           st.st_mtim.tv_sec == seen.mtime.tv_sec && st.st_mtim.tv_nsec == seen.mtime.tv_nsec;
}

bool stillTheSame(const QString& path, const BridgeIdentity& seen) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return sameIdentity(st, seen);
}

// The ids of a document's bot rows and outbox items.
QSet<QString> rowIds(const BotsBridge& b) {
    QSet<QString> ids;
    const auto add = [&ids](const JSONArray& items, QChar kind) {
        for (const JSONValue& item : items)
            if (const auto id = item[QStringLiteral("id")]; id && id->string()) ids.insert(kind + *id->string());
    };
    add(b.bots(), u'b');
    add(b.outbox(), u'o');
    return ids;
}

BridgeRead readOpen(int fd, BridgeIdentity* identity, const BridgeRead& cannot);

BridgeRead readOnce(const QString& path, BridgeIdentity* identity) {
    const QByteArray native = QFile::encodeName(path);
    const BridgeRead cannot = BridgeRead::unreadable(QStringLiteral("could not read ") + path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? BridgeRead::missing() : cannot;
    // Only a regular file of a sane size: a pipe or a device put in its place would block the
    // read or never end it. O_NONBLOCK keeps a pipe swapped in after the look from blocking.
    if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) return cannot;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? BridgeRead::missing() : cannot;
    const BridgeRead r = readOpen(fd, identity, cannot);
    ::close(fd);
    return r;
}

// The document of a file already open; the descriptor stays open.
BridgeRead readOpen(int fd, BridgeIdentity* identity, const BridgeRead& cannot) {
    struct stat st {};
    // The identity is taken before the bytes: a writer that changes the file while it is read
    // shows as a change at the check before the rename.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) return cannot;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return cannot;
        if (n == 0) break;
        bytes.append(chunk, qsizetype(n));
        if (bytes.size() > maxBytes) return cannot;
    }
    if (identity) *identity = identityOf(st);
    return BotsBridgeRules::parseBridge(QString::fromUtf8(bytes));
}

BridgeRead readRetrying(const QString& path, int retries, int retryDelayMs, BridgeIdentity* identity,
                        const std::function<void(int ms)>& pause = {}) {
    const int attempts = std::max(retries, 0) + 1;
    BridgeRead last = BridgeRead::missing();
    for (int i = 0; i < attempts; ++i) {
        last = readOnce(path, identity);
        if (!last.asUnreadable()) return last;
        if (i + 1 < attempts && retryDelayMs > 0) {
            if (pause)
                pause(retryDelayMs);
            else
                QThread::msleep(static_cast<unsigned long>(retryDelayMs));
        }
    }
    return last;
}

QString versionText(const BridgeRead::Unsupported& u) {
    return QStringLiteral("version ") + (u.version ? u.version->looseString() : QStringLiteral("undefined"));
}

// The outcome of a read that is not a usable document, as a mutate result.
std::optional<MutateResult> notWritable(const BridgeRead& read) {
    if (const auto* u = read.asUnsupported()) return MutateResult{MutateResult::Unsupported{versionText(*u)}};
    if (const auto* r = read.asUnreadable()) return MutateResult{MutateResult::Unreadable{r->reason}};
    if (read.isMissing()) return MutateResult{MutateResult::Unreadable{QStringLiteral("missing")}};
    return std::nullopt;
}

int writeBridge(const QString& path, const BotsBridge& bridge, std::function<bool()> beforeRename,
                bool exclusive, std::function<bool(const QString&)> afterExchange = {}) {
    AtomicWrite how;
    how.mode = 0600;
    how.hidden = true;
    how.exclusive = exclusive;
    how.beforeRename = std::move(beforeRename);
    how.afterExchange = std::move(afterExchange);
    int error = 0;
    return writeFileAtomically(path, serialise(bridge), how, &error) ? 0 : (error ? error : EIO);
}

// After a bot's file had to be put back, a bot that read ours in the moment it stood in
// place writes soon after, maybe without that file's rows. Each change within `settleMs` is
// looked at; false as soon as one leaves out a row of the files put back.
bool keepsDisplaced(const QString& path, const QList<BotsBridge>& displaced) {
    const auto keeps = [&] {
        BridgeIdentity now;
        const BridgeRead after = readRetrying(path, readRetries, readRetryDelayMs, &now);
        if (!after.asOk()) return std::make_pair(true, now); // not ours to judge: the next write merges
        const QSet<QString> ids = rowIds(after.asOk()->bridge);
        for (const BotsBridge& theirs : displaced)
            if (!ids.contains(rowIds(theirs))) return std::make_pair(false, now);
        return std::make_pair(true, now);
    };
    auto [kept, seen] = keeps();
    for (int waited = 0; kept && waited < settleMs; waited += settleStepMs) {
        QThread::msleep(settleStepMs);
        if (stillTheSame(path, seen)) continue;
        std::tie(kept, seen) = keeps();
    }
    return kept;
}

// The writers' advisory lock, held from the first read to the write: a writer that takes it
// too (a bot writing the file in place, say) never writes between our read and our rename,
// nor into the file our rename takes out. It lives in a file of its own beside the bridge,
// as the bridge itself is replaced on every write and a lock on it would go with it.
class BridgeLock {
public:
    explicit BridgeLock(const QString& path) : path_(QFile::encodeName(lockPath(path))) {}
    ~BridgeLock() {
        if (fd_ >= 0) ::close(fd_); // the lock goes with the descriptor
    }
    BridgeLock(const BridgeLock&) = delete;
    BridgeLock& operator=(const BridgeLock&) = delete;

    // True when the lock is ours, or when there is no lock file to take (a folder that is not
    // there yet, one that will not take a new file): a writer that keeps it there is the
    // only one that must be waited for.
    bool take() {
        if (fd_ >= 0) return true;
        // A link planted under the lock's name is never followed.
        const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0) return true;
        for (int waited = 0;; waited += lockStepMs) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                return true;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(fd);
                return true;
            }
            if (waited >= lockWaitMs) break;
            QThread::msleep(lockStepMs);
        }
        ::close(fd);
        return false;
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

} // namespace

QString lockPath(const QString& path) { return path + QStringLiteral(".lock"); }

BridgeRead read(const QString& path, int retries, int retryDelayMs, const std::function<void(int ms)>& pause) {
    return readRetrying(path, retries, retryDelayMs, nullptr, pause);
}

QByteArray serialise(const BotsBridge& bridge) {
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlashes = false;
    return JSONValue(bridge.raw).write(options).value_or(QByteArrayLiteral("{}")) + '\n';
}

int writeAtomic(const QString& path, const BotsBridge& bridge) {
    return writeBridge(path, bridge, {}, false);
}

std::variant<bool, int> createIfMissing(const QString& path, const BotsBridge& bridge) {
    const int error = writeBridge(path, bridge, {}, true);
    if (error == 0) return true;
    if (error == EEXIST) return false;
    return error;
}

bool allowed(const QString& path, const QString& home) {
    if (!BotsBridgeRules::underHome(path, home)) return false;
    const QString realHome = QFileInfo(home).canonicalFilePath();
    if (realHome.isEmpty()) return false;
    // The deepest part of the path that exists, with its links resolved, must still lie in
    // the home folder (the home folder itself counts for the folders above the file).
    QString probe = QDir::cleanPath(path);
    while (!QFileInfo::exists(probe) && probe != QStringLiteral("/"))
        probe = QFileInfo(probe).path();
    const QString real = QFileInfo(probe).canonicalFilePath();
    if (real.isEmpty()) return false;
    if (real == realHome) return probe != QDir::cleanPath(path);
    return BotsBridgeRules::underHome(real, realHome);
}

MutateResult mutate(const QString& path, const QString& home, const std::function<QString()>& now,
                    const std::function<std::optional<BotsBridge>(const BotsBridge&)>& change,
                    const std::function<BotsBridge()>& seed) {
    if (!allowed(path, home)) return {MutateResult::Unreadable{BotsBridgeRules::outsideHomeReason}};
    BridgeLock lock(path);
    if (!lock.take()) return {MutateResult::Failed{EWOULDBLOCK}};
    BridgeRead first = read(path);
    if (first.isMissing()) {
        if (!makePrivateFolder(QFileInfo(path).absolutePath()))
            return {MutateResult::Failed{errno ? errno : EACCES}};
        // The folder is there now, and with it the lock's place.
        if (!lock.take()) return {MutateResult::Failed{EWOULDBLOCK}};
        const auto created = createIfMissing(path, seed());
        if (const int* error = std::get_if<int>(&created)) return {MutateResult::Failed{*error}};
        first = read(path);
    }
    if (auto refused = notWritable(first)) return *refused;
    const BotsBridge base = first.asOk()->bridge;
    const std::optional<BotsBridge> ours = change(base);
    if (!ours) return {MutateResult::Unchanged{base}};
    // Bots' files our exchange took out and put back. A bot that read ours in the moment it
    // stood in their place may write without their rows, so they are merged in from then on,
    // and a write after one looks whether a bot left them out (`keepsDisplaced`). Putting a
    // bot's rows back is counted apart from the merges over a change seen in time, each at
    // most `remerges` times.
    QList<BotsBridge> displaced;
    int merges = 0, repairs = 0;
    for (;;) {
        BridgeIdentity seen;
        const BridgeRead second = readRetrying(path, readRetries, readRetryDelayMs, &seen);
        if (auto refused = notWritable(second)) return *refused;
        BotsBridge merged = BotsBridgeRules::mergeBridge(base, *ours, second.asOk()->bridge);
        for (const BotsBridge& theirs : std::as_const(displaced)) merged = BotsBridgeRules::mergeBridge(base, merged, theirs);
        merged.setUpdatedAt(now());
        // The look before the rename catches most writers; one that renames in the moment
        // after it shows in the file our exchange took out, which then goes back in place. That
        // moment is kept short: the file is only opened there, and read once it is back.
        int takenOut = -1;
        bool tookTheirs = false;
        const int error = writeBridge(
            path, merged, [&path, &seen] { return stillTheSame(path, seen); }, false,
            [&seen, &takenOut, &tookTheirs](const QString& replaced) {
                takenOut = ::open(QFile::encodeName(replaced).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                struct stat st {};
                tookTheirs = !(takenOut >= 0 && ::fstat(takenOut, &st) == 0 && sameIdentity(st, seen));
                return !tookTheirs;
            });
        if (takenOut >= 0) {
            if (error == ECANCELED && tookTheirs)
                if (const BridgeRead theirs = readOpen(takenOut, nullptr, BridgeRead::missing()); theirs.asOk())
                    displaced.append(theirs.asOk()->bridge);
            ::close(takenOut);
        }
        if (error == 0) {
            if (displaced.isEmpty() || keepsDisplaced(path, displaced) || ++repairs > remerges)
                return {MutateResult::Wrote{merged}};
            continue;
        }
        if (error != ECANCELED) return {MutateResult::Failed{error}};
        // Another writer got in after the second read: merge again over what it wrote.
        if (tookTheirs ? ++repairs <= remerges : ++merges <= remerges) continue;
        // Given up: the file is a bot's, but a bot may have written over a file put back.
        if (displaced.isEmpty() || keepsDisplaced(path, displaced) || ++repairs > remerges) break;
    }
    return {MutateResult::Unreadable{QStringLiteral("the file kept changing")}};
}

} // namespace vetra::BotsBridgeFile
