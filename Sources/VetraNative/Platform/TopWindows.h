#pragma once

#include <QObject>
#include <QPoint>
#include <QRegion>

class QImage;
class QPainterPath;
class QWidget;

namespace vetra {

// The one way the app's top-level windows (the pill's, the cards under it, the clipboard
// picker, popovers, menus, tooltips, the welcome) meet an X desktop, with or without a
// compositing manager, under any window manager.
//
// - Visual. A window is see-through (ARGB: its clear parts show what lies below) only where a
//   compositing manager blends the screen. Without one an ARGB window's clear parts show
//   black, so there it takes the screen's own visual, and `DefaultColormaps` its default
//   colormap.
// - Shape. A window's X bounding shape, which also takes its clicks, is what it draws, with or
//   without a compositor; under one, a window that keeps its frame takes clicks on what it
//   draws through its input shape alone (`keepsFrame`).
// - Size. A compositor's shadow, fade or blur covers a window's whole rectangle whatever its
//   shape (xcompmgr -c and picom's shadows read no shape), so a window is only as large as
//   what it draws now: one whose content lies on a larger frame keeps that frame and shows
//   the part drawn (`fit`). One that casts no shadow (the island and its panel, the tour card
//   under the notch, the welcome's card) is its whole frame instead, under a compositor known
//   to spare it one, so no compositor sees its resize apart from its paint (`keepsFrame`).
// - Mapping. A window shown while the window manager is being replaced sends its map request
//   to the manager that quits and is never mapped: `showAgain` maps it for the new one. Its
//   move can go the same way while its map reaches the next manager, which then holds it where
//   it was made: `showAgain` asks for its place again.
//
// Main thread only; on another platform than X11 the visual and mapping parts do nothing.
class TopWindows : public QObject {
    Q_OBJECT
public:
    // The windows are the process's: so is the one place that looks after them.
    static TopWindows& shared();

    // Before the window's native window exists: its visual for the desktop as it is now, and
    // the flags that keep Qt from making the native window again at its first show (Qt gives a
    // tooltip the stay-on-top hint itself and then makes its window anew, past the point where
    // the window gets the default colormap). Returns whether it is see-through.
    static bool prepare(QWidget* window);
    // A see-through window that casts no compositor's shadow: one drawn in a shape no
    // rectangle has (the welcome's mascot), whose shadow of its rectangle would stand as a dark
    // box around it, one whose content draws its own (the welcome's card, whose shadow then
    // fades and moves with it in the very paint that draws it), and those that cast none by
    // their design (the notch's, the clipboard picker's). It says so (`_COMPTON_SHADOW` 0, which picom honours with no settings at all,
    // read on the root's child that holds the window: said on the frame a window manager puts
    // it in too, each time it does) and that it draws its own frame, of no width
    // (`_GTK_FRAME_EXTENTS`, as GTK's windows with their own decorations do, which picom's
    // sample settings and compton's leave unshadowed). xcompmgr -c reads neither, and now and
    // then shadows a see-through window's whole rectangle from a shadow it made before the
    // window was mapped: there a window stays no larger than what it draws (`fit`), and once
    // mapped it is sized one row taller and back, which makes xcompmgr drop that shadow. Said
    // again at every show, on whatever native window Qt has then.
    static void castsNoShadow(QWidget* window);
    // A see-through window that casts no shadow (`castsNoShadow`, said here too) and whose
    // content lies on a larger frame (`fit`) keeps that whole frame through its motions, the
    // notch's: its size and X shape never change while what it draws does, so each frame
    // reaches the compositor as one paint, and what the frame before drew and this one does
    // not is cleared in it. A compositor that composites the screen between a window's
    // resize, its new shape and its paint (xcompmgr, picom) would otherwise show a frame that
    // is not whole: the frame before moved, cut by the new shape, or the window's bare ground.
    // Only under the compositors known to cast such a window no shadow: picom (and compton),
    // which honour the ask, xcompmgr, which shadows no window it knows for see-through (with
    // -c too, once it has dropped a shadow made before the map: `castsNoShadow`), and xfwm4's
    // own, which shadows no shaped dock: there its X shape is its whole rectangle. Until its
    // next paint the screen shows the frame it painted last, whole, where a window cut by its
    // shape at once would show that frame cut by the new outline.
    // Its clear pixels show what lies below; it takes clicks on what it draws alone (its X
    // input shape, said again at each show). Without a compositor it is shaped as any other.
    static void keepsFrame(QWidget* window);
    // A window that fades in and out as a whole (the clipboard picker's card coming and going,
    // the welcome at its end) to `shown` (0 to 1). A see-through window fades by its own
    // opacity for the compositor (`_NET_WM_WINDOW_OPACITY`, which the window manager forwards
    // to the frame it puts the window in), so the shadow a compositor casts round it fades in
    // the same step, rather than standing at full strength round a card already gone; its
    // content then paints whole, and no frame shows it faded twice or its shadow unfaded.
    // A window no compositor blends keeps its opacity, and its content fades over the ground
    // the app gives it. Returns the opacity the content paints with.
    static double fade(QWidget* window, double shown);
    // A window the window manager takes in that is a part of the app, not a window of its own
    // to the user (the clipboard picker): no taskbar or pager lists it. Said at every show,
    // before the window is mapped, on whatever native window Qt has then, and asked of the
    // manager once it holds the window without them (one that ran behind and wiped them).
    static void keepOffTaskbars(QWidget* window);
    // A window that stands over the docks while it shows (the clipboard picker over the pill).
    // Asking to stay above puts a window over the docks in most window managers, not in those
    // that keep docks in a layer of their own above it (icewm): those are asked for the layer
    // above the docks (`_WIN_LAYER`), which the others leave unread. Before the window is
    // mapped, on whatever native window Qt has then.
    static void standsOverDocks(QWidget* window);
    // Whether `prepare` made the window see-through.
    static bool seeThrough(const QWidget* window);
    // Whether a window prepared now would be see-through: a compositor blends the screen.
    static bool seeThroughNow();

