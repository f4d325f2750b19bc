#pragma once

#include "VetraNative/Layers/LayerHost.h"

#include <QWidget>

namespace vetra {

class TileContext;

// The mascot's figure in a square on the layer engine, kept alive by loops that say what
// the agent is doing: it breathes, rocks while thinking, hops while waiting and bobs at
// work. Loops run only while the agents screen is really on view (open panel, that
// screen, reduce motion off, the widget visible); otherwise the figure stands still.
// Clicks pass through.
class MascotStage : public LayerHost {
    Q_OBJECT
public:
    explicit MascotStage(QWidget* parent = nullptr);
    // Shows a set's state; the same set, state and size again changes nothing.
    void show(const QString& set, const QString& state, double size);
    void setLive(bool live);
    bool live() const { return live_; }
    const QString& key() const { return key_; }
    const LayerPtr& figure() const { return figure_; }
    const LayerPtr& tilt() const { return tilt_; }
    const LayerPtr& lift() const { return lift_; }
    double phase() const { return phase_; }

private:
    void start();
    void stop();

    LayerPtr lift_, tilt_, figure_;
    double phase_;
    QString key_, state_;
    double size_ = 0;
    bool live_ = false;
};

// A mascot face for a sprite set and state: the plain crown tile in the professional
// look, else the stage, live while the agents screen is on view.
class LiveFace : public QWidget {
    Q_OBJECT
public:
    LiveFace(const QString& set, const QString& state, double size, TileContext& ctx, QWidget* parent = nullptr);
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
    QString set_, state_;
    double size_;
    TileContext& ctx_;
    MascotStage* stage_ = nullptr;
};

} // namespace vetra
