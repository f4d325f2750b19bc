#include "VetraNative/Calls/CallSystem.h"

#include "VetraCore/Support/ListenerList.h"
#include "VetraNative/Platform/PulseAudio.h"

#include <QHash>
#include <QSet>

namespace vetra {

namespace {

// The call watcher's view of the sound server: its facts, read again after each change, with
// each kind of listener told only of what changed for it. Main thread.
class SoundServerInputs final : public AudioInputs {
public:
    explicit SoundServerInputs(std::shared_ptr<SoundServer> server) : server_(std::move(server)) {}

    void start() override {
        if (subscription_.isActive()) return;
        subscription_ = server_->onFactsChanged([this] { update(); });
        update();
        server_->start();
    }

    QString defaultInput() const override { return default_; }
    bool deviceRunning(const QString& device) const override { return running_.value(device, false); }
    QList<Capture> captures() const override { return captures_.values(); }

    Subscription onDefaultInputChanged(std::function<void()> l) override {
        return defaultListeners_.add(std::move(l));
    }
    Subscription onCapturesChanged(std::function<void()> l) override {
        return captureListeners_.add(std::move(l));
    }
    Subscription onDeviceChanged(const QString& device, std::function<void()> l) override {
        return deviceListeners_.add([device, l = std::move(l)](const QString& changed) {
            if (changed == device) l();
        });
    }

private:
    void update() {
        const SoundServer::Facts& facts = server_->facts();
        QHash<QString, bool> running;
        for (const SoundServer::Source& s : facts.sources)
            running.insert(s.name, s.running);
        QHash<quint32, Capture> captures;
        for (auto it = facts.sourceOutputs.constBegin(); it != facts.sourceOutputs.constEnd(); ++it) {
            const SoundServer::SourceOutput& o = it.value();
            const auto source = facts.sources.constFind(o.source);
            const bool monitor = source != facts.sources.constEnd() && source->monitor;
            captures.insert(it.key(), Capture{o.pid, o.binary, o.appName, o.appId, !o.corked, monitor});
        }

        // A device changed when it came, went, or started or stopped capturing.
        QStringList changedDevices;
        QSet<QString> names(running.keyBegin(), running.keyEnd());
        for (auto it = running_.keyBegin(); it != running_.keyEnd(); ++it)
            names.insert(*it);
        for (const QString& name : names) {
            const auto was = running_.constFind(name);
            const auto now = running.constFind(name);
            if ((was == running_.constEnd()) != (now == running.constEnd()) ||
                (was != running_.constEnd() && *was != *now))
                changedDevices << name;
        }
        const bool defaultChanged = facts.defaultSource != default_;
        const bool capturesChanged = captures != captures_;

        default_ = facts.defaultSource;
        running_ = std::move(running);
        captures_ = std::move(captures);
        if (defaultChanged) defaultListeners_.call();
        for (const QString& name : changedDevices)
            deviceListeners_.call(name);
        if (capturesChanged) captureListeners_.call();
    }

    std::shared_ptr<SoundServer> server_;
    Subscription subscription_;
    QString default_;
    QHash<QString, bool> running_;
    QHash<quint32, Capture> captures_;
    ListenerList<> defaultListeners_;
    ListenerList<> captureListeners_;
    ListenerList<const QString&> deviceListeners_;
};

} // namespace

std::unique_ptr<AudioInputs> AudioInputs::pulse(std::shared_ptr<SoundServer> server) {
    return std::make_unique<SoundServerInputs>(server ? std::move(server) : PulseAudio::shared());
}

} // namespace vetra
