#pragma once

#include "VetraCore/Shortcuts/ShortcutTypes.h"

#include "VetraCore/Support/JSONValue.h"

#include <QSet>
#include <QString>
#include <optional>

namespace vetra {

// Pure rules of the global shortcuts: the table, the accelerator text ("Control", "Alt",
// "Shift", "Command" in that order, then one key, joined by "+"), usability, clashes,
// display and spoken forms, the stored config, and X11 key translation.
namespace Shortcuts {

// X11 modifier masks: Command maps to Super (Mod4), Option to Alt (Mod1).
constexpr quint32 shiftMask = 1u << 0;
constexpr quint32 controlMask = 1u << 2;
constexpr quint32 altMask = 1u << 3;
constexpr quint32 superMask = 1u << 6;
// How long the Setup key recorder listens for a new key, in milliseconds.
constexpr double recordingLimit = 20000;

const QList<ShortcutSpec>& specs();
const ShortcutSpec& specOf(ShortcutId id);
// The defaults each row had in earlier versions of the app, oldest first.
const QMap<ShortcutId, QStringList>& formerDefaults();
// The stored "shortcuts" object with every key that is still one of its row's former
// defaults moved to today's default; keys the user chose, and members it does not know, stay.
JSONObject movedDefaults(const JSONObject& stored);

std::optional<QString> normalizeAccelerator(const QString& text);

struct AcceleratorParts {
    QSet<QString> mods;
    QString key;
};
AcceleratorParts partsOf(const QString& accelerator);

std::optional<QString> acceleratorProblem(const QString& text, bool whileOpen);
// The sentence for keys the Linux desktop itself binds (window menu, window switcher,
// closing windows, consoles, ...): the shortcut controller refuses them before asking the
// X server, so Pindle never takes such a key even where the window manager lets it.
std::optional<QString> desktopBinding(const QString& text);
// The warning for keys the desktop or apps already use; the desktop's own bindings first.
std::optional<QString> systemClash(const QString& text);

// The key a place that names a shortcut shows: the one really registered (or held while the
// panel is open), "Off" when the user switched it off, and "None" when no key is registered
// (refused, taken twice or not a key).
QString keyShown(const ShortcutView& view);

const QMap<ShortcutId, QString>& alternatives();
std::optional<QString> alternative(ShortcutId id, const ShortcutConfig& config);
std::optional<ShortcutId> holder(const QString& text, std::optional<ShortcutId> except,
                                 const ShortcutConfig& config);

ShortcutConfig defaultConfig();
ShortcutConfig normalizeConfig(const std::optional<JSONValue>& stored);
JSONValue configJSON(const ShortcutConfig& config);
ShortcutConfig setting(ShortcutConfig config, ShortcutId id, const QString& text);

QString displayAccelerator(const QString& text);
QString speakAccelerator(const QString& text);

// A key as the X server grabs it: a keysym and a modifier mask.
struct X11Key {
    quint32 keysym = 0;
    quint32 modifiers = 0;
    bool operator==(const X11Key&) const = default;
};
std::optional<X11Key> x11Key(const QString& text);
// The accelerator of a pressed key (as the Setup recorder sees it), or nothing.
std::optional<QString> acceleratorFromKeysym(quint32 keysym, bool control, bool option, bool shift,
                                             bool command);

} // namespace Shortcuts
} // namespace vetra
