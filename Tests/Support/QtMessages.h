#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vetra::test {

// The messages Qt logs (qWarning and its kin, its own "QPainter::begin" complaints among them)
// while it lives, each still handed on to the handler that was there before. One at a time.
class QtMessages {
public:
    QtMessages() {
        current() = this;
        previous_ = qInstallMessageHandler(&QtMessages::take);
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    QStringList all() const {
        QMutexLocker hold(&lock_);
        return seen_;
    }
    // The messages that hold `text`.
    QStringList with(const QString& text) const { return all().filter(text); }

private:
    static QtMessages*& current() {
        static QtMessages* value = nullptr;
        return value;
    }
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessages* self = current();
        if (!self) return;
        {
            QMutexLocker hold(&self->lock_);
            self->seen_ << message;
        }
        if (self->previous_) self->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex lock_;
    QStringList seen_;
};

} // namespace vetra::test
