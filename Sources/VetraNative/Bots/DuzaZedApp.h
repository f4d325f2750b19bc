#pragma once

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QString>

namespace vetra {

class Connections;

// What the app relies on of the companion app (Grok Bot) on Linux. Its folder (holding its
// local store and its status file) is a setting of the Grok Bot connection, by default
// "Grok Bot" in the user's configuration folder; the app counts as installed when that folder
// exists. It is never written.
namespace DuzaZedApp {

// The desktop entry the companion app installs, by its reverse-DNS id.
inline const QString desktopId = QStringLiteral("com.anysphere.sand");
inline const QString linkScheme = QStringLiteral("duzazed");

// "$XDG_CONFIG_HOME/Grok Bot" (~/.config/Grok Bot).
QString defaultFolder();
// The folder setting of the hub's vault ("~" expanded), else the default; empty when the
// setting names a place outside the home folder (with its links followed), which is never
// read.
QString folder(Connections& hub);
QString folderFor(const std::optional<QString>& setting, const QString& home);
// The bridge-path setting of the hub's vault, as given.
std::optional<QString> bridgeSetting(Connections& hub);
// "$XDG_DATA_HOME" (~/.local/share), where the default bridge file lives.
QString dataHome();

// Whether the process is the companion app: its executable (through /proc) lies in a folder
// named "Grok Bot" or is named "grok-bot".
bool isRunning(qint32 pid, const QString& procRoot = QStringLiteral("/proc"));
// Whether an executable path is the companion app's.
bool isAppExecutable(const QString& path);

// Opens a bot's link with the desktop's handler of the companion app's scheme; false when
// no app takes the scheme or it did not start. Runs on the calling (main) thread.
QCoro::Task<bool> open(QString url);
// Starts the companion app: its desktop entry, else the handler of its link scheme; nothing
// happens when neither is there.
void launch();

} // namespace DuzaZedApp

} // namespace vetra
