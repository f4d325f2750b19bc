#pragma once

#include "VetraCore/Support/Subscription.h"

#include <functional>
#include <memory>
#include <QHash>
#include <QString>

namespace vetra {

// The sound server as the features see it. The facts are kept on the main thread, where
// listeners run; the checks block (each wait bounded) and may be called from any thread
// but the server's own.
class SoundServer {
public:
    static constexpr quint32 kNoIndex = 0xffffffffu;
    // An input device (a source); a monitor is the loopback of an output device.
    struct Source {
        QString name;
        bool running = false; // capturing for some client right now
        bool monitor = false;
        bool operator==(const Source&) const = default;
    };
    // A capture stream (a source output) and the client behind it, as the client says.
    struct SourceOutput {
        qint64 pid = 0;  // application.process.id, 0 when unknown
        QString binary;  // application.process.binary
        QString appName; // application.name
        QString appId;   // application.id, else the Flatpak id the portal gives
        bool corked = false;
        quint32 source = kNoIndex; // the server's index of the device recorded
        bool operator==(const SourceOutput&) const = default;
    };
    // An output device (a sink).
    struct Sink {
        QString name;
        QString description; // the name people see ("WH-1000XM4")
        bool bluetooth = false; // device.bus is "bluetooth"
        bool operator==(const Sink&) const = default;
    };
    // Everything known while connected; empty while not.
    struct Facts {
        QString defaultSource;
        QString defaultSink;
        QHash<quint32, Source> sources;             // by the server's index
        QHash<quint32, SourceOutput> sourceOutputs; // by the server's index
        QHash<quint32, Sink> sinks;                 // by the server's index
        // The server's whole list of outputs has come since this connection was made: until
        // then an output in `sinks` may be one that was there all along.
        bool sinksListed = false;
        bool operator==(const Facts&) const = default;
    };

    virtual ~SoundServer() = default;

    // Main thread. Connects on first call and keeps reconnecting while the server is away.
    virtual void start() = 0;
    virtual const Facts& facts() const = 0;
    // Runs after the facts changed (a loss clears them).
    virtual Subscription onFactsChanged(std::function<void()> listener) = 0;

    // Blocking checks on the same connection, which they make at once when it is down;
    // false when the server does not answer in time.
    // The server has an input device that is not an output's monitor.
    virtual bool hasCaptureSource() = 0;
    // The default output's monitor opens for recording.
    virtual bool outputMonitorOpens() = 0;

    // A running capture of an output's monitor; destroying it stops the capture (and no
    // callback runs after the destructor returns).
    class MonitorTap {
    public:
        virtual ~MonitorTap() = default;
    };
    struct TapSpec {
        QString sink;             // the output whose monitor is read
        int rate = 48000;         // frames a second
        int channels = 2;         // interleaved 32-bit float samples
        int fragmentFrames = 4000; // frames per delivery the server is asked for
        // On the server's own thread, for every delivery; must not block or allocate.
        std::function<void(const float* interleaved, int frames)> consume;
        // On the main thread once: the monitor opened, or it did not.
        std::function<void(bool opened)> opened;
        // For tapInput: the input device read; empty means the server's default input.
        QString source;
    };
    // Starts a capture; nothing when the server is not connected. Main thread.
    virtual std::unique_ptr<MonitorTap> tapMonitor(TapSpec) { return nullptr; }
    // The same for a microphone (`source`, `sink` unused): the one capture stream the voice
    // listener reads, resampled by the server to the rate and channels asked for.
    virtual std::unique_ptr<MonitorTap> tapInput(TapSpec) { return nullptr; }
};

} // namespace vetra
