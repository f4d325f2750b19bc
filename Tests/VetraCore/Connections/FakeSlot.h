#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include "Support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace vetra::test {

// A slot that counts its calls, can be told to fail, and can hold its reads until released.
class FakeSlot : public SecretSlot {
public:
    explicit FakeSlot(std::optional<QByteArray> blob = std::nullopt) : blob(std::move(blob)) {}

    bool available() const override { return isAvailable; }
    std::optional<QByteArray> read() override {
        ++reads;
        readThread = QThread::currentThread();
        if (holdReads) gate.acquire();
        if (readError) throw *readError;
        if (readFailsOddly) throw std::runtime_error("disk on fire");
        return blob;
    }
    void write(const std::optional<QByteArray>& b) override {
        ++writes;
        if (writeError) throw *writeError;
        blob = b;
    }

    std::optional<QByteArray> blob;
    bool isAvailable = true;
    std::optional<VaultError> readError;
    std::optional<VaultError> writeError;
    bool readFailsOddly = false;
    bool holdReads = false;
    QSemaphore gate;
    std::atomic<int> reads = 0;
    std::atomic<int> writes = 0;
    std::atomic<QThread*> readThread = nullptr;
};

} // namespace vetra::test
