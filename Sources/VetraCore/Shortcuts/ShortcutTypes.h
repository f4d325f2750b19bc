#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace vetra {

// The global shortcuts the app offers, in table order (also the order of every list
// and of the stored object).
enum class ShortcutId { toggle, dictate, agents, reveal, clipboard, shelf, meeting, close };

QString rawValue(ShortcutId id);
std::optional<ShortcutId> parseShortcutId(const QString& raw);
const QList<ShortcutId>& allShortcutIds();

struct ShortcutSpec {
    ShortcutId id;
    QString label;
    QString hint;
    QString defaultAccelerator;
    // Meant only for while the panel is open; never taken from other apps as a global key.
    bool whileOpen = false;
    bool operator==(const ShortcutSpec&) const = default;
};

enum class ShortcutState { on, off, standby, failed, duplicate, invalid, paused };

QString rawValue(ShortcutState state);

// One row as Setup shows it.
struct ShortcutView {
    ShortcutId id;
    QString label;
    QString hint;
    QString accelerator;
    QString defaultAccelerator;
    ShortcutState state = ShortcutState::off;
    QString message;
    std::optional<QString> clash;
    bool operator==(const ShortcutView&) const = default;
};

// Shortcut id to accelerator text; an empty text means switched off.
using ShortcutConfig = QMap<ShortcutId, QString>;

} // namespace vetra
