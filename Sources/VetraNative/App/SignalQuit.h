#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vetra {

// Turns SIGTERM and SIGINT into a normal quit on the main thread: the signal handler only
// writes a byte to a pipe, and the main thread's notifier runs the quit.
class SignalQuit : public QObject {
    Q_OBJECT
public:
    explicit SignalQuit(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~SignalQuit() override;

private:
    void drain();
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vetra
