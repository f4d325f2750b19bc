#pragma once

#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/ShelfPeek.h"
#include "VetraCore/Panel/KeyboardLease.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Presence/Notice.h"
#include "VetraCore/Presence/NoticeQueue.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/System/Devices.h"
#include "VetraCore/Shortcuts/HotKeyRegistry.h"
#include "VetraNative/Notch/DragWatch.h"
#include "VetraNative/Notch/NotchIsland.h"
#include "VetraNative/Support/NotchTimers.h"
#include "VetraNative/Notch/ShelfPreview.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

namespace vetra {

class NotchPreviews;
class PanelModel;
class PillPreviewPlayer;
class TileContext;

// The Escape key held by one owner of the notch (the open panel, or an escapable ask card).
// It is released only by the owner that holds it, so one owner letting go never takes the
// key from another.
class EscapeKey {
public:
    EscapeKey(HotKeyRegistry& keys, std::function<void()> action) : keys_(keys), action_(std::move(action)) {}
    ~EscapeKey() { unregister(); }
    EscapeKey(const EscapeKey&) = delete;
    EscapeKey& operator=(const EscapeKey&) = delete;

    // Holds the key unless this owner already does; false when someone else holds it.
    bool registerKey();
    void unregister();
    bool isRegistered() const { return registered_; }

private:
    HotKeyRegistry& keys_;
    std::function<void()> action_;
    bool registered_ = false;
};

// The hub of the notch: decides the island's mode from hover, clicks, peeks, ask cards and
// the hiding reasons, and holds the Escape key and the click-away watch while the panel is
// open. It drives the island through NotchIsland and schedules every delay through
// NotchTimers, one pending action per slot. Main thread only.
class NotchController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        TileContext* ctx = nullptr;
        HotKeyRegistry* keys = nullptr;
        // The notch's keyboard keeper; without one the controller keeps its own, which never
        // reaches the desktop.
        KeyboardLeases* keyboard = nullptr;
        std::unique_ptr<NotchTimers> timers; // default: Qt timers
        PanelModel* model = nullptr;         // optional
        std::function<double()> now;         // ms since 1970; default: the wall clock
        std::function<MotionSettings()> motion;
        std::function<bool()> headphonePeeks;
        // The devices' batteries as last read, and a fresh read that calls back on the main
        // thread with the list: a device peek shows at once with what is known, then the fresh
        // levels. Without them it says only "Connected".
        std::function<QList<DeviceBattery>()> deviceBatteries;
        std::function<void(std::function<void(const QList<DeviceBattery>&)>)> refreshDevices;
        // The stored "hide over full-screen apps" and "hide while sharing" switches, read once
        // when the controller is made (both on when unset).
        std::function<bool()> hideOverFullscreen;
        std::function<bool()> hideWhileSharing;
        bool offscreen = false;
        // The professional mascot look on a screen without a notch waits 0.35 s before a
        // hover over the bare or tucked pill opens the panel.
        std::function<bool()> professionalLook;
        // The lead picture of an agent's notice, by the agent's name: its brand mark in the
        // professional look, none in the mascot look; none without it.
        std::function<std::optional<QImage>(const QString& agent)> leadImage;
        // Another application's pop-up menu is on screen.
        std::function<bool()> otherMenuOpen;
        // Watches clicks outside the notch while the panel is open; `stop` ends the watch.
        std::function<void(std::function<void()> clicked)> watchClicks;
        std::function<void()> stopClicks;
        // Answers Escape before the panel goes back: closes a popover, or the active tile
        // takes the key. True when something took it.
        std::function<bool()> escapeTaken;
        // Keeps the sessions the pill shows (the hidden ones leave it); all of them when unset.
        std::function<QList<LiveSession>(const QList<LiveSession>&)> pillSessions;
        // Hides a session from the notch.
        std::function<void(const QString& id)> hideSession;
        // A focus cycle of the time engine is running.
        std::function<bool()> focusRunning;
        // The resting pill's rectangle in screen coordinates, while the window exists.
        std::function<std::optional<QRectF>()> pillRect;
        // Makes sure the panel's views exist before the island starts to open onto them.
        std::function<void()> preparePanel;
        // Brings the clocks up to date as the panel opens.
        std::function<void()> tickClock;
        // The rail hears the panel open: it repaints its fades and reveals the active chip.
        std::function<void()> railOpened;
        // Where the keys go when the panel is opened by its key: the card in view (null while
        // the panel's views are not made).
        std::function<QWidget*()> keysHome;
        // Runs work once the opening island's first frame is on screen; at once when unset.
        std::function<void(std::function<void()> work)> afterFirstFrame;
        // Lets go of what the open panel's pictures hold, once the panel has stayed folded for
        // `giveBackAfter` seconds; a panel that opens again first keeps them.
        std::function<void()> giveBack;
        double giveBackAfter = 5;
        // Empties Qt's pixmap cache and hands the heap's free pages back to the system, as the
        // pill comes back to rest after a peek: the peek's pictures and what the folded
        // panel's views built for the change it told of are freed by then, in pages glibc
        // keeps unless asked.
        std::function<void()> trimHeap;
        // Logs one line when logging is on.
        std::function<void(const QString&)> log;
        // What plays now, as the music card shows it; none while nothing plays.
        std::function<std::optional<MusicCard>()> musicCard;
        // The playing app's controls: seek to a position in seconds, play or pause, next track.
        std::function<void(double seconds)> musicSeek;
        std::function<void()> musicToggle;
        std::function<void()> musicNext;
        // The tile "today" is registered.
        std::function<bool()> todayShown;
        // Shows the card of the running call.
        std::function<void()> showCall;
        // Lights a meeting's row in the open panel.
        std::function<void(const QString& id)> lightRow;
        // The displays and their desktops, the notch screen's display and the user's choice
        // of desktops for the notch.
        std::function<QList<Desktops::Display>()> displays;
        std::function<std::optional<QString>()> notchDisplay;
        std::function<DesktopChoice()> desktopChoice;

