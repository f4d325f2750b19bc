#pragma once

#include "VetraCore/Panel/KeyboardLease.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Support/ListenerList.h"

#include <optional>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

class QTimer;

namespace vetra {

// The app's, which the app's context maker hands in; only ever passed on here.
class ShellRequests;

// The panel's context, shared by its tiles, the panel shell, the notch and the services that
// reach the notch; the app's start-up owns one and hands it to each of them. Main thread only.
// Observed properties tell their signal only when they take a different value. The calls that
// reach the pill, the panel model and the tile registry go to the answerer each installs
// (installing again replaces the earlier one; one that goes takes out only itself); with
// none installed, a call does nothing, says no or finds no tiles.
class TileContext : public QObject {
    Q_OBJECT

public:
    // What the pill answers for the tiles and services: its peeks, its ask cards, its moods.
    class Pill {
    public:
        virtual void peek(const QString& title, const QString& sub, double ms) = 0;
        // True when the card was taken (shown now or queued).
        virtual bool peekAsk(const PeekAsk& ask) = 0;
        virtual void retractAsk(const QString& id) = 0;
        virtual void flash(Mood mood, double ms) = 0;
        virtual void gesture(const QString& name) = 0;
        virtual void collapse() = 0;

    protected:
        ~Pill() = default;
    };
    // What the panel model answers: a tab brought forward.
    class Tabs {
    public:
        virtual void selectTab(const QString& id, bool stay, bool revealTile, bool revealChip) = 0;

    protected:
        ~Tabs() = default;
    };
    // What the tile registry answers: the visible tiles, and their arranging again.
    class Tiles {
    public:
        // The visible tiles in their arranged order.
        virtual QList<Tile*> visibleTiles() const = 0;
        virtual void rearrange() = 0;

    protected:
        ~Tiles() = default;
    };

    explicit TileContext(bool showBots = true, QObject* parent = nullptr);
    ~TileContext() override;

    // --- observed state ---
    bool panelOpen() const { return panelOpen_; }
    const PanelScreenState& screen() const { return screen_; }
    bool showBots() const { return showBots_; }
    const QString& activeTab() const { return activeTab_; }
    const std::optional<QString>& toastText() const { return toastText_; }
    bool focusMode() const { return focusMode_; }
    // Whether the run can hear the user: the assistant's reading of the sound server's input.
    // The bar, the assistant and the notes offer talking only while it holds, typing else.
    bool hears() const { return hears_; }
    void setHears(bool hears);
    // Whether a sound server answered, as the desktop permissions last read it (the fact What
    // is real's music row reads); none until read. The Music tile and the assistant say what
    // can play aloud and what can hear by it.
    const std::optional<bool>& soundServer() const { return soundServer_; }
    void setSoundServer(const std::optional<bool>& answered);

    void setActiveTab(const QString& id);
    void setToastText(const std::optional<QString>& text);

    // Records whether the panel is open, tells the visible tiles, hides the toast on
    // closing and calls the onShowing listeners. Nothing happens for an unchanged value.
    void setPanelOpen(bool open);
    // The panel is open from now on for whoever asks, but its tiles and listeners hear it only
    // at `tellPanelOpen()` (or a `setPanelOpen(true)`): an opening's first frame goes to the
    // screen before what they start. A close before then goes unheard, as the open did.
    void markPanelOpen();
    void tellPanelOpen();
    // Settles the state against showBots, stores it when it differs and calls onShowing.
    void setScreen(const PanelScreenState& state);
    // Switches the bots offer: tells showBotsChanged (the setting is stored and the run's bot
    // asks start or stop on it), settles the screen and rearranges the tiles.
    void setShowBots(bool on);
    // Sets focusMode when it differs, and always tells focusModeSet.
    void setFocusMode(bool on);
    // Shows the panel toast for the given seconds; a newer toast replaces it and gets its
    // full time.
    void toast(const QString& text, double seconds);
    // The panel's present stretch: a number that moves on each time the panel opens and each
    // time it folds. Work that answers later takes it when the user asks and hands it back to
    // `toastIn`.
    quint64 stretch() const { return stretch_; }
    // A toast about something asked during `asked`: given as `toast` while that stretch lasts,
    // dropped once it has ended, and taken down when it ends. A result that comes back after
    // the panel folded or opened again belongs to no panel the user sees; kept, it would show
    // over a later opening and hide what that one said.
    void toastIn(quint64 asked, const QString& text, double seconds);

    // --- answerers ---
    // Each takes the place of the one before; `drop` takes one out only while it is installed.
    void setPill(Pill* pill) { pill_ = pill; }
    void dropPill(const Pill* pill);
    Pill* pill() const { return pill_; }
    void setTabs(Tabs* tabs) { tabs_ = tabs; }
    void dropTabs(const Tabs* tabs);
    Tabs* tabs() const { return tabs_; }
    void setTiles(Tiles* tiles) { tiles_ = tiles; }
    void dropTiles(const Tiles* tiles);
    Tiles* tiles() const { return tiles_; }

    // --- the pill's calls ---
    void peek(const QString& title, const QString& sub, double ms);
    // False without a pill.
    bool peekAsk(const PeekAsk& ask);
    void retractAsk(const QString& id);
    void flash(Mood mood, double ms);
    void gesture(const QString& name);
    void collapse();
    // --- the panel model's and the tile registry's ---
    void selectTab(const QString& id, bool stay, bool revealTile, bool revealChip);
    // Empty without a registry.
    QList<Tile*> visibleTiles() const;
    // Adds or removes the bots tile after the offer changed.
    void rearrangeTiles();

    // The notch's keyboard keeper, which the notch installs: a tile that needs the keys
    // without a text input of its own (a game) takes a lease from it.
    KeyboardLeases* keyboard = nullptr;
    // Where the tiles and their views ask for Setup, the panel at a tile, the tour or a
    // preview on the pill: the one the app's root owns. None outside the app, where an ask
    // goes unanswered.
    ShellRequests* shell = nullptr;
    ListenerList<> onShowing;

signals:
    void panelOpenChanged(bool open);
    void screenChanged();
    void showBotsChanged(bool on);
    void activeTabChanged(const QString& id);
    void toastTextChanged();
    void hearsChanged(bool hears);
    void soundServerChanged();
    void focusModeChanged(bool on);
    // Every setFocusMode, changed or not.
    void focusModeSet(bool on);

private:
    void notifyShowing();
    void hideToast();
    void nextStretch();

    Pill* pill_ = nullptr;
    Tabs* tabs_ = nullptr;
    Tiles* tiles_ = nullptr;

    bool panelOpen_ = false;
    bool openUntold_ = false; // marked open, not yet told
    quint64 stretch_ = 0;
    std::optional<quint64> toastIn_; // the stretch the showing toast came back to, if given by toastIn
    PanelScreenState screen_ = PanelScreens::launchState();
    bool showBots_ = true;
    QString activeTab_ = QStringLiteral("today");
    std::optional<QString> toastText_;
    bool focusMode_ = false;
    bool hears_ = true;
    std::optional<bool> soundServer_;
    QTimer* toastWork_ = nullptr;
};

} // namespace vetra
