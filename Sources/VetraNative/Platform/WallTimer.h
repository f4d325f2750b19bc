#pragma once

#include <QObject>

class QSocketNotifier;

namespace vetra {

// One one-shot deadline on the wall clock: a realtime timerfd armed at an absolute instant,
// so a deadline that passes while the machine sleeps fires on resume, and cancelled by the
// kernel when the clock is set, which is reported as `clockStepped` (the deadline is then
// dropped; the owner re-arms). Main thread only.
class WallTimer : public QObject {
    Q_OBJECT
public:
    explicit WallTimer(QObject* parent = nullptr);
    ~WallTimer() override;

    // Fires once at `atMs` (milliseconds since 1970), replacing any deadline armed before; an
    // instant already past fires at once.
    void armAt(double atMs);
    void cancel();
    bool armed() const { return armed_; }
    // Whether the kernel gave a timer; without one nothing ever fires.
    bool valid() const { return fd_ >= 0; }

signals:
    void fired();
    void clockStepped();

private:
    void readable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool armed_ = false;
};

} // namespace vetra
