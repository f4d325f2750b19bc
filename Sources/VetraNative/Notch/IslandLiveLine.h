#pragma once

#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Notch/WingIcons.h"
#include "VetraNative/Layers/ShapeLayer.h"
#include "VetraNative/Live/IslandLiveService.h"
#include "VetraNative/Notch/IslandPlace.h"

#include <optional>
#include <QFont>
#include <QHash>
#include <QImage>
#include <vector>

namespace vetra {

// The live line in a wing of the pill: a call, meeting, focus session, break, timer or
// stopwatch, as a ring (track, arc, flash, a call's icon and microphone dot) and a short text
// of glyph cells. Digits of countdowns and stopwatches are one cell each and only the changed
// ones roll; the ring's progress is one long animation per rate, kept while reports agree
// with it within 0.004.
//
// The ring box is the line's glyph the bubble may carry: out in the bubble it is the
// bubble's to place, and `home` takes it back into the line.
class IslandLiveLine {
public:
    explicit IslandLiveLine(const LayerPtr& face);

    const std::optional<LiveLine>& line() const { return line_; }
    // Takes a new line; the caller lays it out (`clear` without one, else `measure` and
    // `layout`).
    void setLine(const std::optional<LiveLine>& line) { line_ = line; }
    // The line went: it leaves and the wing shrinks to its rest.
    void clear();
    // Measures the line's text for the wing it needs.
    void measure();
    // Lays the line out in its place and plays what changed since `old`.
    void layout(const std::optional<LiveLine>& old, const IslandPlace& place);
    // The capped pill's place for the line, as its fit decides.
    void placeCapped(const IslandPlace& place);
    void paintColours();

    // The text's width and the wide wing it needs.
    double textWidth() const { return textW_; }
    double wingW() const { return wingW_; }
    // The ring and text as a wing icon's span (view space); none while the ring is away.
    std::optional<Span> span(const LayerPtr& root) const;
    // The ring comes back from the bubble; the text shows again.
    void home();
    void showText() { text_->setHidden(false); }
    // The line's glyphs showing in the wing, and every glyph a swap may have faded.
    QList<LayerPtr> wingGlyphs() const;
    QList<LayerPtr> glyphs() const { return {ringBox_, text_}; }

    const LayerPtr& layer() const { return layer_; }
    const LayerPtr& ringBox() const { return ringBox_; }
    const std::shared_ptr<ShapeLayer>& arc() const { return arc_; }
    const std::shared_ptr<ShapeLayer>& track() const { return track_; }
    const std::shared_ptr<ShapeLayer>& flash() const { return flash_; }
    const LayerPtr& icon() const { return icon_; }
    const LayerPtr& dot() const { return dot_; }
    const LayerPtr& text() const { return text_; }
    const std::vector<LayerPtr>& cells() const { return cells_; }

private:
    void runRing(const LiveLine& line);
    void paintText(const LiveLine& line, const std::optional<LiveLine>& old, bool digits, const QFont& font);
    LayerPtr glyphLayer(const QString& text, const QFont& font, ContentsGravity gravity);
    void arrive(const LayerPtr& cell, bool down, bool animated);
    void leave(const LayerPtr& cell, bool down, bool animated);
    void enter();
    void exit();
    void complete();

    std::optional<LiveLine> line_;
    LayerPtr layer_, ringBox_, icon_, dot_, text_;
    std::shared_ptr<ShapeLayer> track_, arc_, flash_;
    std::vector<LayerPtr> cells_;
    double textW_ = 0, wingW_ = 60;
    struct RingRun {
        double at, from, rate;
    };
    std::optional<RingRun> ringRun_;
    QHash<QString, QImage> glyphs_;
};

} // namespace vetra
