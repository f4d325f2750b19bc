#pragma once

#include "Support/TempDir.h"

#include <memory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <utility>

namespace vetra::test {

// A private PulseAudio server with one null sink "test" (whose monitor "test.monitor" can
// stand in for a microphone), on a socket in a temporary folder. PULSE_SERVER points at it
// while it lives.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool up() const { return up_; }
    // pactl against this server; its exit code.
    int pactl(const QStringList& args);
    // pactl's standard output.
    QByteArray pactlOutput(const QStringList& args);
    // parecord from the device into /dev/null, started.
    std::unique_ptr<QProcess> record(const QString& device);
    // Ends the server the way a crash does, with no word to its clients (PULSE_SERVER keeps
    // pointing at its socket).
    void kill();

private:
    std::pair<int, QByteArray> runPactl(const QStringList& args);

    TempDir dir_;
    QString socket_;
    QProcessEnvironment env_;
    QProcess server_;
    bool up_ = false;
};

} // namespace vetra::test
