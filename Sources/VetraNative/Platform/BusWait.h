#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

namespace vetra {

// A call that waits for its reply, safe on any thread. Qt's blocking call stores the
// connection's last error after every reply, with no lock: a blocking call on a worker races
// the main thread's own blocking calls on the shared session connection and can corrupt the
// heap. A pending call, waited for, keeps its reply to itself.
namespace BusWait {
QDBusMessage reply(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs);
}

} // namespace vetra
