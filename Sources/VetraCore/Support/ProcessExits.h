#pragma once

#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <QtGlobal>

namespace vetra {

// Process ends through pidfd: the listener runs once, on the thread that asked, when the
// process exits. The subscription closes the descriptor.
namespace ProcessExits {

// The descriptor that becomes readable once the process ends, for a caller that waits on it
// itself (poll); it closes it. -1 with errno set when there is none (ESRCH: the process has
// already gone; ENOSYS: a kernel without pidfd).
int descriptor(qint64 pid);

// An inactive subscription when the process cannot be watched, with errno in `error`
// (ESRCH: it has already gone).
Subscription watch(qint64 pid, std::function<void()> onExit, int* error = nullptr);

} // namespace ProcessExits

} // namespace vetra
