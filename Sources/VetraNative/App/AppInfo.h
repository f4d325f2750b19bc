#pragma once

#include <QString>

namespace vetra {

// Names the app goes by on this desktop.
struct AppInfo {
    static QString displayName() { return QStringLiteral("Pindle"); }
    // The folder name of the data, state and runtime folders.
    static QString folderName() { return QStringLiteral("Vetra Native"); }
};

} // namespace vetra
