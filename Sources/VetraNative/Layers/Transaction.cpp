#include "VetraNative/Layers/Transaction.h"

#include "VetraNative/Layers/FrameClock.h"

namespace vetra {

namespace {

std::vector<std::shared_ptr<TransactionGroup>>& stack() {
    static std::vector<std::shared_ptr<TransactionGroup>> s;
    return s;
}

} // namespace

void TransactionGroup::release() {
    --pending;
    fireIfDone();
}

void TransactionGroup::fireIfDone() {
    if (!committed || pending > 0 || !completion) return;
    FrameClock::shared().post(std::move(completion));
    completion = nullptr;
}

void Transaction::begin() { stack().push_back(std::make_shared<TransactionGroup>()); }

void Transaction::commit() {
    if (stack().empty()) return;
    auto group = stack().back();
    stack().pop_back();
    group->committed = true;
    group->fireIfDone();
}

void Transaction::setCompletion(std::function<void()> completion) {
    if (!stack().empty()) stack().back()->completion = std::move(completion);
}

std::vector<std::shared_ptr<TransactionGroup>> Transaction::open() { return stack(); }

} // namespace vetra