    // The window draws and takes clicks on `drawn` only (window coordinates). Nothing drawn
    // leaves the window mapped with an empty shape (an empty region would mean no shape at all,
    // the whole window). Without a compositor a window manager's frame that adds nothing to the
    // window is given each new shape at once, as the manager would give it only once it hears
    // of it (`fit` shapes its windows the same way).
    static void shape(QWidget* window, const QRegion& drawn);
    static QRegion shapeOf(const QRegion& drawn);
    // The pixels a filled path covers by at least `coverage` (1 to 255) of 255. Half (128) is
    // what a shape without a compositor takes, so no pixel of the window's own ground shows
    // beside a drawn edge and none of what is drawn is cut; 1 keeps every antialiased edge
    // pixel of a see-through window. `within`, when given, limits the work to those pixels.
    static QRegion pixelsOf(const QPainterPath& path, int coverage, const QRect& within = {});
    // The pixels of a picture (placed at `at`) whose alpha is `coverage` or more.
    static QRegion pixelsOf(const QImage& picture, const QPoint& at, int coverage);
    // The pixels a window of this kind keeps of what it paints with `path`.
    static QRegion pixelsOf(const QWidget* window, const QPainterPath& path) {
        return pixelsOf(path, coverage(window));
    }

    // A window whose `content` child lies on a frame larger than what it draws: the frame's
    // top-left corner at `origin` (global), `drawn` in the content's coordinates. The window
    // becomes the box of what is drawn, its content moved so it stays where the frame has it,
    // and is shaped to what is drawn. Nothing drawn leaves a window of one clear pixel. Called
    // for every frame of a motion, it keeps the window no larger than that frame draws: any
    // room kept beside it would be shadowed as a dark box. A window that `keepsFrame` under a
    // compositor is the whole frame, at `origin`, taking clicks on `drawn` alone.
    // `drawnBefore` (content coordinates), for a window fitted frame by frame: what it drew
    // in the frame before. A window manager hands a compositor the window's new place and its
    // new shape one after the other, and the compositor shadows what the window shows outside
    // its shape meanwhile: the shape goes first, and a window that shrinks is shaped to both
    // frames, each where it lies, which covers what it shows either way round; one that grows,
    // or stands still, to the new frame alone. Its frame takes each shape as with `shape`.
    // Returns whether the window's place or size changed.
    static bool fit(QWidget* window, QWidget* content, const QPoint& origin, const QRegion& drawn,
                    const QRegion& drawnBefore = {});
    // The window's rectangle for a frame at `origin` drawing `drawn` (global coordinates).
    static QRect fitted(const QPoint& origin, const QRegion& drawn);
    // The coverage a window of this kind keeps of what it paints.
    static int coverage(const QWidget* window) { return seeThrough(window) ? 1 : 128; }

    // Maps a window that Qt shows but the server holds unmapped (its map request went to a
    // window manager that quit), and asks again for the place of one the server shows elsewhere
    // than the app put it (its move went there); true when it did either. A window where the
    // app put it, or that a window manager keeps out of sight (another desktop, minimised), is
    // left alone.
    static bool showAgain(QWidget* window);
    // The same for every top-level window of the app, then tells `managerReplaced`.
    void replacedManager();
    // Looks again, a few times over the next seconds, whether Qt's shown window is mapped where
    // the app put it, and shows it again when not: a window made again while the window manager
    // quit or changed.
    static void checkShown(QWidget* window);

signals:
    // A new window manager took the screen and the app's windows were shown to it: windows
    // that ask the manager for states (docks, above, sticky) ask the new one.
    void managerReplaced();

private:
    TopWindows() = default;
};

} // namespace vetra
