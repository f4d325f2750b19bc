#pragma once

#include "VetraCore/Panel/RailView.h"
#include "VetraCore/Panel/TileScrollFit.h"

#include <functional>
#include <optional>
#include <QBrush>
#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace vetra {

// The masks of faded edges as opacity brushes over a widget of `size`: opaque where the
// content stays, clear at the faded edges. Top 16 and bottom 24 points for lists; `width`
// points at each faded side for the rail (36) and the tab strip (40).
QBrush edgeFadeBrush(std::optional<RailView::Fade> fade, QSizeF size);
QBrush sideFadeBrush(std::optional<RailView::SideFade> fade, double width, QSizeF size);

// Keeps a widget masked by a fade brush, following its size; no effect while nothing fades.
// Only the faded strips are cut down; the rest of the offscreen picture stays as drawn.
//
// Side fades over a known opaque ground are drawn instead as two covers over the faded
// strips, in the ground's colour from opaque at the edge to clear `width` points in: the same
// pixels as the mask over that ground, but the target then draws itself as it is, so a
// child's update repaints that child (and the cover over it), not all of the target through
// an offscreen picture. A ground that is not opaque falls back to the mask.
class FadeMask : public QObject {
    Q_OBJECT
public:
    // Side fades of `width` points.
    FadeMask(QWidget* target, double width);
    // Side fades of `width` points over a ground of the colour `ground` gives (asked again on
    // every draw, so a change of theme shows at the next paint).
    FadeMask(QWidget* target, double width, std::function<QColor()> ground);
    // Top and bottom fades.
    explicit FadeMask(QWidget* target);
    ~FadeMask() override;
    void setSide(std::optional<RailView::SideFade> fade);
    void setEdges(std::optional<RailView::Fade> fade);
    bool active() const;
    // The covers drawn over the faded sides (none while the mask draws the fade).
    QList<QWidget*> covers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    bool covering() const;
    void placeCovers();
    QWidget* target_;
    class Effect;
    Effect* effect_;
    class Cover;
    QPointer<Cover> covers_[2]; // left, right
    std::function<QColor()> ground_;
    double width_ = 0;
    bool side_ = false;
    std::optional<RailView::SideFade> sideFade_;
    std::optional<RailView::Fade> edgeFade_;
};

// The vertical list tile bodies put their rows in. When every row fits it shows them all;
// when some are cut off it stops after the last row that fits whole above a strip of its
// own for "+N more" at the bottom right, never over a row, falling as the list scrolls; when the first row, or a
// tall next row, does not fit it scrolls with fading edges. It always scrolls.
class TileScroll : public QWidget {
    Q_OBJECT
public:
    explicit TileScroll(double spacing, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    // Puts a row at `index` among the rows (at the end when out of range).
    void insertRow(qsizetype index, QWidget* row);
    // Takes a row out of the list; the caller keeps it (to move it, or to let it go).
    void removeRow(QWidget* row);
    QList<QWidget*> rows() const { return rows_; }
    // Scrolls so that a row (or a widget inside one) stands in the middle of the list, with
    // its bottom at the list's bottom edge, or (nearest) just far enough to show it whole
    // (as near as the content allows), under the kit's spring.
    enum class RevealAt { center, bottom, nearest };
    void reveal(QWidget* row, RevealAt at);
    // Where the list is scrolled to now, in points.
    int scrolledTo() const;
    const TileScrollFit::Result& fitted() const { return fit_; }
    std::optional<RailView::Fade> fade() const { return fade_; }
    QScrollArea* scroller() const { return scroll_; }
    // "+3 more", or empty when no footer shows.
    QString footerText() const;
    // How many things a row holds, for the count of what is not shown: one each unless told
    // (a row of two icons counts two).
    void setCountOf(std::function<int(const QWidget* row)> count) { countOf_ = std::move(count); }
    // How many things the rows below the visible part hold.
    int moreCount() const;
    // The footer as it shows: how far it has come in (0 gone, 1 in place), whether its count
    // is rolling, and whether it is on screen at all (also while it leaves).
    double footerPresence() const;
    bool footerRolling() const;
    bool footerShown() const;
    // Where the footer stands, in the list's coordinates.
    QRect footerPlace() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit();
    void refade();
    void makeFooter();
    void placeFooter();

    double spacing_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* layout_;
    QList<QWidget*> rows_;
    TileScrollFit::Result fit_;
    std::optional<RailView::Fade> fade_;
    FadeMask* mask_;
    QWidget* footer_ = nullptr;
    bool fitting_ = false;
    class KitTween* scrollTween_ = nullptr;
    std::function<int(const QWidget*)> countOf_;
};

} // namespace vetra
