#pragma once

#include <QObject>

namespace vetra::DayDetail {

// Tells awaiting coroutines that one gathering, one race against a deadline or one round of
// reading has ended.
class Settle : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish() {
        if (done) return;
        done = true;
        emit settled();
    }
signals:
    void settled();
};

} // namespace vetra::DayDetail