        // ---- the shelf under the notch
        // File drags anywhere on the desktop; none, no drags are seen.
        std::unique_ptr<DragFeed> dragFeed;
        // The shelf's store: its files newest first, a drop (true when any file was kept), a
        // removal by id, and a watch that calls back once per change of the files.
        std::function<QList<ShelfPeekFile>()> shelfFiles;
        std::function<bool(const QList<QUrl>&)> shelfDrop;
        std::function<void(const QString& id)> shelfRemove;
        std::function<void(std::function<void()> changed)> watchShelf;
        // A held file opened with its default application, shown in the file manager.
        std::function<void(const QUrl&)> openFile;
        std::function<void(const QUrl&)> revealFile;
        // The preview of held files; none, nothing is previewed.
        ShelfPreview* quickLook = nullptr;
        // Clicks outside the notch while the shelf is summoned; `stopShelfClicks` ends them.
        std::function<void(std::function<void()> clicked)> watchShelfClicks;
        std::function<void()> stopShelfClicks;
        // Pops a held file's menu up at a screen point.
        std::function<void(const QList<ShelfMenuItem>& items, QPoint at)> popMenu;
    };

    // The hiding reasons of the pill and what the user did about them.
    struct Away {
        bool fullscreen = false;
        bool sharing = false;
        bool hideOverFullscreen = true;
        bool hideWhileSharing = true;
        bool meetingByHand = false;
        bool shareWaived = false;
        bool shownByHand = false;
        bool pointer = false;
        bool open = false;

        bool hasReason() const {
            return meetingByHand || (sharing && hideWhileSharing && !shareWaived) ||
                   (fullscreen && hideOverFullscreen);
        }
        // The pill is out of the way: a reason holds and nothing brought it back.
        bool tucked() const { return hasReason() && !shownByHand && !pointer && !open; }
        // What the meeting toggle turns off: meeting mode, or a share that hides the pill.
        bool meetingOn() const { return meetingByHand || (sharing && hideWhileSharing && !shareWaived); }
        bool operator==(const Away&) const = default;
    };

    explicit NotchController(Deps deps, QObject* parent = nullptr);
    ~NotchController() override;

    // Becomes the tile context's pill: its peeks, asks, take-backs, collapse, flashes and
    // gestures come here while the controller lives.
    void wireContext();

    // ---- hidden sessions
    // Gives the island the sessions the pill shows, out of the last list the store passed;
    // on every change of the sessions or of the hidden set, and with each new island.
    void showSessions();
    // A new session list from the store, kept and passed on: the pill's faces, the mascot's
    // mood, and every session (hidden ones too) for the mascot's moments.
    void sessionsChanged(const QList<LiveSession>& sessions);
    // The island's hide button on an agent: its icon peek goes, then the session hides.
    void hideAgent(const QString& id);

    // The island to drive; null while there is none (no screen). Keeps the hiding state.
    void setIsland(NotchIsland* island);
    NotchIsland* island() const { return island_; }

    // ---- modes, hover and clicks
    void expand();
    // Opens the panel for a key pressed to open it: the panel takes the keys, and the card in
    // view has them, until the Escape rule, a click elsewhere or the fold gives them back. A
    // panel opened by the pointer takes them only on a click.
    void expandWithKeys();
    // The open panel's tiles, clocks and rail hear it is open (the first frame of an opening
    // is on screen; until then the context only marks it open); nothing once the island is no
    // longer open.
    void panelShown();
    void collapse();
    void toRest();
    void releaseOpenOnlyHooks();
    void pressEscape();
    void hover(const std::optional<IslandHover>& part);
    void openOnHover();
    void pillClick();
    // A click on a wing icon or the live line.
    void wingClick(const std::optional<IslandHover>& part);
    // A click on the bubble beside the pill (no kind: the island's own bubble) or one of its
    // items (an agent's face).
    void openBubble(std::optional<PillFit::Bubble> kind, const std::optional<QString>& agent);
    void openMeeting(const QString& id);
    // Opens the panel at a session's page on the agents screen.
    void openSession(const QString& id);
    // A click on the "+N" of faces that found no place in the wings: the summary tile, open.
    void moreFaces();
    // A click outside the notch while the panel is open.
    void clickedAway();
    // The island settled in a mode (its morph landed); tells islandSettled first.
    void settled(IslandMode mode);
    PanelModel* panelModel() const { return deps_.model; }

    // ---- peeks
    NoticeQueue::ShowResult peek(const Notice& notice);
    void peekLine(const QString& title, const QString& sub, double ms);
    // An audio output that has just connected, by its name: its symbol and battery, for the
    // one-line peek length and 800 ms more. Nothing while the "Headphones" peeks are off, or
    // another peek, the open panel, a file drag or the pill's hiding stands in the way.
    void peekDevice(const QString& name);
    // What the device peek shows for a device of that name and its battery, if one matched.
    static IslandView::PeekLine deviceLine(const QString& name, const std::optional<DeviceBattery>& battery);
    void showIconPeek(const WingIcon& icon);
    void endIconPeek(double seconds);
    void showMusicPeek();
    void endMusicPeek();
    void refreshMusicPeek();
    // A click on the music card.
    void music(const MusicPeek::Hit& hit);
    void tuckPeek();
    const std::optional<QString>& peekingId() const { return peekingId_; }

    // ---- ask cards
    bool peekAsk(const PeekAsk& ask);
    bool holdAsk(const PeekAsk& ask);
    void showHeld();
    void dropAsk();
    // Ends the card after `seconds`; `timedOut` when that is the end of its own time, which
    // counts as seen.
    void endPeek(double seconds, bool timedOut = false);
    void retractAsk(const QString& id);
    const std::optional<PeekAsk>& asking() const { return asking_; }
    bool hasHeld() const { return held_.has_value(); }
    // The ids of the cards that wait their turn behind the one up, first first.
    QStringList waitingTurns() const;
    bool askEscapeHeld() const { return askEscape_.isRegistered(); }
    bool escapeHeld() const { return escape_.isRegistered(); }
    bool clickAwayWatched() const { return clickAway_; }

    // ---- hiding
    const Away& away() const { return away_; }
    void setFullscreen(bool on);
    void toggleMeeting();
    // The user brings the pill back while a reason lasts (the menu's "Show Pindle").
    void showByHand();
    // The user changed the hiding switches; a pill the user brought back stays back.
    void awaySettings(bool hideOverFullscreen, bool hideWhileSharing);
    // The desktops or the choice changed: hides the notch on an unchosen desktop.
    void desktopsChanged();
    void setOffDesktop(bool off);
    bool offDesktop() const { return offDesktop_; }
    // The displays and desktops as the desktop watch reads them, and the notch's display.
    QList<Desktops::Display> displays() const { return deps_.displays ? deps_.displays() : QList<Desktops::Display>(); }
    std::optional<QString> notchDisplay() const { return deps_.notchDisplay ? deps_.notchDisplay() : std::nullopt; }
    // The notch is hidden now, by a reason or by the desktop choice.
    bool pillHidden() const { return offDesktop_ || away_.tucked() || screensAsleep_; }
    // Why the pill cannot be seen now, for log lines; empty while it can.
    QString hiddenReason() const;
    // The screens sleep: nothing on them can be seen.
    void setScreensAsleep(bool asleep) { screensAsleep_ = asleep; }

    // ---- file drags and the shelf under the notch
    // A file drag anywhere on screen moved to a point (screen coordinates); a new drag's first
    // point also cancels the previous drag's pending end.
    void dragMoved(const QPointF& point);
    // The drag ended (the button went up); its end runs 0.15 s later unless a drop or a new
    // drag comes first.
    void dragEnded();
    void shelfSend(const ShelfPeekState::Event& event);
    const ShelfPeekState& shelf() const { return shelf_; }
    DragZone dragZone() const { return dragZone_; }
    // Starts the desktop-wide drag watch once (never off screen); it lives as long as the
    // controller. The first island also starts watching the shelf's files.
    void startDragWatch();
    DragWatch* dragWatch() const { return dragWatch_.get(); }
    // Opens the summoned shelf, or closes it when it is summoned.
    void toggleShelf();
    // A click on the shelf card.
    void shelfHit(const IslandShelfCard::Hit& hit);
    // A drag carrying files entered the island; files dropped on it (true when kept).
    void fileDragEntered();
    bool filesDropped(const QList<QUrl>& urls);
    // Reads the held files again.
    void refreshHeld();
    const QList<ShelfPeekFile>& heldFiles() const { return heldFiles_; }
    std::optional<int> shelfSelected() const { return shelfSelected_; }
    bool shelfKeysHeld() const { return shelfLease_.held(); }
    // A key typed into the notch window, by name ("Left", "Up", "Right", "Down", "Space",
    // "Return", "Backspace", "Escape"); true when the summoned shelf took it.
    bool shelfKey(const QString& name);
    // A held file's menu, at a screen point.
    void shelfMenu(int index, QPoint at);
    // What hands out the keyboard: the panel's inputs, its tiles and the summoned shelf hold
    // leases of it.
    KeyboardLeases& keyboard() const { return *keyboard_; }
    // The panel's open flag of the out-of-the-way state, again from the island's mode and the
    // shelf: an open panel, a summoned shelf or a drag near the pill keep the pill out.
    void syncAwayOpen();
    // Runs a hover action now, or 0.18 s later while the pointer may be passing over a bubble.
    void passOver(std::function<void()> action);

    // ---- mascot
    void updateVetra();

    // ---- settings previews
    // Plays a setting's preview on the island from now: the notch shows on this desktop, an
    // open panel folds away until the preview ends. Nothing while there is no island.
    void preview(PillPreview::Setting setting);
    // What plays the previews; none before the first.
    PillPreviewPlayer* previewPlayer() const;

    // The delays of the motion settings, in seconds.
    static double hoverOpenDelay(MotionSettings::HoverOpen value);
    static double closeAfterDelay(MotionSettings::CloseAfter value);
    // How long a notice peek stays, in ms, for its number of sub lines.
    static double peekLength(MotionSettings::PeekLength value, int subLines);

