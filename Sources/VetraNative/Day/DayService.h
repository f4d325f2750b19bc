#pragma once

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Day/Gcal.h"
#include "VetraCore/Day/GcalClient.h"
#include "VetraCore/Day/GitHubDay.h"
#include "VetraCore/Day/TodayAdd.h"
#include "VetraCore/Day/VaultBoxes.h"
#include "VetraCore/Mail/GoogleAuth.h"
#include "VetraCore/Reminders/RemindersRules.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Day/DaySettle.h"
#include "VetraNative/Day/RemindersService.h"

#include <functional>
#include <memory>
#include <optional>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <utility>

namespace vetra {

class Connections;
class EdsEventReader;
class HTTPClient;
class TileContext;
class UrlOpener;
class VetraStore;


// The one holder of the user's day: gathers the desktop calendar and task lists, Google
// Calendar, the notes vault's checkboxes and GitHub into one DayView, keeps it fresh, writes
// completions back where an item came from, and gives meeting heads-ups 10, 5 and 1 minutes
// before a meeting. GUI thread only; the vault is scanned on a queue of its own, the calendar
// store works on its own thread, and the web reads are coroutines.
class DayService : public QObject {
    Q_OBJECT
public:
    struct GoogleFacts {
        bool configured = false;
        bool connected = false;
        GoogleGrants grants;
    };
    // What adding a reminder answered (the reminders service's answer).
    using ReminderAdd = RemindersService::Result;
    struct Deps {
        EdsEventReader* reader = nullptr;
        VetraStore* store = nullptr;
        HTTPClient* http = nullptr;
        GcalAuth* gcalAuth = nullptr;
        UrlOpener* opener = nullptr;
        std::function<double()> now;
        std::function<LocalCal()> cal;      // the local calendar, read afresh
        std::function<QString()> timeZone;  // the system's zone identifier
        std::function<GoogleFacts()> google;
        std::function<std::optional<QString>(const QString& key)> secret; // the vault's Vault::get
        std::function<QString()> notesVault; // the notes vault's folder
        std::function<bool()> panelOpen;
        std::function<Subscription(std::function<void(const QList<ConnectionId>&)>)> watchConnections;
        // Waking from sleep, and the wall clock jumping (time zone or clock set).
        std::function<Subscription(std::function<void()>)> watchWake;
        std::function<Subscription(std::function<void()>)> watchClock;
        // Adds a reminder through the reminders service, and has it read the task lists again.
        std::function<QCoro::Task<ReminderAdd>(ReminderDraft)> addReminder;
        std::function<void()> remindersReload;
        std::function<void(const QString&)> log;
        QString gcalApi = Gcal::api();
        QString githubApi = GitHubDay::api();
        int firstRefreshMs = 6000;
        int sourceDeadlineMs = 20000;
        int headsUpWaitMs = 5000;
        int headsUpRetryMs = 5000;
    };

    static constexpr double freshMs = 90000;
    static constexpr int openRefreshMs = 300000;
    static constexpr double calendarListMs = 1800000;
    static inline const QString nudgesKey = QStringLiteral("meetingNudges");

    explicit DayService(Deps deps, QObject* parent = nullptr);
    ~DayService() override;
    // The app's: over the run's reader and reminders, the Calendar sign-in and the connections
    // hub `hub` (its vault too), and the process's store, web client, panel, wake and clock.
    static Deps forApp(EdsEventReader& reader, RemindersService& reminders, GcalAuth& gcalAuth, TileContext& ctx,
                       Connections& hub);

    const DayView& view() const { return view_; }
    bool gathering() const { return gathering_; }

    // Wires the change sources and schedules the first gathering; once.
    void start();
    QCoro::Task<DayView> refresh(bool force);
    // Reads the desktop's calendar service itself, starting it when it does not run, then
    // gathers the day: what a Test that reads asks.
    QCoro::Task<DayView> readDesktop();
    void panelOpened();
    void panelClosed();
    void armHeadsUp();
    // The notch may show a card now (the panel has closed): a heads-up it could not show
    // before is offered again at once.
    void headsUpMayShow();
    std::optional<QStringList> chosenCalendarIds() const;

    // What the assistant asks.
    QCoro::Task<QString> whatsOnToday();
    QCoro::Task<QString> addReminder(QString text);

    // Quick add.
    void added(const DayItem& item, const QString& nativeId);
    QCoro::Task<std::pair<bool, QString>> addEvent(EventDraft draft);

    // Actions on one line of the day.
    QCoro::Task<DayCompleteResult> complete(QString id);
    std::optional<QString> open(const QString& id);
    std::optional<QString> join(const DayEvent& event);
    QCoro::Task<std::pair<bool, QString>> grant(int entityType);

