#pragma once

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/Subscription.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

// The process-wide key-value store: one flat JSON object kept in "vetra-store.json" in the
// data folder. The object is read once, changed only by patches of top-level keys, saved
// whole (atomically) after every patch, and every patch is announced to the listeners.
// Every operation may be called from any thread and none ever fails: an unreadable file
// reads as an empty object, and a save that does not go in keeps the object in memory and is
// told to the save-problem listeners (the app's save watch says so and saves again). Once
// erased, it stays empty.
class VetraStore {
public:
    using Listener = std::function<void(const JSONObject& patch)>;
    // Milliseconds since 1970; only used to name the copy of a damaged store file.
    using NowFn = std::function<double()>;

    // A store over `dir` + fileName(). Touches neither the folder nor the file.
    explicit VetraStore(const QString& dir, NowFn now = {});
    ~VetraStore();
    VetraStore(const VetraStore&) = delete;
    VetraStore& operator=(const VetraStore&) = delete;

    // The data folder, worked out afresh on every call: VETRA_DATA_DIR when set and not
    // empty ("~" expanded, relative paths taken from the working folder), else the folder the
    // user chose on the data page (handed over at start), else standardDir().
    static QString defaultDir();
    // $XDG_DATA_HOME/Vetra Native (default ~/.local/share/Vetra Native).
    static QString standardDir();
    // The folder chosen on the data page, for this run; empty for none. Set at start, before
    // anything opens the folder.
    static void useChosenDir(const QString& dir);
    static QString fileName() { return QStringLiteral("vetra-store.json"); }
    // The application's store over defaultDir(), created on first use and never destroyed.
    static VetraStore& shared();

    QString file() const;

    // A copy of the whole object.
    JSONObject read();
    // The member under `key`; absent when missing, null when a null is stored.
    std::optional<JSONValue> operator[](const QString& key);
    std::optional<JSONValue> value(const QString& key) { return (*this)[key]; }

    // The member under `key` converted to T; absent when missing or when it does not fit.
    template <class T> std::optional<T> decode(const QString& key) {
        auto member = (*this)[key];
        if (!member) return std::nullopt;
        return fromJSON<T>(*member);
    }
    // Writes the one-key patch {key: value}; when the value cannot be encoded (a
    // non-finite number) nothing is written, no listener is called, and false is returned.
    template <class T> bool encode(const QString& key, const T& value) {
        auto json = toJSON(value);
        if (!json) return false;
        write(JSONObject{{key, std::move(*json)}});
        return true;
    }

    // Sets every key of the patch (top level only: no deep merge; null is stored, keys are
    // never removed), saves the whole object, then calls the listeners with the patch after
    // the lock is released, on this thread. A member holding a non-finite number cannot be
    // saved: that key is refused (it keeps its earlier value, and listeners do not see it),
    // so it can never block later saves. Returns the merged object.
    JSONObject write(const JSONObject& patch);

    // Reads and replaces one key under the store's lock, so no other write can come between
    // the read and the write: `change` gets the member (absent when missing) and gives its new
    // value, or nothing to leave the store alone. The patch is saved and announced like a
    // write's. `change` must not use the store. Returns the merged object.
    using Change = std::function<std::optional<JSONValue>(const std::optional<JSONValue>& current)>;
    JSONObject update(const QString& key, const Change& change);
    // The same for several keys at once: `change` gets the whole object and gives the patch
    // to apply (empty to leave the store alone).
    using PatchChange = std::function<JSONObject(const JSONObject& current)>;
    JSONObject update(const PatchChange& change);

    // Calls `listener` with every later patch, until the returned token is cancelled or
    // released. A listener may read or write the store.
    [[nodiscard]] Subscription onWrite(Listener listener);

    // Forgets the cached object so the next access reads the file again.
    void reload();

    // The error number of the last save while it did not go in (a full disk, a folder that
    // cannot be written), 0 once a save goes in. What was written is kept in memory meanwhile.
    int saveProblem() const;
    // Saves the object again while the last save did not go in; true once it is on disk. The
    // app's save watch calls it until room returns.
    bool saveAgain();
    // Calls `listener` when saving starts failing (with the error number) and when it goes in
    // again (with 0), not on every save, on the saving thread after the lock is released.
    [[nodiscard]] Subscription onSaveProblem(std::function<void(int error)> listener);
    // Where this run kept a damaged store file aside before saving over its place, if it did.
    std::optional<QString> keptAside() const;

    // Empties the store for the rest of the process: the file (when there is one) is replaced
    // by an empty object, the object read is empty, every later patch is refused (said once
    // in the log) and the erase listeners are called, on this thread. What the run still holds
    // in memory can so never write itself back before the app starts again. 0, or the error
    // number of the failed save (nothing changed then).
    int erase();
    bool erased() const;
    [[nodiscard]] Subscription onErase(std::function<void()> listener);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace vetra
