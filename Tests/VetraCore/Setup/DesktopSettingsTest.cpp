#include "VetraCore/Setup/DesktopSettings.h"

#include <gtest/gtest.h>

using namespace vetra::Setup;

namespace {

TEST(DesktopSettings, EachDesktopOpensItsOwnSettingsProgram) {
    struct Case {
        const char* desktop;
        PermissionKind kind;
        QStringList installed;
        std::optional<SettingsCommand> want;
    };
    const QStringList all{"gnome-control-center", "systemsettings",    "xfce4-settings-manager",
                          "xfce4-notifyd-config", "cinnamon-settings", "mate-control-center",
                          "mate-volume-control",  "lxqt-config",       "budgie-control-center"};
    const Case cases[] = {
        {"GNOME", PermissionKind::notifications, all,
         SettingsCommand{"gnome-control-center", {"notifications"}}},
        {"ubuntu:GNOME", PermissionKind::microphone, all, SettingsCommand{"gnome-control-center", {"sound"}}},
        {"GNOME", PermissionKind::accessibility, all, SettingsCommand{"gnome-control-center", {"privacy"}}},
        {"KDE", PermissionKind::focus, all, SettingsCommand{"systemsettings", {"kcm_notifications"}}},
        {"KDE", PermissionKind::audio, all, SettingsCommand{"systemsettings", {"kcm_pulseaudio"}}},
        {"KDE", PermissionKind::accessibility, all, SettingsCommand{"systemsettings", {}}},
        {"KDE",
         PermissionKind::notifications,
         {"systemsettings5"},
         SettingsCommand{"systemsettings5", {"kcm_notifications"}}},
        {"XFCE", PermissionKind::notifications, all, SettingsCommand{"xfce4-notifyd-config", {}}},
        {"XFCE", PermissionKind::microphone, all, SettingsCommand{"xfce4-settings-manager", {}}},
        {"X-Cinnamon", PermissionKind::audio, all, SettingsCommand{"cinnamon-settings", {"sound"}}},
        {"MATE", PermissionKind::microphone, all, SettingsCommand{"mate-volume-control", {}}},
        {"MATE", PermissionKind::accessibility, all, SettingsCommand{"mate-control-center", {}}},
        {"LXQt", PermissionKind::focus, all, SettingsCommand{"lxqt-config", {}}},
        {"Budgie:GNOME",
         PermissionKind::notifications,
         {"gnome-control-center"},
         SettingsCommand{"gnome-control-center", {"notifications"}}},
        // None known, or the desktop's program is not installed: no command, so no button.
        {"KDE", PermissionKind::notifications, {"gnome-control-center"}, std::nullopt},
        {"GNOME", PermissionKind::notifications, {}, std::nullopt},
        {"Hyprland", PermissionKind::notifications, all, std::nullopt},
        {"", PermissionKind::notifications, all, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = settingsCommand(QString::fromLatin1(c.desktop), c.kind, [&](const QString& program) {
            return c.installed.contains(program);
        });
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.desktop << " " << rawValue(c.kind).toStdString();
        if (got && c.want) {
            EXPECT_EQ(got->program, c.want->program) << c.desktop << " " << rawValue(c.kind).toStdString();
            EXPECT_EQ(got->arguments, c.want->arguments)
                << c.desktop << " " << rawValue(c.kind).toStdString();
        }
    }
}

} // namespace
