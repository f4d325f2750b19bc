#pragma once

#include "VetraCore/Time/RingChime.h"

#include <functional>
#include <memory>
#include <QList>
#include <QObject>

class QTimer;

namespace vetra {

class EventSound;

// Plays the ring chime: the theme's "complete" sound struck five times, two seconds apart.
// The strikes are owned single-shot timers, cancelled by stop(). Main thread only.
class RingChimePlayer : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // Made when a chime starts; null plays nothing. Default: libcanberra.
        std::function<std::unique_ptr<EventSound>()> sound;
        std::function<double()> now;
        std::function<bool()> silent; // default: off-screen, notifications off, or a render run
    };

    explicit RingChimePlayer(Deps deps, QObject* parent = nullptr);
    ~RingChimePlayer() override;

    void start();
    void stop();
    // Between start() and stop(): a ring was asked for, whether or not it sounds.
    bool ringing() const { return ringing_; }

    const ChimePlan& plan() const { return plan_; }
    qsizetype pendingStrikes() const;
    int struck() const { return struck_; }

private:
    void strike();

    Deps deps_;
    ChimePlan plan_;
    QList<QTimer*> strikes_;
    std::unique_ptr<EventSound> sound_;
    int struck_ = 0;
    bool ringing_ = false;
};

} // namespace vetra
