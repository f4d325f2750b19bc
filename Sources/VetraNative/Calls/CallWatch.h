#pragma once

#include "VetraCore/Calls/CallModel.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Calls/CallSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QTimer>

namespace vetra {

class SerialQueue;

// Watches the microphone, the cameras and the windows for a call in progress. Event driven:
// it evaluates when the sound server, the camera nodes or the active window change, when the
// tracker's settle or hold runs out, or once for a browser title that shows a moment late.
class CallWatch : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<AudioInputs> audio;
        std::shared_ptr<CallWindows> windows;
        std::shared_ptr<CallProcesses> processes;
        std::function<CallShow()> settings;
        std::function<double()> now; // milliseconds since 1970
        // Where the first look at the processes runs, so the start does not wait for every
        // process's /proc entry; on the calling thread when null. Later looks follow events
        // and stay on the main thread.
        SerialQueue* reader = nullptr;
    };

    explicit CallWatch(Deps deps, QObject* parent = nullptr);
    ~CallWatch() override;

    // The application's: over PulseAudio, X11 and /proc, reading the stored call settings.
    static Deps forApp();

    // Installs every listener once; nothing in a headless run, nor off screen unless PINDLE_CALLS is set.
    void start();
    bool started() const { return started_; }

    const std::optional<CallState>& state() const { return state_; }

    // The delay of the pending re-evaluation, if any.
    std::optional<int> pendingRecheckMs() const;
    // Runs the pending re-evaluation now, as its timer would.
    void recheckNow();
    // Samples the microphone, camera, call apps and browser titles now (after a change of the
    // call settings).
    void evaluate();
    // The input device whose state is being listened to; empty for none.
    const QString& inputDevice() const { return inputDevice_; }

    // The known app id a process stands for: its own executable or kernel name, else that of
    // the nearest ancestor that is a known app (the process responsible for it).
    static std::optional<QString> knownApp(qint64 pid, const QHash<qint64, CallProcesses::Process>& table,
                                           qint64 self);

signals:
    // After every change of the state.
    void changed();

private:
    void inputChanged();
    void watchInput();
    void evaluateWith(const QHash<qint64, CallProcesses::Process>& table);
    // Reads the process table on the reader, then evaluates with it on the main thread unless
    // an evaluation over a newer table came first.
    void evaluateFromReader();
    QStringList micApps(const QHash<qint64, CallProcesses::Process>& table) const;
    void watchExits(const QHash<qint64, CallProcesses::Process>& table);

    Deps deps_;
    std::optional<CallState> state_;
    CallTracker tracker_;
    bool started_ = false;
    QString inputDevice_;
    Subscription deviceListener_;
    QList<Subscription> listeners_;
    QHash<qint64, Subscription> exitWatches_;
    QString exitApp_;
    QTimer recheck_;
    QStringList browsersOnMic_;
    bool titlesRetried_ = false;
    quint64 evaluations_ = 0;
};

} // namespace vetra
