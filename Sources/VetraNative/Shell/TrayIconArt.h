#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <optional>

namespace vetra {

// The status icon drawn for the panel it sits on. Linux trays show an icon as it is drawn
// (nothing tints it to the panel), so it comes in a light ink for dark panels and a dark
// ink for light ones, drawn on whole pixels at each tray size so its straight edges stay
// sharp.
namespace TrayIconArt {

enum class Ink { light, dark };

// What is known about the panel; each part may be missing.
struct PanelLook {
    // The colour the tray asks icons to draw in (the XEmbed tray's _NET_SYSTEM_TRAY_COLORS).
    std::optional<QColor> trayForeground;
    // The panel's colour as measured around the docked icon.
    std::optional<QColor> panel;
    // The desktop's colour scheme prefers dark (the XDG portal's color-scheme).
    bool desktopDark = false;
};

// The tray's own hint first, then the measured panel, then the desktop's colour scheme.
Ink inkFor(const PanelLook& look);

// The sizes trays ask for; the icon holds a picture drawn for each (and twice each for
// high-density screens).
inline constexpr int sizes[] = {16, 22, 24, 32};

QColor inkColour(Ink ink);
// The pill with its dot, `px` pixels square, transparent around it.
QImage draw(int px, Ink ink);
QIcon icon(Ink ink);

// The most common colour of the pixels in a band `band` pixels wide just outside `icon`
// inside `shot` (the screen around the icon); nothing when the band holds no pixel.
std::optional<QColor> panelColour(const QImage& shot, const QRect& icon, int band = 3);

} // namespace TrayIconArt
} // namespace vetra
