#pragma once

#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Panel/TileGlyph.h"
#include "VetraNative/Notch/NoticeGlow.h"

#include <optional>
#include <QImage>
#include <QString>

namespace vetra {

// One peek shown in the chip below the pill: a notice, or an ask card with answers. Also what
// the bubble's label says about an item.
struct IslandPeekLine {
    QString title;
    // The title's last words, kept whole when the title is shortened to fit (an approval's
    // " in <folder>?"); empty keeps the title's start as any line.
    QString titleEnd;
    QString sub;
    bool subKeepsEnd = false; // a shortened sub keeps its end on its last line (a command's)
    int lines = 2;
    QString color;
    bool ask = false;
    QString yes;
    QString no;
    NoticeGlow::Tone tone;
    bool hold = false;
    std::optional<QString> symbol;
    QImage image;
    std::optional<QString> more;
    // A calendar-like app's mark as the lead, and the wing item an icon peek describes.
    std::optional<AppRef> app;
    std::optional<WingIcon> icon;
};

} // namespace vetra
