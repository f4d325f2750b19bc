#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

namespace vetra {

// What the control bar shows and asks for, one per start of the app: the app's root owns it
// and hands it to the bar and to the features that publish to it (voice, the live line,
// the notch clock, the island, now playing, the session store, the bots). The bar only
// reads it, tells its presses through the signals below (connected to the run's player and
// assistant where both are owned), and writes back the frame of its clock text. Observed
// fields emit changed() only when they take a different value. Main thread only.
class BarHooks : public QObject {
    Q_OBJECT
public:
    explicit BarHooks(QObject* parent = nullptr) : QObject(parent) {}

    // Where the bar's time text sits in the panel, from the panel's top-left corner; the island
    // aims the travelling clock at it. Not on screen: the panel is hidden through the open, and
    // where a hidden widget stands is not where it will show.
    std::optional<QRectF> clockTimeFrame;
    // Where its weekday word sits in the panel, in place; none while the clock has no day.
    std::optional<QRectF> clockDayFrame;

    // --- observed state ---
    bool micLive() const { return micLive_; }
    double micLevel() const { return micLevel_; }
    const std::optional<QString>& focusClock() const { return focusClock_; }
    const std::optional<QString>& focusClockShape() const { return focusClockShape_; }
    bool focusRunning() const { return focusRunning_; }
    int focusMinutesLeft() const { return focusMinutesLeft_; }
    const std::optional<QString>& clock() const { return clock_; }
    bool clockHeld() const { return clockHeld_; }
    bool dayIn() const { return dayIn_; }
    bool spaceHint() const { return spaceHint_; }
    // The talk shortcut as the person reads it; nothing while none is set.
    const std::optional<QString>& talkKey() const { return talkKey_; }
    const std::optional<QString>& nowPlaying() const { return nowPlaying_; }
    bool musicPlaying() const { return musicPlaying_; }
    int agentsNeed() const { return agentsNeed_; }
    // Sessions at work right now (thinking or running a tool).
    int agentsWorking() const { return agentsWorking_; }
    int botsNeed() const { return botsNeed_; }

    void setMicLive(bool v) { set(micLive_, v); }
    void setMicLevel(double v);
    void setFocusClock(const std::optional<QString>& v) { set(focusClock_, v); }
    void setFocusClockShape(const std::optional<QString>& v) { set(focusClockShape_, v); }
    void setFocusRunning(bool v) { set(focusRunning_, v); }
    void setFocusMinutesLeft(int v) { set(focusMinutesLeft_, v); }
    void setClock(const std::optional<QString>& v) { set(clock_, v); }
    void setClockHeld(bool v) { set(clockHeld_, v); }
    void setDayIn(bool v) { set(dayIn_, v); }
    void setSpaceHint(bool v) { set(spaceHint_, v); }
    void setTalkKey(const std::optional<QString>& v) { set(talkKey_, v); }
    void setNowPlaying(const std::optional<QString>& v) { set(nowPlaying_, v); }
    void setMusicPlaying(bool v) { set(musicPlaying_, v); }
    void setAgentsNeed(int v) { set(agentsNeed_, v); }
    void setAgentsWorking(int v) { set(agentsWorking_, v); }
    void setBotsNeed(int v) { set(botsNeed_, v); }

signals:
    void changed();
    // The bar's microphone went down and came up again (hold to talk): "up" follows every
    // "down", once.
    void micPressed();
    void micReleased();
    // The bar's music button was pressed: what plays pauses, or resumes.
    void musicToggleAsked();
    // The bar's focus button was pressed: a running focus pauses, else one starts.
    void focusToggleAsked();

private:
    template <class T> void set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        emit changed();
    }

    bool micLive_ = false;
    double micLevel_ = 0;
    std::optional<QString> focusClock_;
    std::optional<QString> focusClockShape_;
    bool focusRunning_ = false;
    int focusMinutesLeft_ = 0;
    std::optional<QString> clock_;
    bool clockHeld_ = false;
    bool dayIn_ = true;
    bool spaceHint_ = false;
    std::optional<QString> talkKey_;
    std::optional<QString> nowPlaying_;
    bool musicPlaying_ = false;
    int agentsNeed_ = 0;
    int agentsWorking_ = 0;
    int botsNeed_ = 0;
};

namespace BarNeeds {
// How many sessions need the user (`SessionLook::needsYou`: waiting for anything but a
// reply): the agents' need count of the bar.
int agentsWaiting(const QList<LiveSession>& sessions);
// How many sessions are at work: thinking or running a tool.
int agentsWorking(const QList<LiveSession>& sessions);
} // namespace BarNeeds

} // namespace vetra
