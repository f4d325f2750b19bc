#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

class QSocketNotifier;
class QTimer;

namespace vetra {

// One running copy per user and display. The first start holds an flock on
// "app-<display>.lock" beside the approval socket (the runtime folder) for its whole life
// and listens on "app-<display>.sock" there; a later start finds the lock taken, asks the
// holder over that socket to open its panel, and ends. The lock, not the socket, decides
// who runs, so a socket left by a crashed copy never blocks a new one.
//
// The holder reads its callers on the main thread without ever waiting for one: each
// connection has its own notifier and a deadline, and at most `maxCallers` are held at once
// (the oldest is hung up on to make room), so silent callers cannot freeze the app.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance();
    ~SingleInstance() override;

    // The display this copy belongs to: DISPLAY, else WAYLAND_DISPLAY, else "none", with
    // every character outside [A-Za-z0-9._:-] replaced by "_".
    static QString displayKey();
    // The folder of the lock and the socket (that of the approval socket).
    static QString folder();

    // Takes the lock and listens. False when another copy holds the lock; true also when
    // the lock cannot be made at all (a copy that cannot tell must not refuse to run).
    bool claim();
    // The second start's whole job: asks the holder to open its panel and writes the one
    // log line. 0 when the holder answered, 1 when it did not within a few seconds.
    int handOver();
    // Once the application object exists: `onOpen` runs on the main thread for every
    // request that arrives.
    void serve(std::function<void()> onOpen);

    // How long a caller may take to send its line, and how many are held at once.
    static constexpr int callerDeadlineMs = 3000;
    static constexpr std::size_t maxCallers = 16;
    // Connections being read now (tests).
    std::size_t callers() const { return callers_.size(); }

private:
    struct Caller {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        std::string bytes;
        qint64 deadline = 0; // on clock_
    };

    void acceptAll();
    void readable(int id);
    void hangUp(int id);
    void armDeadline();
    void expire();

    QString lockPath_;
    QString socketPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> onOpen_;
    std::map<int, Caller> callers_; // by arrival number: the first is the oldest
    int nextCaller_ = 0;
    QTimer* deadline_ = nullptr;
    QElapsedTimer clock_;
};

} // namespace vetra
