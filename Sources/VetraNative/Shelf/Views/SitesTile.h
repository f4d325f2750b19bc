#pragma once

#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Support/Subscription.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vetra {

class IconButton;
class KitTween;
class PindleField;
class PindlePopover;
class PressStyle;
class ShelfHub;
class TileContext;

// The square icon of a pinned site: its favicon (on near-white in the dark, on "raised" in
// the light), else the first letter of its title on a tone chosen from its host.
namespace SiteIcon {
// The tone of a host: a 16-bit hash (h × 31 + each scalar) picks one of seven tones.
QString tone(const QString& host);
// The letter tile's letter: the title's first character after a leading "www.", or "•".
QString letter(const QString& title);
// The decoded favicon of a host, kept in memory for the run once read from the cache's file.
QImage cached(const QString& host, const class FaviconCache& icons);
// The favicon (when given) is drawn over the letter tile at `faviconShown` (0 to 1).
void paint(QPainter& p, const QRectF& square, const PinnedSite& site, const QImage& favicon, ThemeName scheme,
           double faviconShown = 1);
} // namespace SiteIcon

// One pinned site: its icon (with a play badge for a video link), rising a little while
// hovered. A click opens it in its browser or plays it in the notch; dragging it onto another
// slot moves it there; its menu picks the browser, moves it or unpins it.
class SiteSlot : public QAbstractButton {
    Q_OBJECT
public:
    static inline const char* mimeType = "application/x-vetra-pinned-site";
    SiteSlot(ShelfHub& hub, TileContext& ctx, const PinnedSite& site, int index, QWidget* parent = nullptr);
    const PinnedSite& site() const { return site_; }
    int index() const { return index_; }
    bool hovered() const { return hover_; }
    // How far the icon has risen (points; 2 when hovered).
    double rise() const;
    // Puts a fetched favicon in the letter's place; how far it has come in (0 to 1).
    void setFavicon(const QImage& image);
    double faviconShown() const;
    QSize sizeHint() const override { return {60, 54}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void fetchIcon();
    void setHover(bool on);
    // Made while the panel is closed: the icon is fetched when it first opens.
    QMetaObject::Connection fetchOnOpen_;

    ShelfHub& hub_;
    TileContext& ctx_;
    PinnedSite site_;
    int index_;
    QImage icon_;
    bool hover_ = false;
    bool target_ = false;
    QPointF pressAt_;
    PressStyle* press_;
    KitTween* rise_;
    KitTween* faviconTween_ = nullptr;
};

// The Sites tile's column: the heading, the pinned sites two to a row (or a dashed globe
// while none is pinned) and the button that opens the pin form.
class SitesBody : public QWidget {
    Q_OBJECT
public:
    SitesBody(ShelfHub& hub, TileContext& ctx, QWidget* parent = nullptr);
    QList<SiteSlot*> siteSlots() const;
    IconButton* pinButton() const { return pin_; }
    PindlePopover* popover() const { return popover_; }
    // Pins the typed text: the sentence for the user when it was refused, none when pinned
    // (the form then closes) or when nothing was typed.
    std::optional<QString> pin(const QString& text);
    QSize sizeHint() const override { return {148, 300}; }

private:
    void rebuild();

    ShelfHub& hub_;
    TileContext& ctx_;
    QVBoxLayout* column_;
    QWidget* list_ = nullptr;
    IconButton* pin_ = nullptr;
    PindlePopover* popover_ = nullptr;
    QStringList shownIds_;
    bool built_ = false;
    QList<Subscription> subs_;
};

} // namespace vetra
