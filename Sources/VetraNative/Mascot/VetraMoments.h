#pragma once

#include "VetraCore/Notch/EyeFinder.h"
#include "VetraCore/Notch/Moments.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Mascot/MainWork.h"
#include "VetraNative/Mascot/MascotLayer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace vetra {

class DanceRig;

// What the screen and power state allow: the player stops when the screens are off or
// the notch window is hidden, and drops ambient moments in low-power mode.
struct MascotEnergy {
    bool screensOn = true;
    bool windowVisible = true;
    bool lowPower = false;
};

// Brings the pill's mascot to life between mood changes: blinks at random, dozes after
// ten idle minutes and wakes, breathes while the user is focused, and plays the moment of
// each event (agents, a finished timer, a dropped bubble, a hello). It animates the stage
// (the dance rig's container) and three layers of its own: an eye patch, the cut-out eyes
// and a paw. Nothing animates while the mascot is hidden, under the professional look or
// when motion is reduced. Main thread only.
class VetraMoments : public QObject {
    Q_OBJECT
public:
    VetraMoments(std::shared_ptr<MascotLayer> vetra, LayerPtr stage, std::weak_ptr<DanceRig> rig,
                 std::function<MascotEnergy()> energy = {});
    ~VetraMoments() override;

    // Each layout of the wing: whether the mascot shows at rest in a collapsed pill,
    // whether the panel is open, and the facing (+1 on the right side, −1 on the left).
    void update(bool shown, bool opened, double toward);
    void mood(Mood mood);
    void event(MomentEvent event);
    void agents(const QList<LiveSession>& sessions);
    // Plays a moment now on the most recent player, when it is live.
    static void cue(Moment moment);
    // Seconds each held step of a blink's eyes shows; the third one is centred on the shut
    // peak.
    static constexpr double blinkStep = 0.035;

    // State, for the island and tests.
    const MomentDirector& director() const { return director_; }
    bool live() const { return live_; }
    Mood wanted() const { return wanted_; }
    const LayerPtr& patch() const { return patch_; }
    const LayerPtr& eyes() const { return eyes_; }
    const std::shared_ptr<ShapeLayer>& paw() const { return paw_; }
    MainWork& blinkWork() { return blinkWork_; }
    MainWork& dozeWork() { return dozeWork_; }
    MainWork& swapWork() { return swapWork_; }
    int serial() const { return serial_; }
    // Reseeds the blink clock (tests replay a known sequence).
    void seedBlinks(std::uint64_t seed) { blinks_ = BlinkClock(seed); }

    // An eye cut-out of one sprite cell: the cell with its eyes painted over, the eyes
    // alone, and where they sit (pixels of the cell).
    struct Cut {
        QImage patch;
        QImage eyes;
        EyeFinder::Box box;
        int cell = 0;
    };
    static std::optional<Cut> cut(const AtlasSet& set, const QString& state);

private:

    void play(Moment moment, double delay);
    bool run(Moment moment, double delay);
    void scheduleBlink();
    void scheduleDoze();
    void breathe();
    void dropEyes();
    bool cutEyes();
    void wave(const QList<MomentPose>& samples, const QString& tag, double duration, double delay);
    void cueNow(Moment moment);
    bool motionAllowed() const;
    bool vetraLook() const;

    std::shared_ptr<MascotLayer> vetra_;
    LayerPtr stage_;
    std::weak_ptr<DanceRig> rig_;
    LayerPtr patch_;
    LayerPtr eyes_;
    std::shared_ptr<ShapeLayer> paw_;
    std::function<MascotEnergy()> energy_;
    MomentDirector director_;
    BlinkClock blinks_;
    MainWork blinkWork_, dozeWork_, swapWork_;
    bool live_ = false;
    bool lowPower_ = false;
    bool opened_ = false;
    bool wore_ = false;
    double toward_ = 1;
    Mood wanted_ = Mood::idle;
    std::optional<double> offSince_;
    std::optional<double> focusAt_;
    int serial_ = 0;

    static QPointer<VetraMoments> latest_;
};

} // namespace vetra
