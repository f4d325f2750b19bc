#pragma once

#include <QString>
#include <QStringList>

namespace vetra {

// Starting the app again, for a change it reads only at start (a new data folder). The
// running copy ends its event loop and shuts down as for a quit; then main() replaces the
// process with a fresh start of the same program and arguments. The new start runs in the
// same process, after this one's single-instance lock went with its descriptor, so it
// never hands over to the copy that is ending.
namespace Restart {

// Asks for the restart and ends the event loop.
void request();
bool requested();
// The program to start again: where this copy runs from (an upgraded package's new file).
QString program();
// Replaces the process with `program` and `arguments` (the first is the program's name as
// started). Returns only when that failed, with the reason.
QString execAgain(const QString& program, const QStringList& arguments);

} // namespace Restart

} // namespace vetra
