#pragma once

#include "VetraCore/Presence/NoticeQueue.h"
#include "VetraCore/Presence/Presence.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraCore/Time/TimeState.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>

namespace vetra {

class DesktopNotifications;
class NotchController;
class PanelModel;
class ScreenSleep;
class SessionStore;
class TileContext;
class Visibility;

// Turns the agents' session lists into notices on the notch (peeks, and a card for a
// finished session), paced by a notice queue, and carries alarm notices to the desktop's
// notification service. Screens asleep (the visibility's screens off: the system going to
// sleep, the screen saver) count as a hidden pill: notices are dropped meanwhile. Main thread
// only.
class PresenceController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        NotchController* notch = nullptr; // absent when headless: nothing shows on screen
        TileContext* ctx = nullptr;
        PanelModel* model = nullptr;
        // The approval service already speaks for this session's wait.
        std::function<bool(const QString& session)> covers;
        // A focus or break period counts down.
        std::function<bool()> focusRunning;
        // The notice's session is hidden from the pill and the notice does not ask.
        std::function<bool(const Notice&)> quiets;
        // Off (null) with VETRA_NO_NOTIFY, headless or off-screen.
        DesktopNotifications* notifications = nullptr;
        std::function<void(const QString&)> log;
        NoticeQueue::SetTimer setTimer; // default: Qt single-shot timers
        // Whether the screens are awake; without one, a visibility of the presence
        // controller's own over these screens (absent: they are not heard).
        Visibility* visibility = nullptr;
        ScreenSleep* screens = nullptr;
        // The lead picture of a session's card, by its agent's name (the brand mark of the
        // professional look); none without it.
        std::function<std::shared_ptr<const QImage>(const QString& agent)> leadImage;
        // The alarm's notice was answered ("snooze" or "stop"), for the time engine.
        std::function<void(const QString& alarmId, const QString& action)> alarmAction;
    };

    explicit PresenceController(Deps deps, QObject* parent = nullptr);
    ~PresenceController() override;

    // Follows the store's lists; once.
    void start(SessionStore& store);
    // Feeds one published list (the store listener).
    void observe(const QList<LiveSession>& sessions);
    NoticeQueue::ShowResult show(const Notice& notice);
    // An alarm notice on the desktop with Snooze and Stop; without a notification service it
    // shows on the pill only.
    void postAlarm(const QString& title, const QString& body, const QString& alarmId);
    bool screensAsleep() const;

    // What the ring card's buttons do to the time engine.
    struct RingAnswers {
        std::function<void()> stop;
        std::function<void()> snooze;          // an alarm's
        std::function<void(double ms)> more;   // a minute or five more
    };
    // Something of the time engine rings. With the panel open the Time tile comes forward;
    // otherwise the ring card shows on the pill: Stop, "+1 min" (Snooze for an alarm) and
    // "+5 min" (not for an alarm), and a tap on it stops the ring, so the ringing line leaves
    // the pill when the user is done with it. False when neither could show.
    bool ring(const Ringing& ringing, const TimeState& state, RingAnswers answers);
    // The ring ended, whichever way: its card goes with it.
    void ringEnded();
    static inline const QString ringCardId = QStringLiteral("ring");

private:
    NoticeQueue::ShowResult finished(const Notice& notice, const LiveSession& session);
    void drop(const Notice& notice, const QString& reason);
    void applySleep();

    Deps deps_;
    Presence presence_{4000};
    std::unique_ptr<NoticeQueue> queue_;
    QPointer<SessionStore> store_;
    Subscription listening_;
    QList<LiveSession> last_;
    std::unique_ptr<Visibility> ownVisibility_;
    Visibility* visibility_ = nullptr;
    Subscription sleeping_;
};

} // namespace vetra
