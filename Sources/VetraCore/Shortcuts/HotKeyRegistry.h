#pragma once

#include <QString>
#include <functional>

namespace vetra {

// Something that can hold a system-wide key so that a press anywhere runs an action.
class HotKeyRegistry {
public:
    virtual ~HotKeyRegistry() = default;
    // True when the key is now held. Implementations may throw; callers treat that as false.
    virtual bool registerHotKey(const QString& accelerator, std::function<void()> action) = 0;
    // Releases the key if held.
    virtual void unregisterHotKey(const QString& accelerator) = 0;
};

} // namespace vetra
