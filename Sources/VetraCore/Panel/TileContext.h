#pragma once

#include "VetraCore/Panel/KeyboardLease.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

class QTimer;

namespace vetra {

// The panel's context, shared by its tiles, the panel shell, the notch and the services that
// reach the notch; the app's start-up owns one and hands it to each of them. Main thread only.
// Observed properties tell their signal only when they take a different value; the hooks are
// plain slots that their owners install (installing again replaces the earlier callback) and
// that callers skip while they are empty.
class TileContext : public QObject {
    Q_OBJECT

public:
    explicit TileContext(bool showBots = true, QObject* parent = nullptr);
    ~TileContext() override;

    // --- observed state ---
    bool panelOpen() const { return panelOpen_; }
    const PanelScreenState& screen() const { return screen_; }
    bool showBots() const { return showBots_; }
    const QString& activeTab() const { return activeTab_; }
    const std::optional<QString>& toastText() const { return toastText_; }
    bool focusMode() const { return focusMode_; }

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
    // Switches the bots offer: saves the setting, tells showBotsChanged (the run's bot asks
    // start or stop on it), settles the screen and rearranges the tiles.
    void setShowBots(bool on);
    // Sets focusMode when it differs, and always tells onFocusMode.
    void setFocusMode(bool on);
    // Shows the panel toast for the given seconds; a newer toast replaces it and gets its
    // full time.
    void toast(const QString& text, double seconds);

    // --- hooks ---
    std::function<void(const QString& id, bool stay, bool revealTile, bool revealChip)> onSelectTab;
    std::function<void(const QString& title, const QString& sub, double ms)> onPeek;
    std::function<bool(const PeekAsk& ask)> onPeekAsk;
    std::function<void()> onFocusMode;
    std::function<void(const QString& id)> onRetractAsk;
    std::function<void(const QString& name)> onGesture;
    std::function<void(Mood mood, double ms)> onFlash;
    std::function<void()> onCollapse;
    // The notch's keyboard keeper, which the notch installs: a tile that needs the keys
    // without a text input of its own (a game) takes a lease from it.
    KeyboardLeases* keyboard = nullptr;
    ListenerList<> onShowing;

    // --- what the tile registry and the settings plug in ---
    // The visible tiles in their arranged order (the registry's `tiles`).
    std::function<QList<Tile*>()> visibleTiles;
    // Adds or removes the bots tile after the offer changed (the registry's rearrange).
    std::function<void()> rearrangeTiles;
    // Stores the show-bots setting.
    std::function<void(bool on)> saveShowBots;

signals:
    void panelOpenChanged(bool open);
    void screenChanged();
    void showBotsChanged(bool on);
    void activeTabChanged(const QString& id);
    void toastTextChanged();
    void focusModeChanged(bool on);

private:
    void notifyShowing();

    bool panelOpen_ = false;
    bool openUntold_ = false; // marked open, not yet told
    PanelScreenState screen_ = PanelScreens::launchState();
    bool showBots_ = true;
    QString activeTab_ = QStringLiteral("today");
    std::optional<QString> toastText_;
    bool focusMode_ = false;
    QTimer* toastWork_ = nullptr;
};

} // namespace vetra
