#pragma once

#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QSet>
#include <QString>

namespace vetra {

class SoundServer;
class X11Connection;

// The sound server's view of audio input: the default input device, whether a device is
// capturing, and the capture streams with the processes behind them. Listeners run on the
// main thread after the cached facts have changed.
class AudioInputs {
public:
    // One capture stream (a source output).
    struct Capture {
        qint64 pid = 0;      // application.process.id, 0 when unknown
        QString binary;      // application.process.binary
        QString appName;     // application.name
        QString appId;       // application.id or the Flatpak id, when the client says
        bool running = true; // not corked
        bool monitor = false; // records an output's monitor (what is played), not an input
        bool operator==(const Capture&) const = default;
    };

    virtual ~AudioInputs() = default;
    virtual void start() = 0;
    // Name of the default input device; empty when there is none.
    virtual QString defaultInput() const = 0;
    // The device is capturing for some client right now.
    virtual bool deviceRunning(const QString& device) const = 0;
    virtual QList<Capture> captures() const = 0;

    virtual Subscription onDefaultInputChanged(std::function<void()> listener) = 0;
    virtual Subscription onCapturesChanged(std::function<void()> listener) = 0;
    // Changes of one device's state.
    virtual Subscription onDeviceChanged(const QString& device, std::function<void()> listener) = 0;

    // The facts of a sound server (the process's PulseAudio client when null).
    static std::unique_ptr<AudioInputs> pulse(std::shared_ptr<SoundServer> server = nullptr);
};

// Top-level windows of the desktop through EWMH, and keystrokes through XTest.
class CallWindows {
public:
    struct Window {
        quint32 id = 0;
        qint64 pid = 0;
        QString title;
        QString wmClass; // the class half of WM_CLASS ("zoom", "Google-chrome")
        bool operator==(const Window&) const = default;
    };

    virtual ~CallWindows() = default;
    // An X display answers: window titles can be read and keys sent.
    virtual bool available() const = 0;
    // Windows of these processes, in stacking order of the client list.
    virtual QList<Window> windows(const QSet<qint64>& pids) const = 0;
    virtual std::optional<Window> active() const = 0;
    // Asks the window manager to raise and focus the window.
    virtual bool activate(quint32 window) = 0;
    // Posts one key press and release with its modifiers (CallShortcut::Modifier bits).
    virtual bool postKey(quint32 keysym, quint8 modifiers) = 0;
    virtual Subscription onActiveChanged(std::function<void()> listener) = 0;

    // The X11 display of the session; unavailable without one.
    static std::unique_ptr<CallWindows> x11();
    // The same over a given connection (a second display, or one a test cuts).
    static std::unique_ptr<CallWindows> x11(std::shared_ptr<X11Connection> connection);
};

// Process facts from /proc, camera use and process ends.
class CallProcesses {
public:
    struct Process {
        qint64 pid = 0;
        qint64 ppid = 0;
        QString exe;  // base name of the executable
        QString comm; // the kernel's short name
        bool operator==(const Process&) const = default;
    };

    virtual ~CallProcesses() = default;
    virtual qint64 selfPid() const = 0;
    virtual QList<Process> processes() const = 0;
    virtual std::optional<Process> process(qint64 pid) const = 0;
    // The process holds a video capture node (/dev/video*) open.
    virtual bool holdsCamera(qint64 pid) const = 0;
    // Camera nodes appeared, went, were opened or closed.
    virtual Subscription onCamerasChanged(std::function<void()> listener) = 0;
    // The process ended (called at most once).
    virtual Subscription onExit(qint64 pid, std::function<void()> listener) = 0;

    static std::unique_ptr<CallProcesses> proc();
};

} // namespace vetra
