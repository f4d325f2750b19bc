#pragma once

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/PanelScreen.h"
#include "VetraNative/Panel/Tiles/BarButtons.h"

#include <functional>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace vetra {

class KitTween;
class TileContext;
class TrafficLights;

// The strip along the top of the panel, split by the notch: hold-to-talk, focus, the focus
// countdown and the screen toggle on the left; the clock, what plays or a hint, and the
// music, theme, setup, keep-open and close buttons on the right. It reads the bar state and
// the tile context and calls the actions it is given; it compacts only the screen toggle.
class ControlBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(PanelScreen)> onScreen;
        std::function<void()> onSetup;
        std::function<void()> onClose;
        std::function<void()> onPin;
        std::function<void()> onTuck;
    };

    ControlBar(BarHooks& hooks, TileContext& ctx, Actions actions, QWidget* parent = nullptr);
    // What the bar shows and tells its presses to.
    BarHooks& hooks() const { return hooks_; }

    // The panel model's geometry and pin.
    void setGeometryInputs(double cutout, double height, double panelWidth);
    void setPinned(bool pinned);

    // Each side's room: what is left of the panel after 16 points at each edge and the notch.
    static double sideRoom(double panelWidth, double cutout);
    static double barHeight(double height) { return std::max(height, 36.0); }
    // The microphone ring's scale for a level: 0.8 + 0.4 × min(level, 1); 0.8 below 0 or NaN.
    static double micRingScale(double level);
    // "Mon 9:41" → {"Mon", "9:41"}; text without a space is all time.
    static std::pair<QString, QString> splitClock(const QString& text);

    ScreenToggle* toggle() const { return toggle_; }
    RoundButton* button(PanelIcon::Kind icon) const;
    bool showsHint() const;
    QString hintText() const;
    // The words for talking: the hint ("Ctrl+Alt+D to talk") or the microphone's label
    // ("Hold to dictate, or press Ctrl+Alt+D"); "the talk key" while none is set.
    // Without a microphone (`hears` false) the talk key opens the typed box, and says so.
    static QString talkWords(const std::optional<QString>& key, bool mic, bool hears = true);
    bool showsTrafficLights() const;
    QString nowPlayingText() const;
    // How far the clock's day part has come in (0 out, 1 in), and the ring's scale now.
    double dayShown() const;
    double micRingShown() const;
    // How far the clock's time and the focus countdown have rolled to their texts (1 at rest).
    double clockRollShown() const;
    double focusRollShown() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;

private:
    void refresh();
    void place();
    void publishClockFrame();

    BarHooks& hooks_;
    TileContext& ctx_;
    Actions actions_;
    double cutout_ = 200, height_ = 38, panelWidth_ = 880;
    bool pinned_ = false;
    QWidget* left_;
    QWidget* right_;
    QHBoxLayout* leftRow_;
    QHBoxLayout* rightRow_;
    TrafficLights* lights_ = nullptr;
    RoundButton* mic_;
    RoundButton* focus_;
    QLabel* focusClock_;
    ScreenToggle* toggle_;
    QLabel* clockDay_;
    KitTween* dayTween_ = nullptr;
    KitTween* ringTween_ = nullptr;
    QLabel* clockTime_;
    QLabel* nowPlaying_;
    QLabel* hint_;
    QWidget* rightSpacer_;
    RoundButton* music_;
    RoundButton* theme_;
    RoundButton* setup_;
    RoundButton* pin_;
    RoundButton* close_;
};

} // namespace vetra
