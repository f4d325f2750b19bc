#pragma once

#include <QDBusConnection>
#include <QString>

namespace vetra {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1's
// ShowItems on the session bus, without waiting: the bus starts a file manager that is not
// running); when no file manager can answer, the folder opens instead. Main thread.
namespace FileManager {
void reveal(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus());
}

} // namespace vetra
