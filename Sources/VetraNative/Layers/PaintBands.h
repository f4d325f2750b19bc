#pragma once

#include <QBrush>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRegion>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;
class QPen;

namespace vetra {

// Tall blends in bands of at most `paintBandRows` device rows (fewer under a clip of several
// parts). Qt's raster engine hands a blend of more than about 96 runs to its thread pool and
// waits for it, waking several threads for what one does in a fraction of the time; bands
// keep it on the painting thread. The pixels come out as from one draw. Bands outside the
// painter's clip are left out.
inline constexpr int paintBandRows = 64;

// painter.drawImage(at, image), for an image drawn one device pixel per image pixel; a
// picture of another pixel ratio (filtered as it is drawn) in one draw.
void drawImageInBands(QPainter& painter, const QPointF& at, const QImage& image);
// `image` one pixel for one device pixel with its first pixel at `devicePixel`, whatever
// the painter's mapping and the image's pixel ratio, in bands. Nothing is copied: setting the
// pixel ratio of a picture shared with a cache would copy all of it first.
void drawPixelsInBands(QPainter& painter, const QPoint& devicePixel, const QImage& image);
// The part of a kept picture that is one opaque colour throughout, in whole tiles of
// `flatTile` pixels (and the picture's last, partial ones), for the colour most of its
// pixels have. A picture copied under every small repaint over it (a panel's ground under a
// mascot's step, a card's face) is mostly that colour, and filling it costs a fraction of
// blending it pixel by pixel.
struct FlatCover {
    static constexpr int flatTile = 8;
    QRgb color = 0;
    // In picture pixels.
    QRegion region;
    // Nothing for a picture that is not 32 bits a pixel, or none of whose tiles is flat.
    static FlatCover of(const QImage& picture);
};
// The same as drawPixelsInBands(painter, devicePixel, image), with the part `cover` (worked
// out for `image`) knows to be flat filled instead of blended; the pixels come out the same.
void drawPixelsInBands(QPainter& painter, const QPoint& devicePixel, const QImage& image, const FlatCover& cover);
// The flat cover of a kept picture, worked out at the picture's second copy: a picture made
// anew for nearly every repaint (a card whose words change with each row an agent writes)
// would pay for a cover it hardly uses.
class KeptCover {
public:
    // The picture is another now.
    void forget() {
        cover_ = FlatCover();
        copies_ = 0;
    }
    // The cover for this copy of `picture`, the one kept since the last forget().
    const FlatCover& forCopy(const QImage& picture) {
        if (++copies_ == 2) cover_ = FlatCover::of(picture);
        return cover_;
    }

private:
    FlatCover cover_;
    int copies_ = 0;
};
// `draw` (a picture scaled, turned or filtered on its way, say) once for each band of device
// rows that `logicalBox` covers, under a clip to that band: each device pixel is sampled as
// in a single draw (the smoothed edges to one step in 255), and no draw hands its blend to the
// engine's pool.
void drawInDeviceBands(QPainter& painter, const QRectF& logicalBox, const std::function<void()>& draw);
// painter.fillRect(rect, brush) under a mapping that only moves (and scales by a whole number).
void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush);

// painter.fillPath(path, color) and painter.strokePath(path, pen) for a solid colour. A
// see-through colour (or a painter's opacity below 1) over a shape taller than a few dozen
// device rows is blended run by run, which the raster engine hands to its thread pool, while
// an opaque one is filled on the painting thread: the shape is then drawn opaque into a
// picture of its own and laid on in bands at the colour's alpha, the same pixels to the
// rounding of one step in 255.
void fillSolidPath(QPainter& painter, const QPainterPath& path, const QColor& color);
void strokeSolidPath(QPainter& painter, const QPainterPath& path, const QPen& pen);

// A cleared picture of `px` device pixels in memory kept between frames (per thread, at most
// four buffers, the largest first), given back when it goes out of scope. Offscreen pictures
// drawn on every frame of a morph would otherwise pay fresh memory's page faults each time.
// Copies of `image` must not outlive it.
struct ScratchImage {
    QImage image;
    std::vector<uchar> buffer;

    ScratchImage(QSize px, double dpr);
    ~ScratchImage();
    // Bytes of the calling thread's kept buffers, and letting them go: a folded panel draws
    // nothing for a while, and a panel-sized buffer is megabytes.
    static size_t keptBytes();
    static void letGoKept();
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;
};

} // namespace vetra
