#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace vetra {

// The animations added while a transaction is open share its completion: it runs once
// all of them have ended, been replaced or been removed (at commit when there were none).
// Transactions nest; model changes never animate, so a transaction only groups
// completions.
struct TransactionGroup {
    int pending = 0;
    bool committed = false;
    std::function<void()> completion;
    void release();
    void fireIfDone();
};

class Transaction {
public:
    static void begin();
    static void commit();
    // The completion of the innermost open transaction.
    static void setCompletion(std::function<void()> completion);
    // The groups of every open transaction (the layer registers its animations with them).
    static std::vector<std::shared_ptr<TransactionGroup>> open();

    // begin() now, commit() at the end of the scope.
    class Scope {
    public:
        Scope() { begin(); }
        ~Scope() { commit(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace vetra
