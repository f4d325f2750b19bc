#include "VetraNative/Connections/SecretSlots.h"

#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/MigratingSlot.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Connections/KeychainSlot.h"
#include "VetraNative/Platform/BusNames.h"

namespace vetra::SecretSlots {

bool memoryVault() { return Env::value(QStringLiteral("VETRA_VAULT")) == QStringLiteral("memory"); }

bool secretServiceAnswers() {
    return BusNames::answers(QStringLiteral("org.freedesktop.secrets"));
}

std::shared_ptr<SecretSlot> make(const QString& account, const QString& label,
                                 std::function<void()> onLoaded) {
    if (memoryVault()) {
        if (onLoaded) SerialQueue::onMain(std::move(onLoaded));
        return std::make_shared<MemorySlot>(std::nullopt, true);
    }
    if (!secretServiceAnswers()) {
        VLOG(QStringLiteral("vault: no Secret Service on the session bus, \"%1\" is kept in memory only")
                 .arg(account));
        if (onLoaded) SerialQueue::onMain(std::move(onLoaded));
        return std::make_shared<MemorySlot>(std::nullopt, false);
    }
    auto slot = std::make_shared<BackgroundSlot>(std::make_shared<MigratingSlot>(
        std::make_shared<KeychainSlot>(KeychainSlot::service(), account, label),
        std::make_shared<KeychainSlot>(KeychainSlot::legacyService(), account, label)));
    slot->load(std::move(onLoaded));
    return slot;
}

} // namespace vetra::SecretSlots
