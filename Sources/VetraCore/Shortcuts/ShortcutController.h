#pragma once

#include "VetraCore/Shortcuts/HotKeyRegistry.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"

#include <QSet>
#include <functional>
#include <memory>

namespace vetra {

// Turns a shortcut config into held keys and per-row states: vets every accelerator,
// refuses duplicates in table order, holds the usable ones, and releases everything
// while Setup records a new key.
class ShortcutController {
public:
    struct Slot {
        ShortcutState state = ShortcutState::off;
        QString message;
        // The normalised accelerator currently held in the registry for this row.
        std::optional<QString> held;
    };

    static QString message(ShortcutState state);

    ShortcutController(std::shared_ptr<HotKeyRegistry> registry, std::function<void(ShortcutId)> actions,
                       ShortcutConfig config);

    QList<ShortcutView> apply(const ShortcutConfig& config);
    QList<ShortcutView> views() const;
    void suspend();
    QList<ShortcutView> resume();
    QString menuAccelerator(ShortcutId id) const;

    bool isSuspended() const { return suspended_; }
    const ShortcutConfig& config() const { return config_; }

private:
    std::optional<QString> vet(ShortcutId id, bool whileOpen);
    QSet<QString> claimedBefore(ShortcutId id) const;
    void hold(ShortcutId id, const QString& accelerator);
    void releaseAll();
    void syncClose();
    void holdAll();
    void setSlot(ShortcutId id, ShortcutState state, std::optional<QString> message = std::nullopt);

    std::shared_ptr<HotKeyRegistry> registry_;
    std::function<void(ShortcutId)> actions_;
    ShortcutConfig config_;
    bool suspended_ = false;
    QMap<ShortcutId, Slot> slots_;
};

} // namespace vetra
