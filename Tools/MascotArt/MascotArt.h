#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The mascot's sprite sheets, drawn from code: a small round creature with a big head,
// a tiny body and two short mitts, in eleven moods. Pixel art on a coarse grid, scaled up
// without smoothing; props of the panel sheets are drawn at full resolution where the
// agents screen cuts them out by fixed coordinates. Same sheets byte for byte on every run.
namespace MascotArt {

// The mood rows of every sheet, top row first.
QStringList states();

// One sheet: a set of the atlas.
struct Sheet {
    QString set;  // "vetra-wing", "sibling-blue-pill", ...
    QString file; // the PNG's name
    int cell = 0; // pixels per square cell
    int scale = 2;
    int frames = 6;
    double fps = 10;
    int rest = 0;
};

// Every sheet the app asks for: the main mascot and the five sibling colours for the
// pill and the panel.
QList<Sheet> sheets();

// The drawn sheet: one row per state, one column per frame.
QImage draw(const Sheet& sheet);

// The atlas description of all sheets (sorted keys, two-space indent, final newline).
QByteArray atlasJson();

// Writes every sheet and atlas.json into `folder`; false with a reason on failure.
bool writeAll(const QString& folder, QString* error);

} // namespace MascotArt
