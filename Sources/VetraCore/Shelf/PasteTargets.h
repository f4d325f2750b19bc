#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vetra {

// Which keys paste into the window the user was in, decided by its window class: terminals
// take Control+V as a key of their own (xterm, GNOME Terminal, Konsole and LXTerminal pass it
// to the program as ^V), so they get Shift+Insert, which every common terminal reads as
// paste, with the text on both the clipboard and the primary selection (xterm and kitty paste
// the selection with it, the others the clipboard). Every other window gets Control+V.
namespace PasteTargets {

enum class Keys { controlV, shiftInsert };

// The store key of the classes the user added in Setup > Clipboard.
QString storeKey();
// The window classes (the class half of WM_CLASS) of the common terminals, lower case.
const QStringList& builtInTerminals();
// The classes the user added: the stored array's strings, trimmed, without blanks and
// repeats; anything else reads as none.
QStringList userTerminals(const std::optional<JSONValue>& stored);
// The stored form of a list (trimmed, blanks and repeats dropped, order kept).
JSONValue stored(const QStringList& classes);
// Whether a window of this class is a terminal, the user's classes included. Case does not
// matter: the same program writes its class differently across versions.
bool isTerminal(const QString& windowClass, const QStringList& userClasses);
Keys keysFor(const QString& windowClass, const QStringList& userClasses);

} // namespace PasteTargets
} // namespace vetra
