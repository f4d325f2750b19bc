#pragma once

#include "VetraCore/Calls/CallCard.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraNative/Calls/CallSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>

namespace vetra {

// What the call card needs of the notch: whether the pill is out of the way and why, and
// the meeting-mode switch.
class CallPeekHost {
public:
    enum class Away { meeting, sharing, fullscreen };
    virtual ~CallPeekHost() = default;
    virtual std::optional<Away> awayReason() const = 0;
    virtual void toggleMeeting() = 0;
    // Expires with the host, so a card that outlives the notch does nothing.
    std::weak_ptr<const int> lifetime() const { return lifetime_; }

private:
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

// The card a click on the call in the live line shows, with the call app's own mute and leave
// shortcuts sent as real keystrokes. Main thread only.
class CallPeek : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<CallWindows> windows;
        std::shared_ptr<CallProcesses> processes;
        std::function<std::optional<CallState>()> state;
        std::function<double()> now;
        std::function<bool(const PeekAsk&)> ask; // hands the card to the notch
        std::function<QImage(const CallState&)> icon;
    };

    explicit CallPeek(Deps deps, QObject* parent = nullptr);

    void show(CallPeekHost& host);
    // Brings the call app forward, then posts the shortcut once its window is the active one.
    void press(const CallShortcut& shortcut, const CallApp& app);
    void bringToFront(const CallApp& app);
    void ended(CallPeekHost& host);

    bool hidPill() const { return hidPill_; }
    // How long the call app gets to come to the front before the keystroke is dropped.
    int keyDelayMs = 250;

private:
    QSet<qint64> pidsOf(const CallApp& app) const;
    std::optional<CallWindows::Window> windowOf(const CallApp& app) const;

    Deps deps_;
    bool hidPill_ = false;
};

} // namespace vetra
