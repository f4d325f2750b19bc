#pragma once

#include "VetraNative/Platform/SoundServer.h"

#include "VetraCore/Support/ListenerList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <QDeadlineTimer>
#include <QObject>

class QTimer;
struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace vetra {

class SerialQueue;

// PulseAudio's client API (PipeWire serves it too) on one threaded main loop that lives as
// long as the client. The loop's thread keeps the server's facts as its subscription tells
// them and hands a copy to the main thread after each change. A lost server is forgotten
// (the facts clear) and connected again 5 s later, or at once by a check. Nothing here
// starts a sound server.
class PulseAudio final : public QObject, public SoundServer {
    Q_OBJECT

public:
    // The client library, opened when the first client is made, never linked; without it a
    // client has no loop and reads as a desktop without a sound server.
    static constexpr const char* installedLibrary = "libpulse.so.0";
    // The process's one client, made on first use.
    static std::shared_ptr<PulseAudio> shared();
    // A client of its own (a test with a private server).
    static std::shared_ptr<PulseAudio> open();

    ~PulseAudio() override;
    PulseAudio(const PulseAudio&) = delete;
    PulseAudio& operator=(const PulseAudio&) = delete;

    void start() override;
    const Facts& facts() const override { return facts_; }
    Subscription onFactsChanged(std::function<void()> listener) override;
    bool hasCaptureSource() override;
    bool outputMonitorOpens() override;
    std::unique_ptr<MonitorTap> tapMonitor(TapSpec spec) override;
    std::unique_ptr<MonitorTap> tapInput(TapSpec spec) override;

    // Whether a sound server may be listening where the client library would look for one,
    // told without the library: a local socket that takes a connection, or a server named
    // over the network, which only the library can try. False where no socket answers, so a
    // desktop without a sound server never loads the library and the codecs it pulls in.
    static bool serverMayAnswer();

    // The wait before the next attempt after `failures` failed ones in a row: 5 s, doubling
    // up to a minute.
    static int retryDelayMs(int failures);
    // The armed retry's wait in milliseconds, or -1 when none is armed.
    int retryInMs() const;
    // The armed retry's attempt, at once.
    void retryForTesting();
    // The library was opened and the loop made on the application's main thread (a check
    // reached first), not by start(), which leaves that to a worker.
    bool loopMadeOnMainThread() const { return loopMadeOnMain_; }

private:
    PulseAudio();

    // Opens the library and starts the loop's thread, once, on whichever thread asks first; a
    // thread that asks meanwhile waits for it. False without a loop.
    bool ensureLoop();

    // ---- under the loop's lock ----------------------------------------------------------
    bool connectLocked();
    void dropContextLocked();
    bool contextDeadLocked() const;
    // Logs whether the server can be reached, once per change; any thread.
    void noteServer(bool reached);
    std::unique_ptr<MonitorTap> tap(TapSpec spec, bool input);
    // Hands a copy of the loop's facts to the main thread; `lost` when the server went away.
    void publishLocked(bool lost = false);
    // Waits for `done` (read under the lock) until the deadline; not on the loop's thread.
    bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);
    bool readyWithin(QDeadlineTimer deadline);
    // Issues one request on the connection and waits for `answered`; false when it was not.
    bool ask(const std::function<pa_operation*(pa_context*)>& issue, const bool& answered);
    void wake();

    // The library's callbacks, on the loop's thread with the lock held.
    struct Callbacks;
    friend struct Callbacks;
    class PulseTap;
    friend class PulseTap;

    // ---- main thread ----------------------------------------------------------------------
    void receive(const Facts& facts, bool lost);

    std::once_flag loopOnce_;
    std::atomic<bool> loopMade_{false};
    bool loopMadeOnMain_ = false; // set with the loop
    pa_threaded_mainloop* loop_ = nullptr; // set once, by ensureLoop()
    pa_context* context_ = nullptr; // under the loop's lock
    Facts loopFacts_;               // under the loop's lock
    std::mutex noteMutex_;
    std::optional<bool> serverReached_; // under noteMutex_; unknown until the first try

    std::mutex waitMutex_;
    std::condition_variable waitCv_;
    std::uint64_t wakes_ = 0; // under waitMutex_

    Facts facts_; // main thread
    bool started_ = false;
    bool opening_ = false; // start() has a worker opening the loop
    std::unique_ptr<SerialQueue> opener_;
    QTimer* retry_ = nullptr;
    int failures_ = 0; // failed attempts in a row
    ListenerList<> listeners_;
};

} // namespace vetra
