#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <QList>

#include <chrono>

#include <functional>
#include <memory>
#include <mutex>
#include <variant>

namespace vetra {

class SerialQueue;

// Does the first read of a slot on the keyring queue, so the main thread never waits for
// the keyring (which may ask the user), and serves every later read from memory. All
// background slots share one serial queue, "app.pindle.keychain"; load callbacks run on the
// main thread, in the order given.
class BackgroundSlot : public SecretSlot {
public:
    explicit BackgroundSlot(std::shared_ptr<SecretSlot> inner);
    // For tests: a queue of the caller's own instead of the shared keyring queue.
    BackgroundSlot(std::shared_ptr<SecretSlot> inner, std::shared_ptr<SerialQueue> queue);

    bool available() const override { return inner_->available(); }
    // Starts the first read when none was started; `then` runs on the main thread once the
    // content is known (at once, queued, when it already is).
    void load(std::function<void()> then = {});
    // Never blocks: the known content, the last read's error, or `pending` (starting the load);
    // `silent` once the first read has gone on for longer than `patience`.
    std::optional<QByteArray> read() override;
    // The same without a throw.
    Outcome peek() override;
    // Whether the first read has gone on for longer than `patience` and is still not done.
    bool silent() const;
    // Runs on the queue, after any queued load; the written blob becomes the known content.
    // Throws `silent` at once while the first read is past its patience.
    void write(const std::optional<QByteArray>& blob) override;
    // Runs on the queue: reads again unless the content is known, so a failed read is retried.
    // Returns at once while the first read is past its patience.
    void settle() override;
    SerialQueue* queue() const override { return queue_.get(); }

    // The shared keyring queue, created on first use; it finishes when the application goes.
    static std::shared_ptr<SerialQueue> keyringQueue();
    // Does what is queued on the keyring queue and ends its thread; later keyring work runs
    // on its caller. Run by the application's end.
    static void finishKeyringWork();

    // How long a keyring may take to answer the first read before it reads as not answering.
    // The read goes on; its answer, when it comes, is taken as ever.
    std::chrono::milliseconds patience{10000};
    // When the first read goes to the keyring: handed the work that queues it, on the thread
    // of the first load; none queues it at once. Until it goes, reads are pending (and their
    // patience runs) as while any first read is under way.
    std::function<void(std::function<void()> queueRead)> firstReadStarts;

private:
    struct Idle {};
    struct Loading {};
    struct Ready {
        std::optional<QByteArray> blob;
    };
    struct Failed {
        VaultError error;
    };
    using State = std::variant<Idle, Loading, Ready, Failed>;

    struct Box {
        std::mutex mutex;
        State state = Idle{};
        double loadingSince = 0; // ms since 1970, by the core's clock
        QList<std::function<void()>> then;
    };

    static void fill(const std::shared_ptr<SecretSlot>& inner, const std::shared_ptr<Box>& box);

    std::shared_ptr<SecretSlot> inner_;
    std::shared_ptr<SerialQueue> queue_;
    // Shared with queued blocks, which may outlive the slot.
    std::shared_ptr<Box> box_;
};

} // namespace vetra
