#include "VetraNative/App/Boot/ShelfBoot.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/ShelfQuickLook.h"
#include "VetraNative/Shelf/Views/ShelfTile.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Platform/FilePreviewer.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Shelf/ShelfHub.h"

#include <QDesktopServices>

namespace vetra::ShelfBoot {

void start() {
    wirePlayLinkAsk();
    startClipboardWatcher();
}

std::function<void(const YouTubeLink&)> playLink;

void wirePlayLinkAsk() {
    ShelfHub& hub = ShelfHub::shared();
    // Seam: the notch's player sets playLink once now playing joins the app.
    hub.playLink = [](const YouTubeLink& link) {
        if (playLink) playLink(link);
    };
    hub.clipboard().onYouTube = [](const YouTubeLink& link) {
        if (TileContext::shared().focusMode()) return;
        if (playLink) playLink(link);
    };
}

void startClipboardWatcher() { ShelfHub::shared().clipboard().start(); }

void togglePicker() {
    ClipPicker& picker = ClipPicker::shared();
    picker.screenOf = [] { return NotchScreen::screen(); };
    picker.toggle();
}

QList<ShelfPeekFile> heldFiles() {
    // The same rows, in the same order, as the Shelf tile shows.
    QList<ShelfPeekFile> out;
    for (const ShelfFile& file : ShelfFile::all(ShelfHub::shared().shelf())) out << ShelfPeekFile{file.id, file.name, file.url};
    return out;
}

bool keep(const QList<QUrl>& files) { return ShelfHub::shared().drop(files); }

void remove(const QString& id) { ShelfHub::shared().shelf().remove(id); }

void watch(std::function<void()> changed) {
    // The shelf lives as long as the app; so does this watch.
    static QList<Subscription> watches;
    watches << ShelfHub::shared().shelf().addListener(std::move(changed));
}

// Sending a file to a nearby device has no Linux counterpart: the action is not offered.
void send(const QUrl&) {}

void open(const QUrl& file) {
    // Only files: a held item never makes the desktop open a link or run a scheme handler.
    if (file.isLocalFile()) QDesktopServices::openUrl(file);
}

void reveal(const QUrl& file) {
    if (file.isLocalFile()) FileManager::reveal(file.toLocalFile());
}

ShelfQuickLook& quickLook() {
    static NautilusPreviewer previewer;
    static ShelfQuickLook look(&previewer, &open, Env::offscreen());
    return look;
}

} // namespace vetra::ShelfBoot
