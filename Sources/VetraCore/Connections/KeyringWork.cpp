#include "VetraCore/Connections/KeyringWork.h"

#include "VetraCore/Support/OffMain.h"

namespace vetra::KeyringWork {

namespace {
Outcome caught(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return {std::current_exception()};
    }
    return {};
}
} // namespace

QCoro::Task<Outcome> run(const SecretSlot& slot, std::function<void()> work) {
    SerialQueue* queue = slot.queue();
    if (!queue) co_return caught(work);
    // Named, not temporaries inside the await: g++ 12 destroys such temporaries twice.
    const std::function<Outcome()> guarded = [work = std::move(work)] { return caught(work); };
    const Outcome unrun{std::make_exception_ptr(VaultError::locked())};
    const Outcome outcome = co_await offMain<Outcome>(*queue, guarded, unrun);
    co_return outcome;
}

void soon(const SecretSlot& slot, std::function<void()> work) {
    SerialQueue* queue = slot.queue();
    if (!queue) {
        caught(work);
        return;
    }
    queue->async([work = std::move(work)] { caught(work); });
}

} // namespace vetra::KeyringWork
