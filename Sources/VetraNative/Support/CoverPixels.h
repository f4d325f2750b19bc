#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <optional>

namespace vetra {

// Small reads of a cover picture: a tiny copy of it, its dominant colour and the square
// picture inside its letter-box bars. Main thread (they paint into images).
namespace CoverPixels {
// The picture drawn with smooth sampling into width × height premultiplied RGBA pixels (R, G,
// B, A bytes, top row first); a null image for a null picture or an empty size.
QImage rgba(const QImage& image, int width, int height);
// The dominant colour of a 24 × 24 copy (CoverRead::dominant); none when no pixel counts.
std::optional<QColor> dominant(const QImage& image);
// The largest centred square with content in it, from the mean luminance of each row and
// column of a 32 × 32 copy, as a contents rectangle measured from the bottom (layers' unit
// coordinates); the whole picture when there are no pixels.
QRectF square(const QImage& image);
} // namespace CoverPixels

} // namespace vetra
