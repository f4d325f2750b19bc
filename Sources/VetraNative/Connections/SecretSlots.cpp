#include "VetraNative/Connections/SecretSlots.h"

#include "VetraCore/Connections/BackgroundSlot.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/MigratingSlot.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Connections/SecretServiceSlot.h"
#include "VetraNative/Platform/BusNames.h"
#include "VetraNative/Support/FirstFrame.h"

#include <QCoreApplication>
#include <QTimer>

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
        std::make_shared<SecretServiceSlot>(SecretServiceSlot::service(), account, label),
        std::make_shared<SecretServiceSlot>(SecretServiceSlot::legacyService(), account, label)));
    if (onLoaded && QCoreApplication::instance()) {
        // A keyring that takes every call and answers none would leave the rows waiting for
        // minutes: past its patience the slot reads as not answering, and the listener hears
        // of it then as well as when the read at last ends.
        std::weak_ptr<BackgroundSlot> weak = slot;
        QTimer::singleShot(slot->patience + std::chrono::milliseconds(50), Qt::PreciseTimer,
                           QCoreApplication::instance(), [weak, onLoaded] {
                               if (const auto late = weak.lock(); late && late->silent()) onLoaded();
                           });
    }
    // The keyring's session key exchange and first read would share the processors the pill's
    // first frame is drawn on: they go once it is out. Reads before then are pending, as they
    // are while any first read runs.
    if (QCoreApplication::instance())
        slot->firstReadStarts = [](std::function<void()> queueRead) {
            FirstFrame::after(QCoreApplication::instance(), std::move(queueRead));
        };
    slot->load(std::move(onLoaded));
    return slot;
}

} // namespace vetra::SecretSlots
