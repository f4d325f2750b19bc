#pragma once

#include "VetraNative/Panel/Kit/Buttons.h"

#include <QPointer>
#include <QWidget>

class QSlider;

namespace vetra {

class KitTween;
class MusicService;
class PindlePopover;

// The row of the volume card: a mute button, the volume (the platform's slider under the
// native control style, else the kit's drawn track) and a loud speaker. It shows the music
// service's volume from the moment it is made and sends every change of its own back as a
// whole number. Each card starts afresh: unmuting in a new card brings back 70. Main thread.
class VolumeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double startValue = 70;
    // The volume a mute or unmute leads to, and what it remembers for the next unmute.
    struct Muted {
        double value, before;
    };
    static Muted toggleMute(double value, double before);
    // The volume at `x` points along a track `width` points wide (no width counts as one).
    static double valueAt(double x, double width);
    // What the service is sent for a shown value: the nearest whole number, halves away from 0.
    static int sent(double value);

    explicit VolumeRow(MusicService& music, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Sets what the row shows; a different value reaches the service.
    void setValue(double value);
    void toggleMute();
    QAbstractButton* muteButton() const { return mute_; }
    // The drawn track, or null under the native control style.
    QWidget* track() const { return track_; }
    QSlider* slider() const { return slider_; }
    double hoverShown() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void showValue();

    QPointer<MusicService> music_;
    double value_ = startValue;
    double before_ = startValue;
    QAbstractButton* mute_;
    QWidget* track_ = nullptr;
    QSlider* slider_ = nullptr;
    QWidget* loud_ = nullptr;
    KitTween* hover_;
};

// The speaker button of the music sheet: a speaker while there is sound, a crossed one at
// 0, and a click opens (or closes) the volume card below it.
class VolumeButton : public IconButton {
    Q_OBJECT
public:
    explicit VolumeButton(MusicService& music, QWidget* parent = nullptr);
    PindlePopover* popover() const { return popover_; }
    // The row on the card while it shows, else null.
    VolumeRow* row() const;

private:
    void follow();

    QPointer<MusicService> music_;
    PindlePopover* popover_;
};

} // namespace vetra
