#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraCore/System/LevelAnalyser.h"
#include "VetraNative/System/AudioLevels.h"
#include "VetraNative/Platform/SoundServer.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <QObject>
#include <QSet>

class QSocketNotifier;

namespace vetra {

// The system-audio levels behind the wing's music bars: a record stream on the default
// output's monitor through the app's one sound-server client, analysed on the client's own
// thread (LevelAnalyser: our FFT, no allocation there), about twelve analyses a second while
// something plays and none while the output is silent. New levels reach the main thread
// through an eventfd, so several analyses before the main thread runs make one delivery.
// A change of the default output restarts the capture on the new one.
class SystemAudioLevels final : public QObject, public AudioLevels {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<SoundServer> server;
        std::function<void(const QString&)> log;
        // Told on the main thread whether the monitor opened: the capture permission as
        // Linux has it (granted when it opens).
        std::function<void(bool opened)> monitorOpened;
    };
    explicit SystemAudioLevels(Deps deps, QObject* parent = nullptr);
    ~SystemAudioLevels() override;

    bool start() override;
    void stop() override;
    bool running() const override { return tap_ != nullptr; }

    const QString& sink() const { return sink_; }
    // Analyses since construction; deliveries made to the holders.
    long long analyses() const { return analyses_.load(); }
    long long deliveries() const { return deliveries_; }

private:
    bool fail(const QString& reason);
    void consume(const float* interleaved, int frames);
    void deliverPending();
    void factsChanged();

    Deps deps_;
    std::unique_ptr<SoundServer::MonitorTap> tap_;
    QString sink_;
    // Touched on the sound server's thread while a tap runs, on the main thread otherwise.
    LevelAnalyser analyser_;
    std::mutex levelsMutex_;
    std::array<double, LevelAnalyser::bands> levels_{};
    std::atomic<bool> silent_{true};
    std::atomic<long long> analyses_{0};
    long long deliveries_ = 0;
    int wake_ = -1; // eventfd
    QSocketNotifier* notifier_ = nullptr;
    Subscription facts_;
};

// Notices an output on Bluetooth (headphones, speakers) that has just appeared and tells
// its name once; outputs there at start are never told, and the same name again within
// 5 s is dropped. Main thread.
class HeadphoneWatcher : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<SoundServer> server;
        std::function<double()> uptime; // seconds
        std::function<void(const QString&)> log;
    };
    // The app's follows the app's one sound-server client and logs to the app's log.
    static Deps forApp();
    explicit HeadphoneWatcher(Deps deps, QObject* parent = nullptr);

    void start();

signals:
    // A Bluetooth output that was not there before, by its description.
    void connected(const QString& name);

private:
    void changed();

    Deps deps_;
    QSet<QString> known_;
    // The server's whole list of outputs has been seen once since start.
    bool listed_ = false;
    bool started_ = false;
    QString lastName_;
    double lastAt_ = 0;
    bool reportedOnce_ = false;
    Subscription facts_;
};

} // namespace vetra
