#pragma once

#include "VetraCore/Setup/PermissionKinds.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where a desktop keeps the setting behind a permission: its own settings program, opened at
// the closest page it has. Desktops whose program is not known (or not installed) have none,
// and the permission rows then offer no button.
namespace vetra::Setup {

struct SettingsCommand {
    QString program; // a program name, looked up on PATH by the caller
    QStringList arguments;
    bool operator==(const SettingsCommand&) const = default;
};

// The command for a kind on the desktop named by `currentDesktop` (XDG_CURRENT_DESKTOP: names
// separated by colons, compared without case; the first known name wins). `installed` tells
// whether a program of that name is on this computer; a desktop's alternative program is
// tried when its usual one is not.
std::optional<SettingsCommand> settingsCommand(const QString& currentDesktop, PermissionKind kind,
                                               const std::function<bool(const QString& program)>& installed);

} // namespace vetra::Setup