    // Seen by tests and the boot starter.
    std::optional<int> headsUpArmedMs() const;
    std::optional<int> midnightArmedMs() const;
    bool openRefreshArmed() const { return openTimer_.isActive(); }
    const QMap<QString, double>& announced() const { return announced_; }
    const QMap<QString, QString>& reminderTargets() const { return reminderTargets_; }
    const QMap<QString, VaultBoxes::Target>& checkboxTargets() const { return checkboxTargets_; }

signals:
    void viewChanged();
    // A meeting's heads-up for the notch. Whoever shows it calls `seen` once the card has
    // stood on the pill for its time or was answered there, and `unseen` when it went without
    // (refused, replaced, dropped). Only a seen heads-up is given; an unseen one is offered
    // again, after `headsUpRetryMs` and when the panel closes, while its lead lasts. One
    // heads-up is offered at a time: the next (another meeting at the same time) waits for
    // the outcome of the one before. With nothing connected the heads-up is given at once.
    void soon(const DayEvent& event, int lead, const std::function<void()>& seen,
              const std::function<void()>& unseen);
    // Each finished gathering, whether or not the view changed (a new day's first one too).
    void gathered(const DayView& view);
    void gatheringChanged();

private:
    struct KitResult {
        QList<DayItem> items;
        QList<DayEvent> events;
        QList<DaySourceStatus> sources;
        QMap<QString, QString> targets;
    };
    struct GoogleResult {
        QList<DayEvent> events;
        DaySourceStatus source;
        qint64 calendars = 0;
        qint64 skipped = 0;
    };
    struct VaultResult {
        QList<DayItem> items;
        DaySourceStatus source;
        QMap<QString, VaultBoxes::Target> targets;
    };
    struct GithubResult {
        QList<DayItem> items;
        DaySourceStatus source;
    };

    double now() const { return deps_.now(); }
    void setView(const DayView& v);
    void setGathering(bool on);
    void kick();
    QCoro::Task<DayView> gather();
    QCoro::Task<KitResult> gatherEds(double now);
    QCoro::Task<GoogleResult> gatherGoogle(Gcal::Window window, QString tz);
    QCoro::Task<VaultResult> gatherVault(double now);
    QCoro::Task<GithubResult> gatherGithub();
    QString githubUser() const;
    static VaultResult scanVault(const QString& path, double now, const LocalCal& cal);
    QCoro::Task<QList<GcalCalendarEntry>> calendars(const GcalClient& client, bool force);
    std::optional<DaySourceStatus> googleReadiness() const;
    // What a source that ran out of time leaves: the previous view's share of it.
    KitResult kitTimedOut() const;
    GoogleResult googleTimedOut() const;
    VaultResult vaultTimedOut() const;
    GithubResult githubTimedOut() const;
    QString lateSentence(DaySourceId id) const;

    void armOpenRefresh();
    void armMidnight();
    QCoro::Task<void> fireHeadsUp(QString key, int lead);
    void given(const QStringList& keys, double start);
    void log(const QString& line) const;

    Deps deps_;
    DayView view_ = DayView::empty();
    bool gathering_ = false;
    std::shared_ptr<DayDetail::Settle> flight_;
    std::shared_ptr<DayView> flightResult_;
    QTimer headsUp_;
    QTimer openTimer_;
    QTimer midnight_;
    QTimer first_;
    double midnightFrom_ = 0; // when the midnight timer was armed
    struct HeadsUpDue {
        QString key;
        int lead = 0;
        double at = 0;
    };
    std::optional<HeadsUpDue> headsUpDue_;
    double headsUpRetryAt_ = 0; // a heads-up the notch did not show is offered again from then
    // The heads-up handed to the notch whose outcome is not known yet, and its meeting's start.
    struct HeadsUpOffer {
        QString key;
        double start = 0;
    };
    std::optional<HeadsUpOffer> offered_;
    // Whether a heads-up's outcome is still awaited; one whose meeting has begun is over.
    bool offerStands(double now);
    QMap<QString, double> announced_;
    QMap<QString, QString> reminderTargets_;
    QMap<QString, VaultBoxes::Target> checkboxTargets_;
    QStringList addedSinceGather_;
    std::optional<std::pair<double, QList<GcalCalendarEntry>>> calendarList_;
    QList<Subscription> subs_;
    bool started_ = false;
    bool asked_ = false; // a gathering was asked for since the start
    std::unique_ptr<SerialQueue> vaultQueue_;
    std::unique_ptr<SerialQueue> mapQueue_; // turns the calendar's records into the day's values
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vetra
