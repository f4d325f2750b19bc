#pragma once

#include "VetraCore/Notch/Look.h"
#include "VetraCore/Panel/TileGlyph.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Layers/Layer.h"

#include <QImage>
#include <functional>
#include <optional>

namespace vetra {

// An agent session in the pill's wings under the professional look: its tool's brand mark
// with a small status dot (working, needs you, done; none when quiet, the mark then at half
// opacity). Redraws only when brand, status or the grey look change; the dot pops on a
// change of status. Main thread only.
class PlainPet : public Layer {
public:
    static std::shared_ptr<PlainPet> create(double size) { return std::make_shared<PlainPet>(size); }
    explicit PlainPet(double size);

    const LayerPtr& mark() const { return mark_; }
    const LayerPtr& dot() const { return dot_; }
    // What is drawn now: brand, status and grey look; empty until the first show. The
    // island clears it (and shows `last()` again) to redraw after a theme change.
    const QString& key() const { return key_; }
    void clearKey() { key_.clear(); }
    const std::optional<LiveSession>& last() const { return last_; }

    void show(const LiveSession& session);

    // The brand mark drawn into a square of `side` points at 2 pixels per point, inset by
    // `margin`; white for the marks that are white on the pill, grey in a grey look.
    // Cached per brand, side, margin and look. Nothing when the mark has no picture.
    static std::optional<QImage> image(BrandMark::Kind kind, double side, double margin);
    // Under the professional look, the lead picture of an agent's peeks (36 points, 5 inset).
    static std::optional<QImage> plainLead(const QString& agent);
    // The same, held the way an ask card keeps its lead picture; none when plainLead has none.
    static std::shared_ptr<const QImage> cardLead(const QString& agent);

    // The picture of a brand mark: the shipped one (BrandPictures); nothing for a mark that
    // does not load, and then the dot alone tells the status.
    static std::function<std::optional<QImage>(BrandMark::Kind)> brandPicture;
    // The dot's colour for a status (the notice glow's tones).
    static std::function<QColor(PlainStatus)> statusColour;

private:
    void layout();
    LayerPtr mark_;
    LayerPtr dot_;
    QString key_;
    std::optional<LiveSession> last_;
};

} // namespace vetra
