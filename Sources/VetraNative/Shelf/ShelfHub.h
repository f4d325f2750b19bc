#pragma once

#include "VetraCore/Panel/PeekAsk.h"
#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Shelf/FaviconCache.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Shelf/ShelfModel.h"
#include "VetraNative/Platform/Clipboard.h"
#include "VetraNative/Platform/PasteKeys.h"
#include "VetraNative/Platform/WebBrowsers.h"
#include "VetraNative/Shelf/ClipboardWatcher.h"

#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <qcoro/qcorotask.h>

namespace vetra {

class TileContext;

class Clipboard;
class HTTPClient;
class VetraStore;
class WebBrowsers;

// The one object of the shelf, the clipboard history and the pinned sites: it owns their
// models and carries the actions that need the desktop (keeping dropped files, pasting into
// the window the user was in, opening sites, playing video links). Main thread only.
class ShelfHub : public QObject {
public:
    struct Deps {
        VetraStore* store = nullptr;
        ShelfFiles* files = nullptr;
        HTTPClient* http = nullptr;
        QString iconDir;
        Clipboard* clipboard = nullptr;
        PasteKeys* keys = nullptr;
        WebBrowsers* browsers = nullptr;
        std::function<double()> now;
        std::function<bool()> screensOn;
        // Shows a sentence to the user for 2.6 s.
        std::function<void(const QString&)> tell;
        // Shows a line on the pill, where it is seen with the panel closed: a paste that did
        // not go through is told there, as the panel or the picker has gone by then.
        std::function<void(const QString& title, const QString& sub)> tellOnPill;
        // Collapses the panel before a paste.
        std::function<void()> collapse;
        // Plays a video link in the notch's player; without, no link is offered for playing.
        std::function<void(const YouTubeLink&)> playLink;
        // Opens the panel on the player's tile, where the song shows with how it plays or why
        // it cannot: a link played from the pill's ask is played where the user can see it.
        std::function<void()> showPlayer;
        // Raises an ask on the pill; without, a copied video link is only kept in the history.
        std::function<bool(const PeekAsk&)> ask;
        // Whether focus mode is on: a video link copied then asks nothing.
        std::function<bool()> focusMode;
        bool offscreen = false;
    };

    // The desktop's services the app's hub works through, owned with it.
    struct Desktop {
        std::unique_ptr<ShelfFiles> files;
        std::unique_ptr<Clipboard> clipboard;
        std::unique_ptr<PasteKeys> keys;
        std::unique_ptr<WebBrowsers> browsers;
    };

    static QString pasteByHandSentence() { return QStringLiteral("Copied. Press Ctrl+V to paste"); }
    // The same, as the pill's two lines.
    static QString pasteByHandTitle() { return QStringLiteral("Copied"); }
    static QString pasteByHandHint() { return QStringLiteral("Press Ctrl+V to paste"); }
    // The ask a copied video link raises, and what its answer says.
    static QString playLinkTitle() { return QStringLiteral("Play this YouTube link?"); }
    static QString playLinkSub() { return QStringLiteral("In the panel"); }
    static QString playingSentence() { return QStringLiteral("Playing in the panel"); }
    static QString playLinkAskId(const YouTubeLink& link) { return QStringLiteral("clip-link:") + link.videoId; }

    // The pill's line through the context's peek, as the app's hub tells it.
    static std::function<void(const QString& title, const QString& sub)> pillOf(TileContext& ctx);

    // What the app's hub is made from: the app's store, HTTP client, screens and panel
    // context, over the desktop's services in `desktop` (which the hub's owner keeps with it).
    static Deps forApp(const Desktop& desktop, TileContext& ctx);
    // The desktop's services the app's hub works through.
    static Desktop desktop();
    explicit ShelfHub(Deps deps);
    ~ShelfHub() override;

    ShelfModel& shelf() { return shelf_; }
    ClipHistory& clips() { return clips_; }
    PinnedSites& sites() { return sites_; }
    FaviconCache& icons() { return icons_; }
    ClipboardWatcher& clipboard();

    // Keeps files dropped on the notch or the Shelf tile; false when none was kept.
    bool drop(const QList<QUrl>& urls);
    // What a drop's toast says: how many files went onto the shelf, and how many it had no
    // room for.
    static QString keptSentence(const ShelfModel::Added& added);
    // The window the user was in (not one of ours), for a later paste.
    std::optional<PasteWindow> front();
    // Whether the window manager names `window` as the active one.
    bool windowActive(quint32 window) const;
    // Puts the entry on the clipboard and pastes it into the window in front now.
    QCoro::Task<void> paste(ClipEntry entry);
    // Pastes what is on the clipboard into `target` once it is active again; when it is gone
    // or does not come back, the copy stays on the clipboard and the user is told.
    QCoro::Task<bool> pasteInto(std::optional<PasteWindow> target);
    // The entry's image, decoded once (at most 60 kept).
    QImage picture(const ClipEntry& entry);
    // The icon and display name of the program an entry came from.
    struct App {
        QIcon icon;
        QString name;
    };
    std::optional<App> app(const std::optional<QString>& program);
    void unpin(const PinnedSite& site);
    void openInBrowser(const PinnedSite& site);
    // The known browsers that are installed.
    QList<SiteRules::Browser> browsers();
    // Whether a video link can play in the notch.
    bool canPlayLinks() const { return bool(deps_.playLink); }
    // Plays a video link in the notch's player, when it can.
    void playLink(const YouTubeLink& link);

private:
    // A paste that did not go through: the copy waits on the clipboard, and the pill says so.
    void notPasted();
    // A video link just copied: the pill asks whether to play it.
    void askToPlay(const YouTubeLink& link);
    Deps deps_;
    ShelfModel shelf_;
    ClipHistory clips_;
    PinnedSites sites_;
    FaviconCache icons_;
    std::unique_ptr<ClipboardWatcher> clipboard_;
    QHash<QString, QImage> pictures_;
};

} // namespace vetra
