#pragma once

#include "VetraCore/Support/Subscription.h"

#include <QString>

#include <functional>

namespace vetra {

// Where the run reports what failed: one line per failure, "area: detail" as for the log
// switch. The line goes to standard error while the log switch is on, and to the sink the
// app installs (the diagnostics log file). Any thread.
namespace Failures {

// Hands the line to the sink, when one is installed, and to the log switch's output.
void report(const QString& line);
// The one sink of the run; installing another replaces it. It is called on the reporting
// thread and must return at once. The sink goes when the subscription does.
Subscription install(std::function<void(const QString&)> sink);

} // namespace Failures

} // namespace vetra
