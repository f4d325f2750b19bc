#pragma once

#include "VetraCore/Notch/Moments.h"
#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Panel/Agents/StageArt.h"

#include <QWidget>

namespace vetra {

class TileContext;

class ShapeLayer;

// The mascot's figure in a square on the layer engine, kept alive by loops that say what
// the agent is doing: it breathes while idle, rocks and blows thought bubbles while
// thinking, types on a little glowing screen at work, hops (after one alert) while
// waiting, cheers once when done and snores letters while sleepy. Loops run only while
// the agents screen is really on view (open panel, that screen, reduce motion off, the
// widget visible); otherwise the figure stands still. A new set, state or size
// cross-fades in 0.22 s (not under reduce motion). Clicks pass through.
class MascotStage : public LayerHost {
    Q_OBJECT
public:
    explicit MascotStage(QWidget* parent = nullptr);
    // The most pictures a second the loops are drawn at.
    static constexpr double loopRate = 10;
    // Shows a set's state; the same set, state and size again changes nothing.
    void show(const QString& set, const QString& state, double size);
    // The room a figure in a square of `size` takes above it at the top of its waiting hop
    // (7% of the square). The square stands at the stage's foot: a stage taller than its
    // square by this much shows the whole hop.
    static double hopRoom(double size);
    void setLive(bool live);
    bool live() const { return live_; }
    const QString& key() const { return key_; }
    const LayerPtr& root() const { return root_; }
    const LayerPtr& figure() const { return figure_; }
    const LayerPtr& tilt() const { return tilt_; }
    const LayerPtr& lift() const { return lift_; }
    // The pieces cut out of the art (bubbles, letters), children of the lift.
    const std::vector<LayerPtr>& props() const { return props_; }
    // The work screen's ground, lines holder and glow; empty when none is drawn.
    const std::vector<LayerPtr>& screen() const { return screen_; }
    const std::vector<std::shared_ptr<ShapeLayer>>& lineLayers() const { return lineLayers_; }
    double phase() const { return phase_; }
    void setPhase(double phase) { phase_ = phase; }
    // Whether the done cheer and the waiting alert have played on this stage.
    bool bounced() const { return bounced_; }
    bool leaned() const { return leaned_; }

private:
    void start();
    void stop();
    void startWork();
    void buildScreen(const std::optional<StageArt::Screen>& screen);
    void play(Moment moment, double delay);

    LayerPtr root_, lift_, tilt_, figure_;
    std::vector<LayerPtr> props_, screen_;
    std::shared_ptr<ShapeLayer> glow_;
    LayerPtr lines_;
    std::vector<std::shared_ptr<ShapeLayer>> lineLayers_;
    double phase_;
    QString key_, state_;
    double size_ = 0;
    bool bounced_ = false;
    bool leaned_ = false;
    bool live_ = false;
};

// A mascot face for a sprite set and state: the plain crown tile in the professional
// look, else the stage, live while the agents screen is on view. With `headroom` the
// widget reaches that many points above the face's square, room for the figure's hop.
class LiveFace : public QWidget {
    Q_OBJECT
public:
    LiveFace(const QString& set, const QString& state, double size, TileContext& ctx, QWidget* parent = nullptr,
             double headroom = 0);
    void show(const QString& set, const QString& state);
    using QWidget::show;
    QSize sizeHint() const override;
    MascotStage* stage() const { return stage_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    // Live only while some of it is in sight (`SightWatch`).
    void refreshLive();
    QString set_, state_;
    double size_;
    double headroom_;
    TileContext& ctx_;
    MascotStage* stage_ = nullptr;
};

} // namespace vetra
