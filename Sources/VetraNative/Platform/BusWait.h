#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <atomic>

namespace vetra {

// A call that waits for its reply, safe on any thread. Qt's blocking call stores the
// connection's last error after every reply, with no lock: a blocking call on a worker races
// the main thread's own blocking calls on the shared session connection and can corrupt the
// heap. A pending call, waited for, keeps its reply to itself.
namespace BusWait {
QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs);
// The same, for a caller that may stop waiting (a read given up at quit): once `stop` is set
// the wait ends with an error reply, and the answer, if it still comes, goes unread.
QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs,
                   const std::atomic<bool>* stop);
}

} // namespace vetra
