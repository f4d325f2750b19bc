#pragma once

#include "VetraCore/Notch/NotchMusic.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Mascot/MainWork.h"
#include "VetraNative/System/AudioLevels.h"

#include <QImage>
#include <QPointer>
#include <array>
#include <memory>

namespace vetra {

class DanceRig;

// The five music bars on the pill (25 × 16 points). Live mode follows the system-audio
// tap's band levels, smoothed per bar, and breathes a synthetic loop whenever no levels
// come; breath mode only breathes; off rests. Tints itself from the cover, passes bass
// onsets to the dancing mascot. Main thread only.
class MusicViz {
public:
    static constexpr int bars = 5;
    static constexpr double barWidth = 3;
    static constexpr double gap = 2.5;
    static constexpr double height = 16;
    static constexpr double width = 25;
    static constexpr double reserve = 28;
    static constexpr std::array<double, 5> rest{0.3, 0.55, 0.8, 0.5, 0.28};
    static QColor visor() { return QColor::fromRgbF(0.549f, 0.8f, 1.0f); }

    // `audio` is the tap (the app's when none); `mayTap` false keeps it from ever starting
    // (the off-screen mode).
    explicit MusicViz(AudioLevels* audio = nullptr, std::optional<bool> mayTap = std::nullopt);
    ~MusicViz();
    MusicViz(const MusicViz&) = delete;
    MusicViz& operator=(const MusicViz&) = delete;

    const LayerPtr& layer() const { return layer_; }
    const std::vector<std::shared_ptr<GradientLayer>>& barLayers() const { return bars_; }
    Energy::Bars mode() const { return mode_; }
    const std::array<double, 5>& shown() const { return shown_; }
    bool breathing() const { return breathing_; }
    bool mayTap() const { return mayTap_; }
    const BeatTracker& beats() const { return beats_; }
    void setDancer(std::weak_ptr<DanceRig> dancer) { dancer_ = std::move(dancer); }
    MainWork& tapStop() { return tapStop_; }

    void run(Energy::Bars mode);
    void tint(const QImage& art);
    void restyle();
    void teardown();

    // The height in points a level draws at.
    static double barHeight(double level) { return level >= 0 ? 3 + 13 * std::min(level, 1.0) : 3; }

private:
    void heard(const AudioLevels::Levels& levels);
    void breathe(bool on);
    void set(const std::array<double, 5>& levels);
    void paint(const QColor& colour);
    void paint(const QColor& top, const QColor& bottom);
    void releaseTap();
    std::optional<double> barsTick() const;

    LayerPtr layer_;
    std::vector<std::shared_ptr<GradientLayer>> bars_;
    AudioLevels* audio_;
    BeatTracker beats_;
    std::weak_ptr<DanceRig> dancer_;
    Energy::Bars mode_ = Energy::Bars::off;
    std::array<double, 5> shown_ = rest;
    double lastHeard_ = 0;
    bool breathing_ = false;
    QImage lastArt_;
    double lastTick_ = 0;
    MainWork tapStop_;
    bool mayTap_ = true;
};

} // namespace vetra
