#pragma once

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Platform/StackTop.h"

#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vetra {

class IslandView;

// The notch's one window: frameless, never focused by a click, a dock kept above every
// window on every desktop and out of task bars and pagers, at the top centre of its screen,
// over any top panel. It hosts the island on a frame as large as the open panel. Its X shape
// follows the outline it is given, so only the island is drawn and clicks beside it reach the
// windows below; with a compositor it is also translucent, so the island's rounded edges
// blend; under picom, xcompmgr and xfwm4's compositor, which cast it no shadow, it is the whole
// frame, taking clicks on what the island draws (`TopWindows::keepsFrame`); under another
// compositor it is only as large as what the island draws now, so a shadow would fall under
// the island and not under the clear frame around it (`TopWindows::fit`). Main thread only.
// The notch's own top-level windows (the pill's and the cards' under it): frameless docks
// above everything, on every desktop, out of task bars and pagers, that never take focus.
namespace NotchDock {
Qt::WindowFlags flags();
// Keeps `window` from taking focus, keeps Qt's idea of its place true, makes it translucent
// where a compositor blends it (returns whether it is), and has it ask a window manager that
// replaces another for its type and states again.
bool prepare(QWidget* window);
// Asks the window manager for the dock type and states; once the window is managed its states
// are the manager's, so a window shown again asks for them again (`withType` false).
void declare(QWidget* window, bool withType);
} // namespace NotchDock

class NotchPanel : public QWidget, public KeyboardHost {
    Q_OBJECT
public:
    // Takes the island as its only child and the island's size as its own. `overFullScreen`
    // makes the window for a screen a full-screen window fills: window managers stack a
    // focused full-screen window over every dock, so this one is never the manager's
    // (override-redirect) and keeps itself on top of the screen's windows instead; the app
    // makes the window again, as a dock, when the full screen ends. Only on X11.
    explicit NotchPanel(IslandView* island, bool overFullScreen = false);
    // Says `going` first, while the window is still a notch panel: its children, destroyed
    // after, give up the focus and end their leases, and the keeper must not reach it then.
    ~NotchPanel() override;

    // A frame of `size` at the top centre of `screen`; far off screen when `offscreen`.
    static QRect frameOn(const QRect& screen, const QSize& size, bool offscreen);
    // Moves the island's frame to the top centre of the screen.
    void place(const QRect& screen, bool offscreen);
    // Where the island's frame is on screen (global coordinates): the window is that frame,
    // or with a compositor the part of it the island draws on now.
    QRect frame() const;

    IslandView* island() const { return island_; }
    // Limits what the window draws and takes clicks on to an island outline (a span hanging
    // from the top edge with its bottom corners rounded by `radius`), set again in every frame
    // of a morph. An outline without depth leaves nothing drawn and nothing to click.
    void setOutline(const Shape& shape, double radius);
    const Shape& outline() const { return outline_; }
    // The outline as the island paints it (window coordinates), and the pixels of the window
    // shape that show it: those the painted outline covers at least half.
    static QPainterPath outlinePath(const Shape& shape, double radius);
    static QRegion outlineRegion(const Shape& shape, double radius);
    // What the island draws beside the outline (window coordinates): the capped pill's
    // bubble with its goo, fan and label. It draws and takes clicks too; a translucent
    // window takes its whole bounding box, so the pointer crosses the gaps between the
    // pieces without leaving. Empty takes it away.
    void setReach(const QRegion& reach);
    // Where the window draws and takes clicks: its X shape (under a compositor it keeps whole,
    // its input shape), in the window's coordinates.
    QRegion mask() const { return shape_; }
    // How many pixels the window's paints have laid its own ground on (the island's, or black
    // where the island's lets the desktop through) under the island.
    qint64 groundLaid() const { return groundLaid_; }
    bool translucent() const { return translucent_; }

    void setVisible(bool visible) override;
    bool overFullScreen() const { return overFullScreen_; }
    // Runs `work` once the window's next frame has gone to the screen (on the turn after its
    // paint), or after 50 ms when no frame comes, the window hidden say.
    void afterNextFrame(std::function<void()> work);
    // While on, the window accepts keyboard focus (the window manager may give it the keys);
    // off, it goes back to never taking focus. The notch's keyboard keeper switches it.
    void acceptFocus(bool on);
    bool acceptsFocus() const { return acceptsFocus_; }
    // What hands the keyboard to the inputs inside the window.
    void setKeyboard(KeyboardLeases* keyboard) { keyboard_ = keyboard; }
    KeyboardLeases* keyboardLeases() const override { return keyboard_; }
    // A key typed into the window while it has the keyboard, by name ("Left", "Space",
    // "Return", "Backspace", "Escape"...); true when it was taken.
    std::function<bool(const QString& name)> onKey;
    // The name of a key without modifiers, or empty for a key the notch has no use for.
    static QString keyName(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

signals:
    void going();

private:
    IslandView* island_;
    Shape outline_;
    double radius_ = -1;
    QRegion outlineRegion_, reach_;
    // The outline less a band along its edge, made when first asked after a new outline.
    const QRegion& innerOutline();
    std::optional<QRegion> innerOutline_;
    qint64 groundLaid_ = 0;
    QList<std::function<void()>> afterFrame_;
    QTimer afterFrameTimer_;
    void runAfterFrame();
    // Before the first show: the backing store at the window's size; after the first frame,
    // the window's ground where no paint has reached (`unpainted_`).
    void readyBackingStore();
    void layGround();
    std::optional<QRegion> unpainted_;
    // The window's place and shape for what the island draws now.
    void refit();
    // What the window drew in the frame before (the island's coordinates), and whether its
    // shape is what it draws now alone.
    QRegion drawnBefore_;
    bool exact_ = true;
    QPoint origin_;
    QRegion shape_;
    bool translucent_ = false;
    bool acceptsFocus_ = false;
    bool overFullScreen_ = false;
    StackTop top_;
    KeyboardLeases* keyboard_ = nullptr;
};

} // namespace vetra
