#pragma once

#include "VetraNative/Platform/SoundServer.h"

#include "VetraCore/Support/ListenerList.h"

namespace vetra::test {

// A sound server whose facts the test sets; its checks answer what the test says.
class FakeSoundServer : public SoundServer {
public:
    void start() override { ++starts; }
    const Facts& facts() const override { return current; }
    Subscription onFactsChanged(std::function<void()> listener) override {
        return listeners.add(std::move(listener));
    }
    bool hasCaptureSource() override { return captureSource; }
    bool outputMonitorOpens() override { return monitorOpens; }

    void set(const Facts& facts) {
        current = facts;
        listeners.call();
    }

    Facts current;
    int starts = 0;
    bool captureSource = false;
    bool monitorOpens = false;
    ListenerList<> listeners;
};

} // namespace vetra::test
