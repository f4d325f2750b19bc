#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>

namespace vetra {

// The app's own icon, for the launcher, the task bar and window switchers: the mascot's
// resting frame on a light rounded tile, so the dark figure reads on dark panels too. The
// installed hicolor icons and the icon of the app's windows are drawn by the same code from
// the same sheet, so they always match.
namespace AppIcon {

// The hicolor sizes the build writes (and the window icon holds).
inline constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The smallest rectangle of `frame` holding every pixel that is not fully transparent; an
// empty rectangle for an empty frame.
QRect opaqueBounds(const QImage& frame);

// The icon `size` pixels square drawn from one mascot frame (a sheet cell at any scale).
// Large icons keep the art's hard pixel edges (whole multiples of the frame's pixels); small
// ones are filtered down so the figure stays a figure. A null frame gives the tile alone.
QImage draw(const QImage& frame, int size);

// The size the scalable icon is laid out at: `svg` is `draw` at this size, with the art's
// pixels as squares and the tile as shapes, so it scales to any size.
inline constexpr int svgSize = 512;

// The scalable icon (an SVG document) drawn from one mascot frame: the same tile and figure
// as `draw`, which the hicolor "scalable" folder holds beside the drawn sizes.
QByteArray svg(const QImage& frame);

// The resting frame of the main mascot's panel sheet: the cell in `column` of the top row.
QImage frameOf(const QImage& sheet, int cell, int column);

// The largest size the windows carry themselves.
inline constexpr int windowIconLargest = 128;

// Where the program carries the window icon's sizes, drawn by `draw` during the build as the
// hicolor ones are: "<size>.png" for each of `sizes` up to windowIconLargest.
inline constexpr char drawnFolder[] = ":/app-icon";

// The window icon from the pictures in `folder` ("<size>.png" at each size up to
// windowIconLargest); a null icon when one is missing or not of its size.
QIcon fromFiles(const QString& folder);

// `draw` at every size up to windowIconLargest from the bundled sheet's resting frame.
QIcon drawnFromSheet();

// The window icon: the build's pictures in `drawnFolder` when the program carries them,
// else `draw` at every size up to windowIconLargest from the bundled sheet.
QIcon icon();

// Gives the application `icon()` on the event loop's turn after the first widget has painted:
// no window shows it before it is mapped, and the drawing (and the sheet's decoding) would
// otherwise come before the pill's first frame. Main thread, once per process.
void setAfterFirstPaint();

} // namespace AppIcon
} // namespace vetra
