#include "VetraNative/Bots/DuzaZedApp.h"

#include "VetraCore/Bots/BotsBridgeFile.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Platform/DesktopApps.h"
#include "VetraNative/Platform/ProcFS.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <QDir>
#include <QFileInfo>

namespace vetra::DuzaZedApp {

QString defaultFolder() {
    return Env::home(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) +
           QStringLiteral("/Grok Bot");
}

QString dataHome() { return Env::home(QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")); }

QString folder(Connections& hub) { return folderFor(hub.get(SecretKey::grokBotFolder), QDir::homePath()); }

QString folderFor(const std::optional<QString>& setting, const QString& home) {
    QString set = JSFormat::trim(setting.value_or(QString()));
    if (set.isEmpty()) return defaultFolder();
    if (set == QStringLiteral("~") || set.startsWith(QStringLiteral("~/"))) set = home + set.mid(1);
    // The same rule as the bridge file's: whatever is read lies inside the user's own home.
    if (!BotsBridgeFile::allowed(set, home)) return {};
    return QDir::cleanPath(set);
}

std::optional<QString> bridgeSetting(Connections& hub) { return hub.get(SecretKey::botsBridge); }

bool isAppExecutable(const QString& path) {
    return path.contains(QStringLiteral("/Grok Bot/")) ||
           QFileInfo(path).fileName() == QStringLiteral("grok-bot");
}

bool isRunning(qint32 pid, const QString& procRoot) {
    if (pid <= 0) return false;
    const auto exe = ProcFS::exe(pid, procRoot);
    return exe && isAppExecutable(*exe);
}

QCoro::Task<bool> open(QString url) { co_return !UrlOpener::desktop().open(url, {linkScheme}).has_value(); }

void launch() {
    GioDesktopApps apps;
    if (apps.launch(desktopId + QStringLiteral(".desktop"))) return;
    apps.launchSchemeHandler(linkScheme);
}

} // namespace vetra::DuzaZedApp
