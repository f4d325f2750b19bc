#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vetra {

// A keyring may hold any call for as long as its unlock prompt stays up: work that reaches it
// (a write, a settle, a vault's whole save) runs on the queue its slot keeps for that, never
// on the thread that asks.
namespace KeyringWork {

// What the work threw; nothing when it went through.
struct Outcome {
    std::exception_ptr failure;
};

// Runs the work on the slot's queue and resumes the awaiting coroutine, on its own thread,
// with its outcome; work let go unrun (the queue went at the app's end) ends as `locked`. A
// slot without a queue (in memory) runs it at once.
QCoro::Task<Outcome> run(const SecretSlot& slot, std::function<void()> work);
// Hands the work to the slot's queue and returns at once; what it throws is dropped.
void soon(const SecretSlot& slot, std::function<void()> work);

} // namespace KeyringWork

} // namespace vetra
