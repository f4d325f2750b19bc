#pragma once

#include "VetraCore/Bots/BotsTypes.h"
#include "VetraCore/Bots/GrokFaceData.h"

#include <optional>
#include <QPainterPath>
#include <QWidget>

namespace vetra {

class KitTween;

// The outline of a face shape in path units, parsed once per shape name for the process
// (main thread only). The cache is keyed by name alone: a second text under a known name
// draws the first one's outline.
namespace FaceOutline {
const QPainterPath& path(const QString& name, const QString& text);
// The outline fitted into `rect`: the view box's origin moved to the rectangle's corner and
// scaled by the smaller of the two ratios, so spare room stays at the right or the bottom.
QPainterPath fitted(const QPainterPath& path, const QRectF& rect);
int parsed(); // outlines parsed so far (tests)
} // namespace FaceOutline

// A bot's face: its outline filled with its colour's gradient and two eyes in "ink-fixed"
// whose size, lean, place and opacity follow its mood. A change of mood moves with the
// kit's spring (a fade under reduce motion, at once in a skin that keeps the panel still).
class GrokFace : public QWidget {
    Q_OBJECT
public:
    // How a mood shows.
    struct Look {
        double eyeX = 1, eyeY = 1, dy = 0, opacity = 1, tilt = 0; // tilt: degrees added to the lean
        bool operator==(const Look&) const = default;
    };
    static Look look(BotMood mood);

    GrokFace(const std::optional<QString>& shape, const std::optional<QString>& colour, const QString& id,
             BotMood mood, double size, QWidget* parent = nullptr);
    void setMood(BotMood mood);
    BotMood mood() const { return mood_; }
    const GrokFaceData::Face& face() const { return face_; }
    // What shows now, part way through a change of mood.
    Look shown() const;
    // Paints the face into a square of side `size` at the painter's origin.
    static void paint(QPainter& painter, const GrokFaceData::Face& face, const Look& look, double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GrokFaceData::Face face_;
    BotMood mood_;
    double size_;
    Look from_, to_;
    KitTween* change_;
};

} // namespace vetra
