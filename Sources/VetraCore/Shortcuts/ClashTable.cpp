#include "VetraCore/Shortcuts/ClashTable.h"

#include "VetraCore/Shortcuts/Shortcuts.h"

#include <QHash>

namespace vetra::Shortcuts {

namespace {

struct Key {
    const char* accelerator;
    const char* does;
};

struct Keymap {
    const char* owner;
    QList<Key> keys;
};

// Each program's keys as it ships them, written in this app's accelerator form. Keys no
// global shortcut can take (Shift alone, Shift+Insert, the mouse) are left out, and so are
// keys that are only examples in a program's documentation. xterm's own keys are Shift with
// a key (Shift+Insert, Shift+PageUp, Shift+KP_Add ...), none of which a grab here would take,
// so it has no entry.
const QList<Keymap>& keymaps() {
    static const QList<Keymap> table = {
        {"GNOME Terminal",
         {{"Control+Shift+T", "open a tab"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+W", "close a tab"},
          {"Control+Shift+Q", "close the window"},
          {"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+F", "find text"},
          {"Control+Shift+G", "find the next match"},
          {"Control+Shift+H", "find the previous match"},
          {"Control+Shift+J", "clear the find highlighting"},
          {"Control+PageUp", "switch tabs"},
          {"Control+PageDown", "switch tabs"},
          {"Control+Shift+PageUp", "move a tab"},
          {"Control+Shift+PageDown", "move a tab"},
          {"Control+Plus", "zoom"},
          {"Control+-", "zoom"},
          {"Control+0", "zoom"},
          {"F11", "go full screen"}}},
        {"Konsole",
         {{"Control+Shift+T", "open a tab"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+W", "close a tab"},
          {"Control+Shift+Q", "close the window"},
          {"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+F", "find text"},
          {"F3", "find the next match"},
          {"Control+Shift+K", "clear the scrollback"},
          {"Control+Shift+P", "print the screen"},
          {"Control+Shift+A", "watch a tab for activity"},
          {"Control+Shift+I", "watch a tab for silence"},
          {"Control+Shift+M", "show the menu bar"},
          {"Control+Shift+H", "detach a split view"},
          {"Control+Shift+E", "maximise a split view"},
          {"Control+Shift+Z", "zoom a split view"},
          {"Control+Shift+[", "resize a split view"},
          {"Control+Shift+]", "resize a split view"},
          {"Control+Shift+\\", "resize the split views"},
          {"Control+Shift+.", "copy input to other tabs"},
          {"Control+Shift+/", "copy input to other tabs"},
          {"Control+Shift+Up", "move between split views"},
          {"Control+Shift+Down", "move between split views"},
          {"Control+Shift+Left", "move between split views"},
          {"Control+Shift+Right", "move between split views"},
          {"Control+Shift+Tab", "switch tabs"},
          {"Control+Tab", "switch tabs"},
          {"Control+PageUp", "switch tabs"},
          {"Control+PageDown", "switch tabs"},
          {"Control+Alt+Left", "move a tab"},
          {"Control+Alt+Right", "move a tab"},
          {"Control+Alt+S", "rename a tab"},
          {"Control+Alt+U", "upload with ZModem"},
          {"Control+Alt+[", "show semantic hints"},
          {"Control+Alt+]", "set up shell integration"},
          {"Control+Alt+\\", "show line numbers"},
          {"Control+Alt+0", "reset the font size"},
          {"Control+F11", "move between split views"},
          {"Control+Shift+F11", "move between split views"},
          {"Control+Shift+F10", "open the menu"},
          {"Control+Plus", "zoom"},
          {"Control+=", "zoom"},
          {"Control+-", "zoom"},
          {"F11", "go full screen"}}},
        {"xfce4-terminal",
         {{"Control+Shift+T", "open a tab"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+D", "bring back a closed tab"},
          {"Control+Shift+W", "close a tab"},
          {"Control+Shift+Q", "close the window"},
          {"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+A", "select all"},
          {"Control+Shift+S", "set the title"},
          {"Control+Shift+F", "find text"},
          {"Control+PageUp", "switch tabs"},
          {"Control+PageDown", "switch tabs"},
          {"Control+Shift+PageUp", "move a tab"},
          {"Control+Shift+PageDown", "move a tab"},
          {"Control+Plus", "zoom"},
          {"Control+-", "zoom"},
          {"Control+0", "zoom"},
          {"F1", "open its help"},
          {"F11", "go full screen"}}},
        {"LXTerminal",
         {{"Control+Shift+T", "open a tab"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+W", "close a tab"},
          {"Control+Shift+Q", "close the window"},
          {"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+I", "name a tab"},
          {"Control+Shift+Plus", "zoom"},
          {"Control+PageUp", "switch tabs"},
          {"Control+PageDown", "switch tabs"},
          {"Control+Shift+PageUp", "move a tab"},
          {"Control+Shift+PageDown", "move a tab"}}},
        {"Tilix",
         {{"Control+Shift+T", "open a session"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+W", "close a terminal"},
          {"Control+Shift+Q", "close a session"},
          {"Control+Shift+O", "open a saved session"},
          {"Control+Shift+S", "save the session"},
          {"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+A", "select all"},
          {"Control+Shift+F", "find text"},
          {"Control+Shift+G", "find the next match"},
          {"Control+Shift+H", "find the previous match"},
          {"Control+Shift+X", "maximise a terminal"},
          {"Control+Shift+B", "pick a bookmark"},
          {"Control+Shift+Up", "scroll"},
          {"Control+Shift+Down", "scroll"},
          {"Control+Shift+Tab", "switch terminals"},
          {"Control+Tab", "switch terminals"},
          {"Control+PageUp", "switch sessions"},
          {"Control+PageDown", "switch sessions"},
          {"Control+Alt+R", "add a terminal to the right"},
          {"Control+Alt+D", "add a terminal below"},
          {"Control+Alt+P", "switch sessions"},
          {"Control+Alt+0", "switch sessions"},
          {"Control+Alt+1", "switch sessions"},
          {"Control+Alt+2", "switch sessions"},
          {"Control+Alt+3", "switch sessions"},
          {"Control+Alt+4", "switch sessions"},
          {"Control+Alt+5", "switch sessions"},
          {"Control+Alt+6", "switch sessions"},
          {"Control+Alt+7", "switch sessions"},
          {"Control+Alt+8", "switch sessions"},
          {"Control+Alt+9", "switch sessions"},
          {"Alt+Up", "switch terminals"},
          {"Alt+Down", "switch terminals"},
          {"Alt+Left", "switch terminals"},
          {"Alt+Right", "switch terminals"},
          {"Alt+Shift+Up", "resize a terminal"},
          {"Alt+Shift+Down", "resize a terminal"},
          {"Alt+Shift+Left", "resize a terminal"},
          {"Alt+Shift+Right", "resize a terminal"},
          {"Control+Plus", "zoom"},
          {"Control+-", "zoom"},
          {"Control+0", "zoom"},
          {"F11", "go full screen"},
          {"F12", "show its sidebar"}}},
        {"kitty",
         {{"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+S", "paste the selection"},
          {"Control+Shift+O", "pass the selection to a program"},
          {"Control+Shift+Up", "scroll"},
          {"Control+Shift+Down", "scroll"},
          {"Control+Shift+K", "scroll"},
          {"Control+Shift+J", "scroll"},
          {"Control+Shift+PageUp", "scroll"},
          {"Control+Shift+PageDown", "scroll"},
          {"Control+Shift+Home", "scroll"},
          {"Control+Shift+End", "scroll"},
          {"Control+Shift+H", "browse the scrollback"},
          {"Control+Shift+Return", "open a window"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+W", "close a window"},
          {"Control+Shift+]", "switch windows"},
          {"Control+Shift+[", "switch windows"},
          {"Control+Shift+F", "move a window"},
          {"Control+Shift+B", "move a window"},
          {"Control+Shift+`", "move a window"},
          {"Control+Shift+R", "resize a window"},
          {"Control+Shift+1", "switch windows"},
          {"Control+Shift+2", "switch windows"},
          {"Control+Shift+3", "switch windows"},
          {"Control+Shift+4", "switch windows"},
          {"Control+Shift+5", "switch windows"},
          {"Control+Shift+6", "switch windows"},
          {"Control+Shift+7", "switch windows"},
          {"Control+Shift+8", "switch windows"},
          {"Control+Shift+9", "switch windows"},
          {"Control+Shift+0", "switch windows"},
          {"Control+Shift+Right", "switch tabs"},
          {"Control+Shift+Left", "switch tabs"},
          {"Control+Tab", "switch tabs"},
          {"Control+Shift+Tab", "switch tabs"},
          {"Control+Shift+T", "open a tab"},
          {"Control+Shift+Q", "close a tab"},
          {"Control+Shift+.", "move a tab"},
          {"Control+Shift+,", "move a tab"},
          {"Control+Alt+Shift+T", "set a tab's title"},
          {"Control+Shift+L", "switch layouts"},
          {"Control+Shift+=", "zoom"},
          {"Control+Shift+Plus", "zoom"},
          {"Control+Shift+-", "zoom"},
          {"Control+Shift+Backspace", "zoom"},
          {"Control+Shift+E", "open a link"},
          {"Control+Shift+P", "pick text to insert"},
          {"Control+Shift+U", "type a Unicode character"},
          {"Control+Shift+A", "change the opacity"},
          {"Control+Shift+Delete", "reset the terminal"},
          {"Control+Shift+Escape", "open its command shell"},
          {"Control+Shift+F2", "edit its settings"},
          {"Control+Shift+F5", "reload its settings"},
          {"Control+Shift+F6", "show its settings"},
          {"Control+Shift+F10", "maximise the window"},
          {"Control+Shift+F11", "go full screen"}}},
        {"Alacritty",
         {{"Control+Shift+C", "copy"},
          {"Control+Shift+V", "paste"},
          {"Control+Shift+F", "search"},
          {"Control+Shift+B", "search"},
          {"Control+Shift+N", "open a window"},
          {"Control+Shift+O", "open a link"},
          {"Control+Shift+Space", "enter its vi mode"},
          {"Control+0", "zoom"},
          {"Control+=", "zoom"},
          {"Control+Plus", "zoom"},
          {"Control+-", "zoom"}}},
        {"GNOME",
         {{"Control+Alt+T", "open a terminal"},
          {"Control+Alt+Delete", "log out"},
          {"Control+Alt+Tab", "move between the system controls"},
          {"Control+Alt+Shift+Tab", "move between the system controls"},
          {"Control+Alt+Escape", "move between the system controls"},
          {"Control+Alt+Shift+Escape", "move between the system controls"},
          {"Control+Alt+Up", "switch workspaces"},
          {"Control+Alt+Down", "switch workspaces"},
          {"Control+Alt+Left", "switch workspaces"},
          {"Control+Alt+Right", "switch workspaces"},
          {"Control+Alt+Shift+Up", "move a window to another workspace"},
          {"Control+Alt+Shift+Down", "move a window to another workspace"},
          {"Control+Alt+Shift+Left", "move a window to another workspace"},
          {"Control+Alt+Shift+Right", "move a window to another workspace"},
          {"Control+Alt+Shift+R", "record the screen"},
          {"Alt+Tab", "switch apps"},
          {"Alt+Shift+Tab", "switch apps"},
          {"Alt+`", "switch windows"},
          {"Alt+Escape", "switch windows"},
          {"Alt+Space", "open the window menu"},
          {"Alt+F1", "open the overview"},
          {"Alt+F2", "run a command"},
          {"Alt+F4", "close the window"},
          {"Alt+F5", "restore the window"},
          {"Alt+F6", "switch windows"},
          {"Alt+F7", "move the window"},
          {"Alt+F8", "resize the window"},
          {"Alt+F10", "maximise the window"},
          {"Command+Tab", "switch apps"},
          {"Command+Space", "switch the keyboard layout"},
          {"Command+Shift+Space", "switch the keyboard layout"},
          {"Command+A", "show the apps"},
          {"Command+V", "show the notifications"},
          {"Command+M", "show the notifications"},
          {"Command+N", "show the notifications"},
          {"Command+S", "open the quick settings"},
          {"Command+H", "hide the window"},
          {"Command+L", "lock the screen"},
          {"Command+Up", "maximise the window"},
          {"Command+Down", "restore the window"},
          {"Command+Home", "switch workspaces"},
          {"Command+End", "switch workspaces"},
          {"Command+PageUp", "switch workspaces"},
          {"Command+PageDown", "switch workspaces"},
          {"Alt+Command+S", "start the screen reader"},
          {"Alt+Command+8", "zoom the screen"}}},
        {"KDE Plasma",
         {{"Control+Alt+Delete", "log out"},
          {"Control+Alt+Shift+Delete", "log out"},
          {"Control+Alt+Shift+PageUp", "restart the computer"},
          {"Control+Alt+Shift+PageDown", "shut down"},
          {"Control+Alt+Escape", "close a stuck window"},
          {"Control+Alt+L", "lock the screen"},
          {"Control+Alt+A", "bring forward a window that needs attention"},
          {"Control+Alt+K", "switch the keyboard layout"},
          {"Control+Escape", "open System Activity"},
          {"Control+F1", "switch desktops"},
          {"Control+F2", "switch desktops"},
          {"Control+F3", "switch desktops"},
          {"Control+F4", "switch desktops"},
          {"Control+F8", "show all desktops"},
          {"Control+F9", "show all windows"},
          {"Control+F10", "show all windows"},
          {"Control+F12", "show the desktop"},
          {"Alt+Tab", "switch windows"},
          {"Alt+Shift+Tab", "switch windows"},
          {"Alt+`", "switch windows"},
          {"Alt+Space", "open KRunner"},
          {"Alt+F2", "open KRunner"},
          {"Alt+F3", "open the window menu"},
          {"Alt+F4", "close the window"},
          {"Command+E", "open the file manager"},
          {"Command+L", "lock the screen"},
          {"Command+D", "show the desktop"},
          {"Command+V", "show the clipboard"},
          {"Command+A", "switch activities"},
          {"Command+Q", "manage activities"},
          {"Command+W", "show the overview"},
          {"Command+Tab", "switch activities"},
          {"Alt+Command+K", "switch the keyboard layout"},
          {"Alt+Command+P", "move between the panels"}}},
        {"KDE's clipboard (Klipper)",
         {{"Control+Alt+V", "show the clipboard"},
          {"Control+Alt+R", "run a clipboard action"},
          {"Control+Alt+X", "turn clipboard actions on or off"},
          {"Control+Alt+E", "edit the clipboard"},
          {"Control+Alt+Up", "go through the clipboard history"},
          {"Control+Alt+Down", "go through the clipboard history"}}},
        {"Xfce",
         {{"Control+Alt+T", "open a terminal"},
          {"Control+Alt+F", "open the file manager"},
          {"Control+Alt+L", "lock the screen"},
          {"Control+Alt+Delete", "log out"},
          {"Control+Alt+Escape", "close a stuck window"},
          {"Control+Alt+D", "show the desktop"},
          {"Control+Alt+Up", "switch workspaces"},
          {"Control+Alt+Down", "switch workspaces"},
          {"Control+Alt+Left", "switch workspaces"},
          {"Control+Alt+Right", "switch workspaces"},
          {"Control+Alt+Home", "move a window to another workspace"},
          {"Control+Alt+End", "move a window to another workspace"},
          {"Control+Shift+Escape", "open the task manager"},
          {"Control+Escape", "open the desktop menu"},
          {"Control+F1", "switch workspaces"},
          {"Control+F2", "switch workspaces"},
          {"Control+F3", "switch workspaces"},
          {"Control+F4", "switch workspaces"},
          {"Control+F5", "switch workspaces"},
          {"Control+F6", "switch workspaces"},
          {"Control+F7", "switch workspaces"},
          {"Control+F8", "switch workspaces"},
          {"Control+F9", "switch workspaces"},
          {"Control+F10", "switch workspaces"},
          {"Control+F11", "switch workspaces"},
          {"Control+F12", "switch workspaces"},
          {"Alt+Tab", "switch windows"},
          {"Alt+Shift+Tab", "switch windows"},
          {"Alt+Space", "open the window menu"},
          {"Alt+Delete", "remove a workspace"},
          {"Alt+F1", "open the applications menu"},
          {"Alt+F2", "find an app"},
          {"Alt+F3", "find an app"},
          {"Alt+F4", "close the window"},
          {"Alt+F6", "stick the window"},
          {"Alt+F7", "move the window"},
          {"Alt+F8", "resize the window"},
          {"Alt+F9", "hide the window"},
          {"Alt+F10", "maximise the window"},
          {"Alt+F11", "go full screen"},
          {"Alt+F12", "keep the window on top"},
          {"Command+E", "open the file manager"},
          {"Command+P", "set up the displays"},
          {"Command+Tab", "switch windows"},
          {"Alt+Command+S", "start the screen reader"}}},
        {"LXQt",
         {{"Control+Alt+T", "open a terminal"},
          {"Control+Alt+E", "open the file manager"},
          {"Control+Alt+I", "open the web browser"},
          {"Control+Alt+D", "show the desktop"},
          {"Control+Alt+L", "lock the screen"},
          {"Control+Alt+Delete", "log out"},
          {"Control+Shift+F6", "change the brightness"},
          {"Control+Shift+F7", "change the brightness"},
          {"Alt+F1", "open the menu"},
          {"Alt+F2", "run a command"}}},
        {"Openbox",
         {{"Control+Alt+Up", "switch desktops"},
          {"Control+Alt+Down", "switch desktops"},
          {"Control+Alt+Left", "switch desktops"},
          {"Control+Alt+Right", "switch desktops"},
          {"Control+Alt+Tab", "switch windows"},
          {"Alt+Shift+Up", "move a window to another desktop"},
          {"Alt+Shift+Down", "move a window to another desktop"},
          {"Alt+Shift+Left", "move a window to another desktop"},
          {"Alt+Shift+Right", "move a window to another desktop"},
          {"Command+F1", "switch desktops"},
          {"Command+F2", "switch desktops"},
          {"Command+F3", "switch desktops"},
          {"Command+F4", "switch desktops"},
          {"Command+D", "show the desktop"},
          {"Command+E", "open the file manager"},
          {"Shift+Command+Up", "move between windows"},
          {"Shift+Command+Down", "move between windows"},
          {"Shift+Command+Left", "move between windows"},
          {"Shift+Command+Right", "move between windows"},
          {"Alt+Tab", "switch windows"},
          {"Alt+Shift+Tab", "switch windows"},
          {"Alt+Space", "open the window menu"},
          {"Alt+Escape", "send a window back"},
          {"Alt+F4", "close the window"}}},
    };
    return table;
}

struct Index {
    QHash<QString, QList<KnownUse>> uses;
    QList<QString> order;
};

const Index& index() {
    static const Index built = [] {
        Index ix;
        for (const Keymap& map : keymaps()) {
            for (const Key& key : map.keys) {
                // Written by hand above: normalised here, so a spelling slip cannot hide a key.
                const QString canonical = normalizeAccelerator(QString::fromUtf8(key.accelerator))
                                              .value_or(QString::fromUtf8(key.accelerator));
                if (!ix.uses.contains(canonical)) ix.order << canonical;
                ix.uses[canonical] << KnownUse{QString::fromUtf8(map.owner), QString::fromUtf8(key.does)};
            }
        }
        return ix;
    }();
    return built;
}

QString listed(const QStringList& names) {
    if (names.size() < 2) return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

} // namespace

QList<KnownUse> knownUses(const QString& text) {
    const auto normal = normalizeAccelerator(text);
    if (!normal) return {};
    return index().uses.value(*normal);
}

QList<QString> knownAccelerators() { return index().order; }

std::optional<QString> keymapClash(const QString& text) {
    const QList<KnownUse> uses = knownUses(text);
    if (uses.isEmpty()) return std::nullopt;
    // "Used by A and B to find text, and by C to move a window.": one clause per meaning, in
    // the order the programs come in the table.
    QStringList meanings;
    QList<QStringList> owners;
    for (const KnownUse& use : uses) {
        const qsizetype at = meanings.indexOf(use.does);
        if (at < 0) {
            meanings << use.does;
            owners << QStringList{use.owner};
        } else if (!owners[at].contains(use.owner)) {
            owners[at] << use.owner;
        }
    }
    QStringList clauses;
    for (qsizetype i = 0; i < meanings.size(); ++i)
        clauses << (i == 0 ? QStringLiteral("Used by ") : QStringLiteral("by ")) + listed(owners[i]) +
                       QStringLiteral(" to ") + meanings[i];
    QString sentence;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        if (i > 0) sentence += i == clauses.size() - 1 ? QStringLiteral(", and ") : QStringLiteral(", ");
        sentence += clauses[i];
    }
    return sentence + QLatin1Char('.');
}

} // namespace vetra::Shortcuts
