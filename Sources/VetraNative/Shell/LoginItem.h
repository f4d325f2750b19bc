#pragma once

#include <QString>
#include <optional>

namespace vetra {

class VetraStore;

// Opening the app at login, through an XDG autostart entry. The user's wish is kept in
// the store under "loginItem".
class LoginItem {
public:
    struct Place {
        QString autostartDir; // $XDG_CONFIG_HOME/autostart
        QString executable;   // the program the entry runs
    };

    // "<desktop id>.desktop", the name the desktop's own autostart settings look for.
    static QString entryFileName();
    // The name earlier copies gave the entry; it is moved to the current name.
    static QString legacyEntryFileName() { return QStringLiteral("pindle.desktop"); }
    // The user's autostart folder and the program of this copy: the installed program
    // when the app runs installed (Installation::current()).
    static Place defaultPlace();

    // Writes or removes the autostart entry. The wish is stored only when that worked, so
    // the menu never shows "Open at login" switched on after a failure. Returns whether
    // opening at login is now on.
    static bool set(bool on);
    static bool set(bool on, VetraStore& store, const Place& place);

    // At start-up, while opening at login is on: an entry that would start another program
    // (an earlier build folder or prefix, a replaced copy), or one under the earlier name,
    // is written again for this copy. Returns whether the entry was rewritten.
    static bool refresh(VetraStore& store, const Place& place);

    // Whether the desktop would start the app at login (the entry exists and is enabled).
    static bool systemEnabled(const Place& place = defaultPlace());
    // The stored wish, or the desktop's state when the user never chose.
    static bool isOn(VetraStore& store, const Place& place = defaultPlace());

    // Nothing on Linux needs the user's approval or a move first.
    static std::optional<QString> note() { return std::nullopt; }

    // The desktop entry text for a program path, with the Exec argument quoted; it names the
    // app's icon and window class like the installed desktop entry.
    static QByteArray entryText(const QString& executable);
};

} // namespace vetra
