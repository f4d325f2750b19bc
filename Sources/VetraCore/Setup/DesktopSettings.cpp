#include "VetraCore/Setup/DesktopSettings.h"

namespace vetra::Setup {

namespace {

enum class DesktopSettingsPage { notifications, sound, privacy };

DesktopSettingsPage desktopSettingsPage(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::notifications:
    case PermissionKind::focus: // do-not-disturb lives with the notifications
        return DesktopSettingsPage::notifications;
    case PermissionKind::microphone:
    case PermissionKind::audio:
        return DesktopSettingsPage::sound;
    case PermissionKind::calendar:
    case PermissionKind::reminders:
    case PermissionKind::speech:
    case PermissionKind::accessibility:
        break;
    }
    return DesktopSettingsPage::privacy;
}

// One way to open a page: the program and its arguments.
struct DesktopSettingsWay {
    const char* program;
    QStringList arguments;
};

// The ways to open a page on one desktop, best first; none for a desktop not known here.
QList<DesktopSettingsWay> desktopSettingsWays(const QString& desktop, DesktopSettingsPage page) {
    const auto pageName = [page](const char* notifications, const char* sound, const char* privacy) {
        const char* name = page == DesktopSettingsPage::notifications ? notifications
                           : page == DesktopSettingsPage::sound       ? sound
                                                                      : privacy;
        return name ? QStringList{QString::fromLatin1(name)} : QStringList{};
    };
    if (desktop == u"gnome" || desktop == u"gnome-classic" || desktop == u"gnome-flashback" ||
        desktop == u"unity")
        return {{"gnome-control-center", pageName("notifications", "sound", "privacy")}};
    if (desktop == u"budgie")
        return {{"budgie-control-center", pageName("notifications", "sound", "privacy")},
                {"gnome-control-center", pageName("notifications", "sound", "privacy")}};
    if (desktop == u"kde") {
        const QStringList module = pageName("kcm_notifications", "kcm_pulseaudio", nullptr);
        return {{"systemsettings", module}, {"systemsettings5", module}};
    }
    if (desktop == u"xfce") {
        QList<DesktopSettingsWay> ways;
        if (page == DesktopSettingsPage::notifications)
            ways.append(DesktopSettingsWay{"xfce4-notifyd-config", {}});
        ways.append(DesktopSettingsWay{"xfce4-settings-manager", {}});
        return ways;
    }
    if (desktop == u"x-cinnamon" || desktop == u"cinnamon")
        return {{"cinnamon-settings", pageName("notifications", "sound", "privacy")}};
    if (desktop == u"mate") {
        QList<DesktopSettingsWay> ways;
        if (page == DesktopSettingsPage::notifications)
            ways.append(DesktopSettingsWay{"mate-notification-properties", {}});
        if (page == DesktopSettingsPage::sound) ways.append(DesktopSettingsWay{"mate-volume-control", {}});
        ways.append(DesktopSettingsWay{"mate-control-center", {}});
        return ways;
    }
    if (desktop == u"lxqt") return {{"lxqt-config", {}}};
    return {};
}

} // namespace

std::optional<SettingsCommand> settingsCommand(const QString& currentDesktop, PermissionKind kind,
                                               const std::function<bool(const QString& program)>& installed) {
    const DesktopSettingsPage page = desktopSettingsPage(kind);
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const DesktopSettingsWay& way : desktopSettingsWays(name.trimmed().toLower(), page)) {
            const QString program = QString::fromLatin1(way.program);
            if (installed && installed(program)) return SettingsCommand{program, way.arguments};
        }
    }
    return std::nullopt;
}

} // namespace vetra::Setup
