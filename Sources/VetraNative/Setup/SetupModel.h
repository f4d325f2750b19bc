#pragma once

#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Setup/SetupFacts.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

namespace vetra {

struct ConnectionView;
class Connections;
class DataFilesModel;
class ShortcutRecorder;
class DayService;
class GitHubService;
class HomeService;
class NowPlayingService;
class Permissions;
class SchedulerService;
class SessionStore;
class VetraStore;
class ShelfHub;
class ShellRequests;
class ApproveSetup;
class BotsHub;
class CodexUsageService;
class SyncService;
class TileRegistry;
class UsageService;
class VoiceController;
class WellbeingService;

// The one state behind the setup screens: the connections as last loaded, the facts of this
// machine, unsaved field drafts, the last sentence of each row action and which actions run.
// Main thread only. Sources that may never answer (the smart-speaker fact, the listening
// hook) are awaited for at most `hookTimeoutMs`; a source that stays silent makes its row read
// "Not available yet." instead of checking forever.
// The capability report as the setup screens show it (`TruthService` gathers it).
struct SetupTruth {
    struct Row {
        // unavailable: this computer lacks what the capability needs, as Setup's rows say.
        enum class State { live, demo, not_set_up, unavailable };
        enum class FixKind { connection, card, url, sync };
        struct Fix {
            FixKind kind = FixKind::card;
            QString target;
            QString label;
            bool operator==(const Fix&) const = default;
        };
        QString id;
        QString name;
        State state = State::not_set_up;
        QString detail;
        std::optional<QString> need;
        std::optional<Fix> fix;
        bool operator==(const Row&) const = default;
    };
    QList<Row> rows;
    QString summary;
    QStringList degraded;
    bool operator==(const SetupTruth&) const = default;
};

class SetupModel : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QString message;
        bool pending = false;
        // Given by the row's Test, which the row says beside that button; `typed`: a test of
        // values typed in the row and not saved yet, which says nothing of the saved row.
        bool test = false;
        bool typed = false;
        bool operator==(const Result&) const = default;
    };
    using Work = std::function<QCoro::Task<std::optional<Result>>()>;

    // What plugs into the model from outside; a fact hook, when given, answers in place of
    // the service the model holds.
    struct Hooks {
        std::function<QCoro::Task<std::optional<Setup::AlexaFact>>()> alexaFact;
        std::function<QCoro::Task<Setup::GrokFact>()> grokFact;
        // The capability report in place of the one the model gathers itself (`TruthService`):
        // tests stand in for it here; the app leaves it empty.
        std::function<QCoro::Task<SetupTruth>()> truth;
    };

    // The run's services the setup screens read, all built before the model and outliving
    // it; each may be absent (its rows then read as outside a run). The permissions model is
    // the one the welcome and the permissions page show; without, the model makes its own
    // over this desktop the first time a screen asks for it.
    struct Deps {
        Permissions* permissions = nullptr;
        TileRegistry* tiles = nullptr;
        WellbeingService* wellbeing = nullptr;
        ShelfHub* shelf = nullptr;
        UsageService* usage = nullptr;
        CodexUsageService* codexUsage = nullptr;
        SyncService* sync = nullptr;
        SchedulerService* scheduler = nullptr;
        NowPlayingService* nowPlaying = nullptr;
        HomeService* home = nullptr;
        GitHubService* github = nullptr;
        VoiceController* voice = nullptr;
        ApproveSetup* approveSetup = nullptr;
        BotsHub* bots = nullptr;
        SessionStore* sessions = nullptr;
        DayService* day = nullptr;
        ShellRequests* shell = nullptr;
        // The run's connections hub, which the rows, the data page and the facts read and save
        // through (`hub`).
        Connections* connections = nullptr;
        // The run's store, which the data page exports, keeps its settings in and erases
        // (`store`).
        VetraStore* store = nullptr;
    };

    // A model over no run: the services below stay empty until a test puts its own.
    explicit SetupModel(QObject* parent = nullptr);
    // The run's model, over everything it reads from its first moment: the welcome flow, the
    // setup window and the settings tile share it. The microphone fact and the permissions'
    // known answers follow the run's day and speech model.
    explicit SetupModel(const Deps& deps, QObject* parent = nullptr);
    ~SetupModel() override;

    // The desktop permissions the welcome, the permissions page and the home's status read.
    Permissions& permissions() const;
    // The data page's model (where the app keeps its files, export, reset), the app's own,
    // made on the first ask and gone with this model.
    DataFilesModel& dataFiles() const;
    // The shortcuts page's recorder over the app's shortcuts, made on the first ask and gone
    // with this model.
    ShortcutRecorder& shortcutRecorder() const;

    Hooks hooks;
    // The app's shell requests, owned by its root and outliving the model: where the setup
    // pages ask for the welcome, the tour, the panel at a tile and the pill's previews. None
    // outside the app, where those asks go unanswered.
    ShellRequests* shell = nullptr;
    // The running app's tiles, which the home's status and its workspace page read; none
    // before a run has them, and none once it is gone.
    QPointer<TileRegistry> tiles;
    // The running app's nudges and water log, which the home's status and its wellbeing page
    // read; likewise none outside a run.
    QPointer<WellbeingService> wellbeing;
    // The running app's shelf hub, whose clipboard history the home's status and the
    // clipboard page read; likewise none outside a run.
    QPointer<ShelfHub> shelf;
    // The running app's usage meters, which the agents page and the capability report read;
    // likewise none outside a run.
    QPointer<UsageService> usage;
    QPointer<CodexUsageService> codexUsage;
    // The running app's sync with the web dashboard, whose status the capability report reads
    // and whose pass its "Try now" runs (`SetupSync`); none without a sync server or a run.
    QPointer<SyncService> sync;
    // The running app's scheduler, whose time-check policy the notch page's row reads and
    // saves (`SetupScheduler`); none without a day or a run.
    QPointer<SchedulerService> scheduler;
    // The running app's now-playing service, which hears at once when the notch page's "Show
    // what's playing from" choice changes (`SetupMusic`); likewise none outside a run.
    QPointer<NowPlayingService> nowPlaying;
    // The running app's home service, whose simulated devices the capability report reads
    // (`SetupHomeHub`); likewise none outside a run.
    QPointer<HomeService> home;
    // The running app's GitHub card, whose handle and graph the capability report reads;
    // likewise none outside a run.
    QPointer<GitHubService> github;
    // The running app's assistant, whose listener the speech row's listening test runs and
    // whose recogniser the facts and the report name (`VoiceSetup`, the voice's own); likewise none outside a
    // run.
    QPointer<VoiceController> voice;
    // The running app's way to add and remove the approval hook, which the welcome and the
    // agents page act through; none outside the app (the welcome then does not show, and the
    // agents page has no approval rows).
    QPointer<ApproveSetup> approveSetup;
    // The app's bots hub, whose bridge file the facts read (`SetupBots`); there from the
    // app's first step, before the welcome.
    QPointer<BotsHub> bots;
    // The running app's agent sessions, whose live ones the facts and the capability report
    // count; likewise none outside a run.
    QPointer<SessionStore> sessions;
    // The sessions of `sessions` with a running process; none outside a run.
    qint64 sessionsAlive() const;
    // The running app's day, which the calendar rows, the facts and the report read, and whose
    // new readings reach them at once; likewise none outside a run.
    DayService* day() const;
    void useDay(DayService& day);
    // Where the connections come from and how their changes are announced: the connections
    // hub by default. The watch may call back on any thread.
    std::function<QList<Setup::ConnectionView>()> loadConnections;
    // The hub's whole views (fields, masked values, where each value comes from, the Google
    // facts), which the rows of the setup home read; loaded beside `loadConnections`.
    std::function<QList<ConnectionView>()> loadViews;
    // The hub that saves and tests rows: the run's (`Deps::connections`); a model over no run
    // takes `ConnectionsHub::shared()`.
    std::function<Connections&()> hub;
    // The store the data page reads, exports and erases: the run's (`Deps::store`); a model
    // over no run takes `VetraStore::shared()`.
    std::function<VetraStore&()> store;
    std::function<Subscription(std::function<void()>)> watchConnections;
    // What the day last read of one of its sources (the desktop calendar and its tasks); the
    // app's model reads the day, the very facts the welcome and the capability report read.
    std::function<std::optional<DaySourceStatus>(DaySourceId)> daySource;
    // The microphone fact of the facts; without it the microphone reads as unknown. The app's
    // model hears it from the permissions model (`hearMicrophone`).
    std::function<QCoro::Task<Setup::MicAccess>()> microphone;
    std::function<void()> onSuccess = [] {};
    std::function<void()> onFail = [] {};
    // The clock of the listening test's time stamp (ms since 1970).
    std::function<double()> now;
    int hookTimeoutMs = 10000;

    const QList<Setup::ConnectionView>& connections() const { return connections_; }
    const QList<ConnectionView>& views() const { return views_; }
    // The whole view of a connection row; nothing for the four system rows.
    std::optional<ConnectionView> fullView(Setup::RowId row) const;
    const std::optional<Setup::Facts>& facts() const { return facts_; }
    const std::optional<SetupTruth>& truth() const { return truth_; }
    const QHash<QString, QString>& drafts() const { return drafts_; }
    const QHash<QString, Result>& results() const { return results_; }
    const QSet<QString>& busy() const { return busy_; }
    bool listening() const { return listening_; }
    // Whether a reading of the facts or of the truth report is still under way.
    bool refreshing() const { return refreshesInFlight_ > 0; }

    void setConnections(const QList<Setup::ConnectionView>& list);
    void setFacts(const Setup::Facts& facts);
    void setDraft(const QString& key, const QString& value);
    // Reloads the connections from the connections hub.
    void reloadConnections();
    // Takes the microphone fact from the permissions model: each gathering of facts checks it
    // there, and every new reading of it there reaches the facts too, so the setup row and the
    // welcome's check never disagree.
    void hearMicrophone(Permissions& permissions);
    // The microphone fact of a permission state.
    static Setup::MicAccess micAccess(Setup::PermissionGrant grant);

    // Loads the connections and starts the first gathering of facts and the report, once per
    // run; later calls do nothing. From then on every change the connections hub announces
    // reloads the connections, gathers the facts again and refreshes the report.
    void start();
    bool started() const { return started_; }

    Setup::RowStatus status(Setup::RowId row) const;
    // The Home Assistant row's status while no hub is set up and the demo home is on.
    static QString demoHomeSentence() {
        return QStringLiteral("No hub is set up, so the Home card shows the demo home: sample devices, nothing real "
                              "is switched.");
    }
    std::optional<Setup::ConnectionView> view(Setup::RowId row) const;
    // Runs one action of a row at a time; `test`: the row's Test runs it, and its working
    // text and its result are that button's.
    QCoro::Task<std::optional<Result>> act(QString key, QString pending, Work work, bool test = false);
    QHash<QString, QString> rowDrafts(const QString& row) const;
    void clearDrafts(const QString& row);
    Result outcome(const QString& row) const;
    // Saves the row's drafts through the hub (which also tests it) and clears them; without
    // drafts tests the row. A required field with neither a stored value nor a draft is asked
    // for first. The drafts never leave memory except into the hub's vault.
    QCoro::Task<Result> saveRow(QString key);
    // What a row being saved says while the keyring holds its write.
    static QString keyringWaitSentence();
    // The speech row's listening test through the run's assistant (`voice`); without one it
    // says voice is not there. An assistant that does not answer in time reads "Not available
    // yet.".
    QCoro::Task<Result> listen(qint64 ms);
    // Ends a running listening test early (the speech row's Stop).
    void stopListening() { emit listenStopWanted(); }
    QCoro::Task<Setup::Facts> collectFacts();
    // Starts a gathering of the facts and one of the report, side by side.
    void refreshBoth();
    QCoro::Task<> refreshFacts();
    // Gathers the capability report (`TruthService`, or the `truth` hook in its place); a
    // report that does not come in time leaves one with no rows whose summary says "Not
    // available yet." and that names "truth" as degraded.
    QCoro::Task<> refreshTruth();
    // Opens a link with the desktop's handler, only when it is an https link.
    static bool openURL(const QString& link, const std::function<bool(const QUrl&)>& open = {});
    QString shortPath(const QString& path) const;
    // The privacy card's sentence for where this run keeps credentials.
    static QString privacySentence();
    // Credentials go to the desktop keyring on this run (a Secret Service answers, the
    // memory vault is not chosen, and the keyring had a place for them the last time one
    // was saved).
    static bool keysInKeyring();
    static Setup::KeyPlace keyPlace();
    // Where a key saved now goes, as the fields tell it before a save: `keyPlace` unless a
    // test gives another.
    std::function<Setup::KeyPlace()> keyPlaceNow = [] { return keyPlace(); };

    static std::optional<Setup::ListenTest> lastListen;

signals:
    void changed();
    void listenStopWanted();

private:
    QPointer<DayService> day_;
    QMetaObject::Connection dayWatch_;
    QList<Setup::ConnectionView> connections_;
    QList<ConnectionView> views_;
    std::optional<Setup::Facts> facts_;
    QHash<QString, QString> drafts_;
    QHash<QString, Result> results_;
    QSet<QString> busy_;
    bool listening_ = false;
    int refreshesInFlight_ = 0;
    std::optional<SetupTruth> truth_;
    bool started_ = false;
    Subscription watch_;
    Permissions* permissions_ = nullptr;
    mutable std::unique_ptr<Permissions> ownPermissions_;
    mutable std::unique_ptr<DataFilesModel> dataFiles_;
    mutable std::unique_ptr<ShortcutRecorder> shortcutRecorder_;
};

// The four fields the row rules read of each connection.
QList<Setup::ConnectionView> setupConnectionViews(const QList<ConnectionView>& views);
// The connections hub's list, as the row rules read it.
QList<Setup::ConnectionView> setupConnectionsSeam();

} // namespace vetra
