#pragma once

#include "VetraNative/Calls/CallSystem.h"

#include <map>
#include <QHash>

namespace vetra::test {

// Listener registry that counts live registrations, so tests see leaks and duplicates.
template <typename Fn> struct FakeListeners {
    std::map<int, Fn> items;
    int next = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~FakeListeners() { *alive = false; }
    Subscription add(Fn fn) {
        const int id = ++next;
        items.emplace(id, std::move(fn));
        auto a = alive;
        return Subscription([this, id, a] {
            if (*a) items.erase(id);
        });
    }
    template <typename... A> void fire(A&&... args) {
        const auto copy = items;
        for (const auto& [id, fn] : copy)
            if (items.count(id)) fn(args...);
    }
};

class FakeAudio : public AudioInputs {
public:
    void start() override { ++starts; }
    QString defaultInput() const override { return device; }
    bool deviceRunning(const QString& d) const override { return running.value(d, false); }
    QList<Capture> captures() const override { return streams; }
    Subscription onDefaultInputChanged(std::function<void()> l) override {
        return defaults.add(std::move(l));
    }
    Subscription onCapturesChanged(std::function<void()> l) override {
        return captureListeners.add(std::move(l));
    }
    Subscription onDeviceChanged(const QString& d, std::function<void()> l) override {
        return devices.add([d, l = std::move(l)](const QString& changed) {
            if (changed == d) l();
        });
    }

    // Test controls: change a fact and tell the listeners, as the sound server would.
    void setDefault(const QString& d) {
        device = d;
        defaults.fire();
    }
    void setRunning(const QString& d, bool on) {
        running[d] = on;
        devices.fire(d);
    }
    void setCaptures(QList<Capture> c) {
        streams = std::move(c);
        captureListeners.fire();
    }
    int deviceListenerCount() const { return static_cast<int>(devices.items.size()); }

    int starts = 0;
    QString device;
    QHash<QString, bool> running;
    QList<Capture> streams;
    FakeListeners<std::function<void()>> defaults;
    FakeListeners<std::function<void()>> captureListeners;
    FakeListeners<std::function<void(const QString&)>> devices;
};

class FakeWindows : public CallWindows {
public:
    bool available() const override { return display; }
    QList<Window> windows(const QSet<qint64>& pids) const override {
        ++reads;
        QList<Window> out;
        for (const Window& w : all)
            if (pids.contains(w.pid)) out.append(w);
        return out;
    }
    std::optional<Window> active() const override {
        for (const Window& w : all)
            if (w.id == activeId) return w;
        return std::nullopt;
    }
    bool activate(quint32 window) override {
        activations.append(window);
        if (raises) activeId = window;
        return true;
    }
    bool postKey(quint32 keysym, quint8 modifiers) override {
        keys.append({keysym, modifiers});
        return true;
    }
    Subscription onActiveChanged(std::function<void()> l) override {
        return activeListeners.add(std::move(l));
    }
    void focus(quint32 id) {
        activeId = id;
        activeListeners.fire();
    }

    bool display = true;
    bool raises = true;
    QList<Window> all;
    quint32 activeId = 0;
    mutable int reads = 0;
    QList<quint32> activations;
    QList<std::pair<quint32, quint8>> keys;
    FakeListeners<std::function<void()>> activeListeners;
};

class FakeProcesses : public CallProcesses {
public:
    qint64 selfPid() const override { return 4242; }
    QList<Process> processes() const override { return table; }
    std::optional<Process> process(qint64 pid) const override {
        for (const Process& p : table)
            if (p.pid == pid) return p;
        return std::nullopt;
    }
    bool holdsCamera(qint64 pid) const override { return cameraPids.contains(pid); }
    Subscription onCamerasChanged(std::function<void()> l) override {
        return cameraListeners.add(std::move(l));
    }
    Subscription onExit(qint64 pid, std::function<void()> l) override {
        return exitListeners.add([pid, l = std::move(l)](qint64 ended) {
            if (ended == pid) l();
        });
    }

    void setCamera(QSet<qint64> pids) {
        cameraPids = std::move(pids);
        cameraListeners.fire();
    }
    void exit(qint64 pid) {
        table.removeIf([pid](const Process& p) { return p.pid == pid; });
        exitListeners.fire(pid);
    }

    QList<Process> table;
    QSet<qint64> cameraPids;
    FakeListeners<std::function<void()>> cameraListeners;
    FakeListeners<std::function<void(qint64)>> exitListeners;
};

} // namespace vetra::test
