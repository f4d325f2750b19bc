#include "VetraCore/Shortcuts/ShortcutController.h"

#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<ShortcutState> kMessages[] = {
    {ShortcutState::on, "Works from any app."},
    {ShortcutState::off, "Switched off."},
    {ShortcutState::standby, "Held only while the panel is open and another app has the keyboard."},
    {ShortcutState::failed,
     "The desktop would not give Pindle these keys. Another app probably uses them; pick others."},
    {ShortcutState::duplicate, "Another Pindle shortcut already uses these keys."},
    {ShortcutState::invalid, "Not a key combination Pindle can use."},
    {ShortcutState::paused, "Paused while you record a new key."}};
} // namespace

QString ShortcutController::message(ShortcutState state) { return rawText(kMessages, state); }

ShortcutController::ShortcutController(std::shared_ptr<HotKeyRegistry> registry,
                                       std::function<void(ShortcutId)> actions, ShortcutConfig config)
    : registry_(std::move(registry)), actions_(std::move(actions)), config_(std::move(config)) {}

void ShortcutController::setSlot(ShortcutId id, ShortcutState state, std::optional<QString> text) {
    Slot& slot = slots_[id];
    slot.state = state;
    slot.message = text.value_or(message(state));
}

QSet<QString> ShortcutController::claimedBefore(ShortcutId id) const {
    QSet<QString> claimed;
    for (const ShortcutSpec& spec : Shortcuts::specs()) {
        if (spec.id == id) break;
        const QString text = config_.value(spec.id);
        const auto normal = Shortcuts::normalizeAccelerator(text);
        if (normal && !Shortcuts::acceleratorProblem(text, spec.whileOpen)) claimed.insert(*normal);
    }
    return claimed;
}

std::optional<QString> ShortcutController::vet(ShortcutId id, bool whileOpen) {
    const QString text = config_.value(id);
    if (text.isEmpty()) {
        setSlot(id, ShortcutState::off);
        slots_[id].held.reset();
        return std::nullopt;
    }
    if (auto problem = Shortcuts::acceleratorProblem(text, whileOpen)) {
        setSlot(id, ShortcutState::invalid, *problem);
        return std::nullopt;
    }
    const QString normal = *Shortcuts::normalizeAccelerator(text);
    if (claimedBefore(id).contains(normal)) {
        setSlot(id, ShortcutState::duplicate);
        return std::nullopt;
    }
    // The window manager holds these; the stored choice stays as the user made it.
    if (auto taken = Shortcuts::desktopBinding(normal)) {
        setSlot(id, ShortcutState::failed, *taken);
        slots_[id].held.reset();
        return std::nullopt;
    }
    return normal;
}

void ShortcutController::hold(ShortcutId id, const QString& accelerator) {
    bool held = false;
    try {
        auto actions = actions_;
        held = registry_->registerHotKey(accelerator, [actions, id] {
            if (actions) actions(id);
        });
    } catch (...) {
        held = false;
    }
    if (held) {
        setSlot(id, ShortcutState::on);
        slots_[id].held = accelerator;
    } else {
        setSlot(id, ShortcutState::failed);
        slots_[id].held.reset();
    }
}

void ShortcutController::releaseAll() {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (!it->held) continue;
        registry_->unregisterHotKey(*it->held);
        it->held.reset();
    }
}

void ShortcutController::syncClose() {
    for (const ShortcutSpec& spec : Shortcuts::specs()) {
        if (!spec.whileOpen) continue;
        if (!vet(spec.id, true)) continue; // off, invalid or duplicate stands
        setSlot(spec.id, suspended_ ? ShortcutState::paused : ShortcutState::standby);
        slots_[spec.id].held.reset();
    }
}

void ShortcutController::holdAll() {
    for (const ShortcutSpec& spec : Shortcuts::specs()) {
        if (spec.whileOpen) continue;
        if (auto accelerator = vet(spec.id, false)) hold(spec.id, *accelerator);
    }
}

QList<ShortcutView> ShortcutController::apply(const ShortcutConfig& config) {
    config_ = config;
    releaseAll();
    if (!suspended_) holdAll();
    syncClose();
    return views();
}

QList<ShortcutView> ShortcutController::views() const {
    QList<ShortcutView> rows;
    for (const ShortcutSpec& spec : Shortcuts::specs()) {
        ShortcutView row;
        row.id = spec.id;
        row.label = spec.label;
        row.hint = spec.hint;
        row.defaultAccelerator = spec.defaultAccelerator;
        row.accelerator = config_.value(spec.id);
        auto slot = slots_.constFind(spec.id);
        if (slot != slots_.constEnd()) {
            row.state = slot->state;
            row.message = slot->message;
        } else {
            row.state = ShortcutState::off;
            row.message = message(ShortcutState::off);
        }
        if (!row.accelerator.isEmpty()) row.clash = Shortcuts::systemClash(row.accelerator);
        if (suspended_ && (row.state == ShortcutState::on || row.state == ShortcutState::failed ||
                           row.state == ShortcutState::standby)) {
            row.state = ShortcutState::paused;
            row.message = message(ShortcutState::paused);
        }
        rows << row;
    }
    return rows;
}

void ShortcutController::suspend() {
    if (suspended_) return;
    suspended_ = true;
    releaseAll();
    syncClose();
}

QList<ShortcutView> ShortcutController::resume() {
    if (!suspended_) return views();
    suspended_ = false;
    releaseAll();
    holdAll();
    syncClose();
    return views();
}

QString ShortcutController::menuAccelerator(ShortcutId id) const {
    for (const ShortcutView& row : views())
        if (row.id == id && row.state == ShortcutState::on) return row.accelerator;
    return {};
}

} // namespace vetra
