#include "ThrowCount.h"

#include <atomic>
#include <cxxabi.h>
#include <dlfcn.h>
#include <typeinfo>

namespace {
std::atomic<int> thrown = 0;
}

int vetra::test::throwsSoFar() { return thrown.load(); }

// The program's own definition comes first in the lookup, so every throw, the libraries'
// included, is counted here before the runtime's own raises it.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
    using Throw = void (*)(void*, std::type_info*, void (*)(void*));
    static const auto raise = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    ++thrown;
    raise(object, type, destroy);
    __builtin_unreachable();
}
} // namespace __cxxabiv1
