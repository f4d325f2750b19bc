#pragma once

#include "VetraCore/Support/ListenerList.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Time/TimeReducer.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;

namespace vetra {

class SaveWatch;
class TimeChanges;
class Visibility;
class WallTimer;

// The one live owner of the time state: applies actions through the reducer, keeps one wall
// clock deadline armed at the reducer's next deadline (at most 30 minutes ahead), lets due
// things go off, writes "time.json" (coalesced to at most one write per `writeGapMs`, the last
// state always written, at quit too) and tells its listeners. Main thread only.
class TimeEngine : public QObject {
    Q_OBJECT
public:
    struct Deps {
        QString file;                              // "time.json" in the data folder
        std::function<double()> now;               // default: the wall clock
        std::function<LocalCal()> cal;             // default: Gregorian in the current zone
        int writeGapMs = 250;                      // at most four writes a second
        std::function<bool(const QString& path, const QByteArray& bytes)> write; // default: atomic file write
    };

    enum class FocusMode { off, timer, ultra };
    struct FocusReading {
        FocusMode focus = FocusMode::off;
        std::optional<qint64> minutesLeft;
        bool operator==(const FocusReading&) const = default;
    };

    static constexpr double maxArmMs = 1800000;

    explicit TimeEngine(Deps deps, QObject* parent = nullptr);
    ~TimeEngine() override;

    // Over "time.json" in the store's data folder, hearing wake, clock steps and zone changes,
    // and written out at quit.
    static std::unique_ptr<TimeEngine> makeForApp();
    // Wakes on a time-zone change or clock step told by `changes`, and after the system slept.
    void listenTo(TimeChanges* changes, Visibility* visibility);

    const TimeState& state() const { return state_; }
    void act(const TimeAction& action);
    void act(const QList<TimeAction>& actions);
    void check();
    // After sleep, a clock step or a time-zone change: armed alarms follow the wall clock,
    // then whatever fell due goes off.
    void wake();
    // Writes a pending state now (at quit).
    void flush();
    // A write that does not go in is told to the watch, which says so once and has the engine
    // write again until it does.
    void reportSavesTo(SaveWatch* watch);
    static QString timersWords() { return QStringLiteral("the timers"); }
    // The user erased the app's data: the alarms, the timer, the focus cycle and the
    // stopwatch go back to a first start's, "time.json" is removed, nothing stays armed, and
    // nothing of this run is written again. The app's engine hears the store's erase.
    void erase();
    bool erased() const { return erased_; }

    // Listeners stay for the engine's life (it lives as long as its start of the app), and
    // are told in the order they were added.
    void addChangeListener(std::function<void()> listener) { changeListeners_.add(std::move(listener)).detach(); }
    void addFiredListener(std::function<void(const Fired&)> listener) { firedListeners_.add(std::move(listener)).detach(); }
    std::function<void(bool)> ultra;
    std::function<bool()> ultraOn = [] { return false; };

    // The assistant's time host: each answers with one short sentence.
    QString focus(const QString& action, double minutes);
    FocusReading focusState() const;
    QString setTimer(double minutes);
    QString setAlarm(qint64 hour, qint64 minute, const QString& label);

    // For tests and measurements.
    std::optional<double> armedAt() const { return armedAt_; }
    int writes() const { return writes_; }
    WallTimer* wallTimer() const { return timer_; }

signals:
    void stateChanged();

private:
    double now() const;
    LocalCal cal() const;
    void setState(const TimeState& next);
    void persist();
    void writeNow();
    void arm();
    void callChangeListeners();

    Deps deps_;
    TimeState state_;
    WallTimer* timer_ = nullptr;
    std::optional<double> armedAt_;
    ListenerList<> changeListeners_;
    ListenerList<const Fired&> firedListeners_;
    // Coalesced writing: the bytes on disk, whether newer ones wait, and when the last went.
    QByteArray written_;
    bool pending_ = false;
    QTimer* writeTimer_ = nullptr;
    // The app's watch may go before an engine it was not made with.
    QPointer<SaveWatch> saves_;
    QElapsedTimer sinceWrite_;
    int writes_ = 0;
    bool erased_ = false;
    Subscription woke_;
    Subscription storeErased_;
};

} // namespace vetra
