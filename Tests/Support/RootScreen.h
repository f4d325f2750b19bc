#pragma once

// The screen as a monitor shows it, and as a window-by-window reader assembles it.
//
// `rootFramebuffer` reads the root window's image straight from the server (GetImage of the
// root): what scan-out would put on a monitor, every window clipped by its shape and, under a
// compositor, what the compositor drew. Grabs made window by window (ImageMagick's `import`,
// Qt's own) draw each window through its own shape instead and miss what the server shows.
//
// `xwdRoot` runs `xwd -root` and reads its output. Where every window on screen shares the
// root's visual and colormap that is the framebuffer too; where one does not, xwd pastes each
// window in as its whole rectangle, so a shaped window of another colormap reads as a box of
// whatever it holds beyond its shape. No result without xwd or a display.
#include <QImage>
#include <QColor>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <optional>

namespace vetra::test {

// `area` in root coordinates; the whole screen when empty. Format RGB32.
QImage rootFramebuffer(const QRect& area = {});
// The framebuffer over `area` once two reads 150 ms apart agree (whatever moved has come to
// rest), or the last read after six seconds of change.
QImage settledFramebuffer(const QRect& area = {});
std::optional<QImage> xwdRoot(const QRect& area = {});

// The pixels of `image` (placed at `origin` on the screen) that are neither inside `drawn`
// (root coordinates) nor within `tolerance` of `backdrop` in every channel, sampled every
// `step` pixels; their count, and the first few as "x,y #rrggbb" for a message.
struct Strays {
    int count = 0;
    QStringList first;
};
Strays strays(const QImage& image, const QPoint& origin, const QRegion& drawn, QRgb backdrop, int tolerance = 6,
              int step = 2);
// How many of the pixels of `image` inside `inside` (root coordinates), sampled every `step`,
// differ from `backdrop` by more than `tolerance`: the share, 0 to 1.
double drawnShare(const QImage& image, const QPoint& origin, const QRegion& inside, QRgb backdrop,
                  int tolerance = 6, int step = 2);

} // namespace vetra::test
