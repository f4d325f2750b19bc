#pragma once

#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraNative/Setup/PermissionProbe.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace vetra {

class AudioAccess;
class DayService;
struct DayView;
class SerialQueue;

// The answer this app already holds for a kind, which stands over the probe's: the day's own
// reading of the desktop calendar and its tasks, and the speech model the recogniser runs
// (`recogniser`, nothing when there is none). Nothing for the kinds only the probe reads.
// The kinds only the day's reading answers (the desktop calendar and its tasks): until it
// comes they have no state, which the rows show as still being checked.
bool readByTheDay(Setup::PermissionKind kind);
std::optional<Setup::PermissionGrant> knownGrant(Setup::PermissionKind kind, const DayView& day,
                                                 const std::optional<QString>& recogniser);

// The states of the desktop permissions the welcome flow shows. Lives on the main thread;
// the probe's blocking reads run on the "app.pindle.permissions" queue and each refresh's
// result is assigned whole back on the main thread, so the last refresh to finish wins.
class Permissions : public QObject {
    Q_OBJECT
public:
    explicit Permissions(std::unique_ptr<PermissionProbe> probe, QObject* parent = nullptr);
    ~Permissions() override;

    // A model over this desktop's probe, whose known answers read an empty day until a run
    // hands its own.
    static std::unique_ptr<Permissions> forDesktop();
    // The permission to record what the computer plays, following this model; made on the
    // first ask and gone with the model.
    AudioAccess& audio();
    // The known answers read the run's day, and are taken again at each new reading of it.
    void useDay(DayService& day);

    const Setup::PermissionStates& states() const { return states_; }
    // Read once, the kind waits for the answer only the day gives (it has no state yet).
    bool checking(Setup::PermissionKind kind) const { return checking_.contains(kind); }
    bool asking() const { return asking_; }
    qint64 grantedCount() const { return Setup::grantedCount(states_); }
    // What a kind's state says of its device: there when granted, not there when not
    // available on this desktop, nothing while not read or not asked (a refusal says nothing
    // of the device either). The sound server is the system audio kind's: its check opens
    // the sound server's output, so without a server it is not available.
    std::optional<bool> answered(Setup::PermissionKind kind) const;
    std::optional<bool> soundServer() const { return answered(Setup::PermissionKind::audio); }
    bool allAsked() const { return Setup::allAsked(states_); }

    // Reads every kind again; `done` runs on the main thread once the new states are set.
    void refresh(std::function<void()> done = {});
    // How many reads of every kind were asked for so far.
    int refreshesAsked() const { return refreshes_; }
    // Reads one kind again and sets it alone; `done` gets its state on the main thread. The
    // setup rows read the microphone through here, so they and the welcome show one fact.
    void check(Setup::PermissionKind kind, std::function<void(Setup::PermissionGrant)> done = {});
    // Asks each kind still not asked, one after another, then refreshes. A second call while
    // one runs returns at once (its `done` is not kept).
    void askAll(std::function<void()> done = {});

    // Read on the main thread whenever states arrive; an answer here replaces the probe's,
    // so the welcome shows the fact the setup rows and the capability report read.
    std::function<std::optional<Setup::PermissionGrant>(Setup::PermissionKind)> known;
    // Takes the known answers again (the day was read anew).
    void settle() { setStates(states_); }
    // Run at every refresh on the main thread: gets the known answers coming where they are
    // not there yet (the app's model has the day read once, the welcome comes before it).
    std::function<void()> fetchKnown;
    // The speech model the assistant would run, which the speech kind's known answer reads;
    // none: there is none.
    std::function<std::optional<QString>()> recogniser;

signals:
    void statesChanged();
    void askingChanged();

private:
    int refreshes_ = 0;
    void setStates(const Setup::PermissionStates& states);
    void setAsking(bool asking);

    std::shared_ptr<PermissionProbe> probe_;
    std::unique_ptr<SerialQueue> queue_;
    Setup::PermissionStates states_;
    QSet<Setup::PermissionKind> checking_;
    bool asking_ = false;
    QMetaObject::Connection dayWatch_;
    std::unique_ptr<AudioAccess> audio_;
};

} // namespace vetra
