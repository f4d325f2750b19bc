#pragma once

#include "VetraCore/Notch/IslandLive.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandParts.h"
#include "VetraNative/Notch/IslandPeekLine.h"
#include "VetraNative/Music/MusicPeek.h"

#include <memory>
#include <optional>
#include <QList>
#include <QUrl>

namespace vetra {

class Atlas;
class MascotLayer;

// The peek chip below the pill, in one of three kinds that exclude one another: a line (a
// notice, an ask card's words, or what a wing item says about itself, with its small
// buttons), the now-playing card, or the shelf's card. It owns the line's layers in the
// stage's chip layer, the music card and the shelf card handed in, and the chip's size; the
// ask card's answer row is its own part, placed where the chip says.
//
// The same line laid out again never shrinks the chip; another one starts afresh. A line
// with no picture of its own is led by a small mascot, made on first need and kept.
class IslandChip {
public:
    explicit IslandChip(const LayerPtr& chip);

    // The chip's size before the first peek: its width, the peek's height and inked depth.
    static constexpr double startWidth = 188, startHeight = 56, startInk = 48;
    // The music peek's width, whatever the pill's: room for a title of some 150 px.
    static constexpr double musicPeekWidth = 320;

    // What the chip needs to know of the island to lay a line out.
    struct Around {
        IslandMode mode = IslandMode::collapsed;
        IslandGeometry geometry;
        NotchMetrics metrics;
        bool faces = true;      // the mascot look (a pet may lead)
        Atlas* atlas = nullptr; // the sets the lead pet draws from (the app's when none)
        std::optional<IslandLive::Kind> live; // the live line's kind, for its button's word
    };
    // Where the answer row goes for a line: its left edge, its distance from the top edge
    // and its approve and deny widths.
    struct AskSpot {
        double left = 0;
        double top = 0;
        double yesW = 0;
        double noW = 0;
    };
    // Lays the chip out for a line; true when the chip's size changed.
    bool setPeek(const IslandPeekLine& line, const Around& around, AskSpot& ask);
    // The now-playing card: `openMusic` says whether the morph must run anew to show it,
    // `sizeMusic` sizes the chip for it (true when the size changed), and `placeMusic`
    // shows it in the peek of the new geometry.
    bool openMusic(IslandMode mode);
    bool sizeMusic();
    void placeMusic(const MusicCard& card, const IslandGeometry& geometry);
    // The shelf's card likewise: sized for a drop target or the held files, then shown.
    bool sizeShelf(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files, bool summoned,
                   const IslandGeometry& geometry, const NotchMetrics& metrics);
    void placeShelf(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                    std::optional<int> selected, bool summoned, const IslandGeometry& geometry);
    // Ends the music card; true when one showed.
    bool closeMusic();
    void endShelf();
    void clearIcon() { iconPeek_.reset(); }
    // Hides the line's layers, its lead pet among them (another kind shows).
    void hideParts();
    // The shelf's card (none: a shelf peek only sizes the chip).
    void setShelfCard(std::shared_ptr<IslandShelfCard> card);

    // ---- what shows
    // The chip's width, the peek shape's height and its inked depth.
    double width() const { return width_; }
    double peekHeight() const { return peekHeight_; }
    double peekInk() const { return peekInk_; }
    const NoticeGlow::Tone& tone() const { return tone_; }
    bool musicPeek() const { return musicPeek_; }
    bool shelfPeek() const { return shelfPeek_; }
    const std::optional<WingIcon>& iconPeek() const { return iconPeek_; }
    // The peek carries no glow: the music card, an icon peek, or the held files.
    bool quiet() const;

    // ---- clicks (points in the view's layer space)
    std::optional<MusicPeek::Hit> musicHit(const QPointF& point) const;
    std::optional<IslandShelfCard::Hit> shelfHit(const QPointF& point) const;
    // A press on a held file picks it up.
    void pressFile(const QPointF& point);
    void dropFile() { pressed_.reset(); }
    bool holdsFile() const { return pressed_.has_value(); }
    // A held file moved more than 3 points: it leaves as a drag of its URL, with its picture
    // from where it sat in the card. None while it has not moved so far, or for a file
    // without a URL.
    struct FileDrag {
        QUrl url;
        QImage picture;
        QRectF frame;
    };
    std::optional<FileDrag> dragFile(const QPointF& point);
    // The icon peek's hide button under a point, with a little slack; pressed, it gives.
    bool hideHit(const QPointF& point) const;
    void pressHide();

    // ---- layers
    MusicPeek& musicCard() { return musicCard_; }
    const std::shared_ptr<IslandShelfCard>& shelfCard() const { return shelfCard_; }
    const LayerPtr& leadIcon() const { return leadIcon_; }
    const std::shared_ptr<TextLayer>& title() const { return title_; }
    const std::shared_ptr<TextLayer>& sub() const { return sub_; }
    const LayerPtr& hideButton() const { return hide_; }
    const LayerPtr& button() const { return button_; }
    const std::shared_ptr<MascotLayer>& pet() const { return pet_; }

private:
    double iconButtonsWidth(const std::optional<WingIcon>& icon, std::optional<IslandLive::Kind> live) const;
    void layoutIconButtons(double x, double top, double viewTop, std::optional<IslandLive::Kind> live);
    void popLead();

    LayerPtr chip_;
    std::shared_ptr<TextLayer> title_, sub_;
    LayerPtr leadIcon_, hide_, button_;
    std::shared_ptr<TextLayer> hideText_, buttonText_;
    std::shared_ptr<MascotLayer> pet_;
    double width_ = startWidth, peekHeight_ = startHeight, peekInk_ = startInk;
    double widthFloor_ = 0, heightFloor_ = 0;
    NoticeGlow::Tone tone_ = NoticeGlow::Tone::info();
    std::optional<WingIcon> iconPeek_;
    bool musicPeek_ = false, shelfPeek_ = false;
    IslandShelfCard::Look shelfLook_;
    QList<ShelfPeekFile> shelfFiles_;
    std::optional<std::pair<int, QPointF>> pressed_;
    MusicPeek musicCard_;
    std::shared_ptr<IslandShelfCard> shelfCard_;
};

} // namespace vetra
