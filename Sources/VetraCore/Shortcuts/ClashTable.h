#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vetra::Shortcuts {

// One key a program of the Linux desktop binds out of the box: a terminal or a desktop
// shell, and what the key does there ("find text").
struct KnownUse {
    QString owner;
    QString does;
    bool operator==(const KnownUse&) const = default;
};

// The default keymaps of the common terminals (GNOME Terminal, Konsole, xfce4-terminal,
// LXTerminal, xterm, Tilix, kitty, Alacritty) and desktops (GNOME, KDE Plasma, Xfce, LXQt,
// Openbox), by canonical accelerator. A global grab takes such a key from that program, in
// every window of it: where the agents this app watches run, for a terminal.
QList<KnownUse> knownUses(const QString& text);
// Every accelerator the table holds, as it is written there (tests hold each to the canonical
// form).
QList<QString> knownAccelerators();
// The warning for a key of the table, naming who uses it for what; nothing when none does.
std::optional<QString> keymapClash(const QString& text);

} // namespace vetra::Shortcuts
