#pragma once

#include "VetraCore/Support/JSONValue.h"

#include "VetraCore/Support/SerialQueue.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vetra {

// One sprite sheet ready to draw: a grid of square cells, one row per state (top row
// first), one column per frame.
struct AtlasSet {
    QImage image; // the decoded sheet, grey in a monochrome look
    int cell = 40;  // cell side in pixels
    int scale = 2;  // pixels per point of a still image
    int frames = 1; // frames per state row
    double fps = 20;
    int rest = 0;   // the column shown at rest
    QStringList states;

    // The unit contents rectangle of a state's frame (y up from the bottom of the sheet,
    // the layer engine's convention), or nothing for a state the set does not list. A
    // frame past the last one shows the last one.
    std::optional<QRectF> rect(const QString& state, int frame) const;
};

// The mascot's sprite atlas: "atlas.json" and its sheets in the "Mascot" folder of the
// app's resources. Reads the file once; builds a set on first use per look (colour or
// grey) and keeps it. Failed lookups are not remembered. Main thread only.
class Atlas {
public:
    // The one atlas of the app, over the bundled ":/Mascot" folder.
    static Atlas& shared();
    // An atlas over a folder holding "atlas.json" (nothing: no folder, no sets).
    explicit Atlas(std::optional<QString> dir);

    // The "sets" object of the file: set name to its description; empty when the file is
    // missing or not what it should be.
    const QHash<QString, JSONObject>& manifest() const { return manifest_; }
    bool hasSets() const { return !manifest_.isEmpty(); }
    // Sets built so far, by name, or name + "|mono" for the grey variant.
    const QHash<QString, AtlasSet>& sets() const { return sets_; }
    const std::optional<QString>& dir() const { return dir_; }

    // The set for the current look (grey when the theme style is mono or the skin draws
    // in greys), or nothing.
    std::optional<AtlasSet> set(const QString& name);
    std::optional<AtlasSet> set(const QString& name, bool monochrome);

    // A state's rest frame as a still picture of (cell ÷ scale) points square: its device
    // pixel ratio is cell ÷ that size. Nothing for an unknown set or state, or a rest
    // column outside the sheet. Not cached.
    std::optional<QImage> still(const QString& set, const QString& state);
    std::optional<QImage> still(const QString& set, const QString& state, bool monochrome);

    // Whether the current look draws sprites grey.
    static bool monochrome();

    // Starts reading and decoding the sheets of these sets on a worker, so the sets' first
    // use on the main thread (the pill's first frame) waits at most for what is left of it.
    // Names the file does not list are skipped. `settle` ends the worker, keeping what it
    // decoded; a later use of a sheet it never decoded reads it then.
    void prefetch(const QStringList& names);
    void settle();

private:
    QImage decode(const QString& path);
    // A file's bytes, and their picture decoded by the file suffix's reader alone. Any thread.
    static QByteArray bytesOf(const QString& path);
    static QImage picture(const QByteArray& bytes, const QString& path);
    // A sheet the worker read ahead: its bytes and its picture.
    struct Read {
        QByteArray bytes;
        QImage image;
    };

    QHash<QString, JSONObject> manifest_;
    QHash<QString, AtlasSet> sets_;
    // Decoded palette sheets by a digest of their pixel data as stored in the file. The
    // sibling sheets are one creature in several colours: their files hold the same pixel
    // indices and differ only in their colour tables, so the pixels are decoded and held once.
    QHash<QByteArray, QImage> layouts_;
    std::optional<QString> dir_;
    // The worker's reads by path: written there, read here only once the worker has ended.
    std::unique_ptr<SerialQueue> early_;
    std::shared_ptr<QHash<QString, Read>> earlyReads_;
};

} // namespace vetra
