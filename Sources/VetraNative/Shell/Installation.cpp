#include "VetraNative/Shell/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vetra::Installation {

Layout resolve(const QString& executable) {
    QString path = executable;
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path)) path.chop(deleted.size());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    path = QDir::cleanPath(path);

    Layout layout;
    const QFileInfo info(path);
    layout.folder = info.absolutePath();
    layout.program = path;
    const QDir bin(layout.folder);
    if (bin.dirName() != QLatin1String("bin")) return layout;
    const QString prefix = QDir::cleanPath(layout.folder + QStringLiteral("/.."));
    const QString entry =
        prefix + QStringLiteral("/share/applications/") + QLatin1String(desktopId) + QStringLiteral(".desktop");
    if (!QFileInfo(entry).isFile()) return layout;
    layout.installed = true;
    layout.prefix = prefix;
    // The name the package gives the app, whatever the running file was called: the login
    // item then survives an upgrade that installs under that name.
    const QFileInfo named(layout.folder + QLatin1Char('/') + QLatin1String(programName));
    if (named.isFile() && named.isExecutable()) layout.program = named.filePath();
    return layout;
}

const Layout& current() {
    static const Layout layout = resolve(QCoreApplication::applicationFilePath());
    return layout;
}

} // namespace vetra::Installation
