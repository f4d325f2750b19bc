#pragma once

#include "VetraCore/Panel/PanelOrigins.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/SwipeBack.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <memory>
#include <optional>
#include <QObject>

namespace vetra {

class TileContext;
class TileRegistry;
struct RailHooks;

// The state of the open panel beside the tile context: the geometry it is laid out
// against, the pin, the session open on the agents screen and the back stack. Every
// request to show the panel somewhere goes through request(). Observed properties emit
// their signal only on a different value. Main thread only.
class PanelModel : public QObject, public SwipeBack {
    Q_OBJECT
public:
    // Installs the rail's workspace request, answers the context's tab selection and adds a
    // showing listener that forgets the back stack whenever the panel is closed. The answer
    // goes with the model, unless another model's has taken its place.
    PanelModel(TileContext& ctx, TileRegistry& registry, RailHooks& rail, QObject* parent = nullptr);
    ~PanelModel() override;

    // The rail's hooks the panel shares with its rail and views.
    RailHooks& rail() const { return rail_; }

    // --- observed ---
    const std::optional<QString>& selected() const { return selected_; }
    void setSelected(const std::optional<QString>& id);
    double cutoutWidth() const { return cutoutWidth_; }
    double wingWidth() const { return wingWidth_; }
    double barHeight() const { return barHeight_; }
    double panelWidth() const { return panelWidth_; }
    void setCutoutWidth(double v);
    void setWingWidth(double v);
    void setBarHeight(double v);
    void setPanelWidth(double v);
    bool pinned() const { return pinned_; }
    void setPinned(bool on);
    const PanelOrigins& origins() const { return origins_; }

    // --- asks the run's start-up answers: it connects them to its notch and terminal queue ---
    // The panel's close and tuck buttons, and its way back to the pill.
    void askCollapse() { emit collapseAsked(); }
    // Every "open the terminal" of the agents screen and the notices.
    void askTerminal(const LiveSession& session) { emit terminalAsked(session); }

    // Where the panel is now, for the back stack.
    PanelPlace place() const;
    struct BackButton {
        PanelPlace place;
        QString label;
    };
    // Where the agents screen's back button leads and what it says; nothing for no button.
    std::optional<BackButton> backButton() const;

    void request(PanelEntry entry, std::optional<PanelScreen> want = std::nullopt,
                 const std::optional<QString>& sessionId = std::nullopt);
    // One step back; false when there is nowhere to go (nothing changed).
    bool back(bool button);
    // A backward horizontal swipe: goes back one place, as the keyboard's way back does,
    // only while a session is open on the agents screen; true when the panel went back.
    bool swipeBack() override;
    void jump(const PanelPlace& from, const PanelPlace& to);
    void togglePin();

signals:
    void selectedChanged();
    void geometryChanged();
    void pinnedChanged(bool on);
    void originsChanged();
    void collapseAsked();
    void terminalAsked(const LiveSession& session);

private:
    struct SelectTab;

    TileContext& ctx_;
    TileRegistry& registry_;
    RailHooks& rail_;
    std::optional<QString> selected_;
    double cutoutWidth_ = 200;
    double wingWidth_ = 60;
    double barHeight_ = 38;
    double panelWidth_ = 880;
    bool pinned_ = false;
    PanelOrigins origins_;
    bool restoring_ = false;
    // Tells the installed hooks the model is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SelectTab> selectTab_;
};

} // namespace vetra
