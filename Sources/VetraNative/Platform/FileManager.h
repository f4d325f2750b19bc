#pragma once

#include <QDBusConnection>
#include <QString>

namespace vetra {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1's
// ShowItems on the session bus, sent without waiting); without that service, the folder
// opens. Main thread.
namespace FileManager {
void reveal(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus());
}

} // namespace vetra
