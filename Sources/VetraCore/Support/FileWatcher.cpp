#include "VetraCore/Support/FileWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

namespace vetra {

bool FileWatcher::Event::overflow() const { return mask & IN_Q_OVERFLOW; }

FileWatcher::FileWatcher(QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FileWatcher::read);
}

FileWatcher::~FileWatcher() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

int FileWatcher::add(const QString& path, quint32 mask) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    return ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), mask);
}

void FileWatcher::remove(int watch) {
    if (fd_ >= 0 && watch >= 0) ::inotify_rm_watch(fd_, watch);
}

int FileWatcher::acquire(const QString& path, quint32 mask) {
    const int watch = add(path, mask | IN_MASK_ADD);
    if (watch >= 0) ++users_[watch];
    return watch;
}

void FileWatcher::release(int watch) {
    const auto it = users_.find(watch);
    if (it == users_.end()) return;
    if (--*it > 0) return;
    users_.erase(it);
    remove(watch);
}

FileWatcher& FileWatcher::shared() {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static FileWatcher* one = new FileWatcher; // lives for the process, read on the main thread
    return *one;
}

Subscription FileWatcher::listen(Listener listener) { return listeners_.add(std::move(listener)); }

void FileWatcher::hold(bool held) {
    if (held == held_ || !notifier_) return;
    held_ = held;
    notifier_->setEnabled(!held);
}

void FileWatcher::read() {
    alignas(struct inotify_event) char buf[64 * 1024];
    QList<Event> batch;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
            off += ssize_t(sizeof(struct inotify_event)) + ev->len;
            Event e;
            e.watch = ev->wd;
            e.mask = ev->mask;
            if (ev->len) e.name = QFile::decodeName(QByteArray(ev->name));
            if (ev->mask & IN_IGNORED) users_.remove(ev->wd); // the kernel dropped the watch
            batch.append(e);
        }
    }
    if (!batch.isEmpty()) listeners_.call(batch);
}

} // namespace vetra
