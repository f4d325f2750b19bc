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

    static QString entryFileName() { return QStringLiteral("pindle.desktop"); }
    static Place defaultPlace();

    // Writes or removes the autostart entry. The wish is stored only when that worked, so
    // the menu never shows "Open at login" switched on after a failure. Returns whether
    // opening at login is now on.
    static bool set(bool on);
    static bool set(bool on, VetraStore& store, const Place& place);

    // Whether the desktop would start the app at login (the entry exists and is enabled).
    static bool systemEnabled(const Place& place = defaultPlace());
    // The stored wish, or the desktop's state when the user never chose.
    static bool isOn(VetraStore& store, const Place& place = defaultPlace());

    // Nothing on Linux needs the user's approval or a move first.
    static std::optional<QString> note() { return std::nullopt; }

    // The desktop entry text for a program path, with the Exec argument quoted.
    static QByteArray entryText(const QString& executable);
};

} // namespace vetra
