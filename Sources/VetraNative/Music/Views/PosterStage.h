#pragma once

#include "VetraNative/Layers/LayerHost.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

namespace vetra {

class AudioLevels;
class PosterStage;

// The one beat of every poster on screen: at rest, breathing on a synthetic beat, or
// following the lowest band of what the computer plays. Listening starts with the pulse
// (when allowed) and ends 1 s after it stops, unless it starts again within that second.
// One a run, shared by the run's music tiles. Main thread only.
class MusicPulse : public QObject {
    Q_OBJECT
public:
    enum class Mode { rest, breath, heard };
    struct Deps {
        AudioLevels* audio = nullptr;           // none: never listens
        bool mayTap = true;                     // false off screen
        std::function<bool()> lowPower;         // listening would cost what a low battery cannot spare
        std::function<bool()> audioDenied;      // the user said no to recording what plays
        int tapStopMs = 1000;
    };
    explicit MusicPulse(Deps deps, QObject* parent = nullptr);
    ~MusicPulse() override;

    Mode mode() const { return mode_; }
    void run(bool on);
    void join(PosterStage* stage);
    bool listening() const { return listening_; }

private:
    void heard(const std::optional<std::vector<double>>& levels);
    void setAll(Mode mode);
    void stopListening();

    Deps deps_;
    Mode mode_ = Mode::rest;
    QList<QPointer<PosterStage>> stages_;
    QTimer tapStop_;
    bool listening_ = false;
};

// The picture behind the Music tile: the song's artwork as a full cover, as a record
// sliding out of its sleeve and spinning while the song plays, or as plain ground; a new
// song leaves to the left while the next lands; the picture breathes or beats with the
// pulse. Driven only through configure(); takes no clicks. Layers are drawn by our layer
// engine, growing upwards from the bottom left as its unflipped hosts do. It beats with the
// pulse it is given, which outlives it.
class PosterStage : public LayerHost {
    Q_OBJECT
public:
    enum class Look { cover, vinyl, ground };
    struct Config {
        Look look = Look::cover;
        QImage art;
        QString key;
        bool dark = false;
        bool playing = false;
        bool operator==(const Config& o) const {
            return look == o.look && art.cacheKey() == o.art.cacheKey() && key == o.key && dark == o.dark &&
                   playing == o.playing;
        }
    };

    explicit PosterStage(MusicPulse& pulse, QWidget* parent = nullptr);
    ~PosterStage() override;

    MusicPulse& pulse() const { return *pulse_; }

    void configure(const Config& config);
    const std::optional<Config>& config() const { return config_; }
    void setMode(MusicPulse::Mode mode);
    void beat(double level);

    // Reduce Motion, from the theme controller unless a test says.
    std::function<bool()> reduceMotion;
    // Whether the stage shows in a window now (a swap only moves what someone sees).
    std::function<bool()> onScreen;

    // Every stage not shown in a window lets its baked pictures go (the veil, the wash, the
    // placeholder and the record's cuts: megabytes at 2x), and so does the bakery; a stage
    // bakes them again as it shows, before its first frame. For a folded panel.
    static void letGoHidden();

    // The layers, for tests and the tile's own reads.
    // `record` turns: it holds the record's specks and its label over `grooves`, the record's
    // picture, which (all circles) stands still.
    struct Scene {
        LayerPtr root, art, disc, record, label, sheen, sleeve;
        LayerPtr grooves;
        QList<LayerPtr> specks;
        LayerPtr hole, cover;            // made on the first lay-out
        LayerPtr sleeveShade, discShade; // baked shadows, made on the first lay-out
    };
    const Scene& scene() const { return scene_; }
    const LayerPtr& wash() const { return wash_; }
    const LayerPtr& veil() const { return veil_; }
    int scenesShown() const;
    // The disc's centre x for the current configuration (0.5 S right of the sleeve's centre
    // while playing, 0.2 S while paused).
    double discTarget() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Scene makeScene();
    void adopt(const Scene& scene);
    void layOut();
    void letGoPictures();
    void dress(const QSizeF& size);
    void lay(Scene& s, const QSizeF& size);
    void play(bool animated);
    void swap();
    bool reduced() const;
    bool shown() const;
    LayerPtr pulseTarget() const;

    MusicPulse* pulse_;
    LayerPtr root_;
    LayerPtr ground_, wash_;
    // The shade along the top edge and the deep colour rising from the bottom, over the
    // scene: two gradients baked into one picture per colour, look and size, a narrow column
    // the layer stretches across the stage.
    LayerPtr veil_;
    QString veilFor_;
    Scene scene_;
    std::optional<Config> config_;
    QSizeF laidOut_;
    QString washFor_; // the picture and size the wash was made for
};

} // namespace vetra