signals:
    // Each time the island settles, before the controller acts on it (the tour card follows
    // the island with it).
    void islandSettled(IslandMode mode);
    // The window should show (true) or hide (false) on this desktop.
    void desktopShown(bool shown);

private:
    // The ids of the peeks the wing's icon and music card raise.
    static inline const QString kIcon = QStringLiteral("icon");
    static inline const QString kMusic = QStringLiteral("music");

    void schedule(int& slot, double seconds, std::function<void()> action);
    void cancel(int& slot);
    bool has(IslandMode mode) const { return island_ && island_->mode() == mode; }
    bool shelfDragging() const;
    bool shelfShows() const;
    bool shelfPeekShows() const;
    void showShelf();
    void selectTab(const QString& id);
    void noticeEnd();
    void escapeAsk();
    void answered();
    void applyAway(const Away& before);
    // A hover while a reason holds: true when it brought the tucked pill out.
    bool awayHover(const std::optional<IslandHover>& part);
    void resetShelf();
    void shelfChanged();
    void holdShelfKeys(bool on);
    void moveShelf(int delta);
    void quickLook(int index);
    void logNotice(const Notice& notice, bool waits, const QString& reason);

    Deps deps_;
    QList<LiveSession> sessions_;
    NotchIsland* island_ = nullptr;
    EscapeKey escape_;
    EscapeKey askEscape_;
    bool clickAway_ = false;
    // The panel was open when its island went: the next island opens again.
    bool reopen_ = false;
    int collapseWork_ = 0;
    int openWork_ = 0;
    int peekWork_ = 0;
    int shelfEndWork_ = 0;
    int giveBackWork_ = 0;
    // A peek has shown since the pill last came to rest: its end hands the heap back.
    bool peekedSinceRest_ = false;
    // Tucks the pill again a moment after the pointer left it.
    int awayPointerWork_ = 0;
    ShelfPeekState shelf_;
    DragZone dragZone_ = DragZone::far;
    std::optional<QString> peekingId_;
    std::optional<PeekAsk> asking_;
    // The showing ask was answered: its card only waits for its end.
    bool askingAnswered_ = false;
    // The showing ask has been seen (answered, or up for its time): it owes the user nothing.
    bool askingSeen_ = false;
    int seenWork_ = 0;
    // The card up still waits for the user: answered or seen it does not.
    bool owed() const { return asking_ && !askingAnswered_ && !askingSeen_; }
    void markSeen();
    struct Held {
        PeekAsk ask;
        double until = 0; // ms since 1970
    };
    std::optional<Held> held_;
    // Cards that must be seen, waiting their turn behind the card that is up.
    QList<Held> turns_;
    // Shows an ask kept aside with the time it has left, or tells it dropped when too little is.
    void bringBack(const Held& held);
    void nextTurn();
    void dropTurns();
    Away away_;
    bool offDesktop_ = false;
    bool screensAsleep_ = false;
    std::unique_ptr<DragWatch> dragWatch_;
    QList<ShelfPeekFile> heldFiles_;
    std::optional<int> shelfSelected_;
    std::unique_ptr<KeyboardLeases> ownKeyboard_;
    KeyboardLeases* keyboard_ = nullptr;
    KeyboardLease shelfLease_;
    // The keys of the panel its key opened, and what holds them (no input: the panel itself).
    QObject* panelKeys_ = nullptr;
    KeyboardLease panelLease_;
    // Whether the panel's window has had the keys since that hold was taken.
    bool panelHadKeys_ = false;
    void keysToView();
    bool shelfWatched_ = false;
    std::unique_ptr<EscapeKey> shelfEscape_;
    std::unique_ptr<NotchPreviews> previews_;
    struct ContextPill;
    std::unique_ptr<ContextPill> pill_;
};

} // namespace vetra
