#pragma once

#include <QHash>
#include <functional>
#include <optional>
#include <vector>

namespace vetra {

namespace Energy {
// How the island runs the music bars: still, breathing, or on live levels.
enum class Bars { off, breath, live };
} // namespace Energy

// The system-audio tap as its listeners see it: holders receive the five band levels
// (0…1, low to high) about twelve times a second, or nothing while the tap is silent or
// stopped. Until the system boot installs the capture, start() fails and the bars breathe. Fakes in tests deliver levels by hand.
class AudioLevels {
public:
    using Levels = std::optional<std::vector<double>>;
    using Callback = std::function<void(const Levels&)>;

    virtual ~AudioLevels() = default;
    // The installed tap, or one that never starts until the system boot installs the real one.
    static AudioLevels& shared();
    // Makes `levels` (kept for the life of the process) the shared one.
    static void install(AudioLevels* levels);

    QHash<const void*, Callback>& holders() { return holders_; }
    // True when running (at once when it already runs).
    virtual bool start() { return false; }
    virtual void stop() {}
    virtual bool running() const { return false; }

    // Hands one analysis to every holder.
    void deliver(const Levels& levels) {
        const auto copy = holders_;
        for (const auto& cb : copy) cb(levels);
    }

private:
    QHash<const void*, Callback> holders_;
};

} // namespace vetra
