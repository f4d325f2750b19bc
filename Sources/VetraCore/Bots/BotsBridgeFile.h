#pragma once

#include "VetraCore/Bots/BotsBridge.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <variant>

namespace vetra {

// The only code that touches the bridge file on disk. Reads retry briefly against a
// half-written file; writes go through the app's one atomic writer (a hidden temporary file
// in the same folder, flushed and put in place in one step, mode 0600: the file holds private
// messages); a missing file is created only where nothing is yet. Every change is a read,
// the change, a second read and a three-way merge, and right before it goes in place the file
// is looked at again (inode, size, modification time). It goes in by exchange, and the file it
// took out is looked at too: when another writer got in between, either way, that writer's
// file stays or goes back in place and the merge is done again over what it wrote (at most
// `remerges` times). A file put back is merged in from then on, and the write that follows
// watches for up to `settleMs` whether a bot that read ours in that moment wrote without its
// rows. The whole of a change holds the writers' advisory lock (`lockPath`), so a writer that
// takes it too is never raced at all. All calls block their thread (the bots service's queue).
namespace BotsBridgeFile {

struct MutateResult {
    struct Wrote {
        BotsBridge bridge;
        bool operator==(const Wrote&) const = default;
    };
    struct Unchanged {
        BotsBridge bridge;
        bool operator==(const Unchanged&) const = default;
    };
    struct Unreadable {
        QString reason;
        bool operator==(const Unreadable&) const = default;
    };
    struct Unsupported {
        QString version; // "version 2", "version undefined"
        bool operator==(const Unsupported&) const = default;
    };
    // A write step failed; `code` is the system's error number.
    struct Failed {
        int code = 0;
        bool operator==(const Failed&) const = default;
    };
    std::variant<Wrote, Unchanged, Unreadable, Unsupported, Failed> value;

    bool ok() const {
        return std::holds_alternative<Wrote>(value) || std::holds_alternative<Unchanged>(value);
    }
    bool operator==(const MutateResult&) const = default;
};

// How many times a write is merged again when the file changed under it (and, apart, when a
// bot's file had to be put back).
inline constexpr int remerges = 3;
inline constexpr int readRetries = 2;
inline constexpr int readRetryDelayMs = 40;
// After a bot's file had to be put back, how long a write keeps looking whether a bot wrote
// over it without that file's rows, and how often. Only such a write waits.
inline constexpr int settleMs = 1000;
inline constexpr int settleStepMs = 10;
// A bridge file larger than this is not read (a thousand times a busy one).
inline constexpr qint64 maxBytes = 32 * 1024 * 1024;
// How long a change waits for another writer to let go of the lock, and how often it looks.
inline constexpr int lockWaitMs = 2000;
inline constexpr int lockStepMs = 2;

// The writers' lock beside the bridge: "<bridge>.lock", taken with flock(LOCK_EX) by whoever
// reads the file to change it, for as long as the change takes, and let go by closing it.
QString lockPath(const QString& path);

// A broken file is read again `retries` times, `retryDelayMs` apart (a writer may be midway);
// `pause` waits between the tries (empty: the thread sleeps), so a check can count the waits.
BridgeRead read(const QString& path, int retries = readRetries, int retryDelayMs = readRetryDelayMs,
                const std::function<void(int ms)>& pause = {});
// Pretty JSON, keys sorted at every level, slashes not escaped, one final line feed.
QByteArray serialise(const BotsBridge& bridge);
// Replaces the file in one step; 0 or the failing call's error number.
int writeAtomic(const QString& path, const BotsBridge& bridge);
// Creates the file unless something is already there. True when this call created it;
// an error number when it could not tell.
std::variant<bool, int> createIfMissing(const QString& path, const BotsBridge& bridge);

// Whether a path may be read and written: under the home folder (BotsBridgeRules::underHome)
// and still there with every link that exists on the way resolved.
bool allowed(const QString& path, const QString& home);

// The one way the app changes the file. `change` gives the changed document, or nothing when
// no write is needed; `seed` the document of a file that does not exist yet; `now` the stamp
// of the top-level "updatedAt". A path that is not allowed is refused without touching the
// disk; folders are made (0700) only under the home folder. A lock another writer holds for
// longer than `lockWaitMs` fails the change with EWOULDBLOCK, writing nothing.
MutateResult mutate(const QString& path, const QString& home, const std::function<QString()>& now,
                    const std::function<std::optional<BotsBridge>(const BotsBridge&)>& change,
                    const std::function<BotsBridge()>& seed);

} // namespace BotsBridgeFile

} // namespace vetra
