#include "FreedMemoryHold.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace freedMemoryHold {

std::atomic<int> depth{0};
// Guards the list below and the last hold's ending, so a block given back on another thread
// while the holds end is either kept and freed with the rest, or freed at once.
std::mutex lock;
void** kept = nullptr;
std::size_t keptCount = 0;
std::size_t keptCapacity = 0;

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

// The list grows with malloc, never with new, which would come back here.
bool keep(void* p) {
    if (keptCount == keptCapacity) {
        const std::size_t capacity = keptCapacity ? keptCapacity * 2 : 4096;
        auto* grown = static_cast<void**>(std::realloc(kept, capacity * sizeof(void*)));
        if (!grown) return false;
        kept = grown;
        keptCapacity = capacity;
    }
    kept[keptCount++] = p;
    return true;
}

void release(void* p) noexcept {
    if (!p) return;
    if (depth.load(std::memory_order_acquire) > 0) {
        const std::lock_guard guard(lock);
        if (depth.load(std::memory_order_relaxed) > 0 && keep(p)) return;
    }
    std::free(p);
}

} // namespace freedMemoryHold

namespace vetra::test {

FreedMemoryHold::FreedMemoryHold() {
    const std::lock_guard guard(freedMemoryHold::lock);
    freedMemoryHold::depth.fetch_add(1, std::memory_order_release);
}

FreedMemoryHold::~FreedMemoryHold() {
    const std::lock_guard guard(freedMemoryHold::lock);
    if (freedMemoryHold::depth.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (std::size_t i = 0; i < freedMemoryHold::keptCount; ++i) std::free(freedMemoryHold::kept[i]);
    std::free(freedMemoryHold::kept);
    freedMemoryHold::kept = nullptr;
    freedMemoryHold::keptCount = 0;
    freedMemoryHold::keptCapacity = 0;
}

} // namespace vetra::test

void* operator new(std::size_t size) { return freedMemoryHold::allocate(size); }
void* operator new[](std::size_t size) { return freedMemoryHold::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return freedMemoryHold::allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return freedMemoryHold::allocateOrNull(size); }
void operator delete(void* p) noexcept { freedMemoryHold::release(p); }
void operator delete[](void* p) noexcept { freedMemoryHold::release(p); }
void operator delete(void* p, std::size_t) noexcept { freedMemoryHold::release(p); }
void operator delete[](void* p, std::size_t) noexcept { freedMemoryHold::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { freedMemoryHold::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { freedMemoryHold::release(p); }
