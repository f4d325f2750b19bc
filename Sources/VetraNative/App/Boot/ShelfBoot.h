#pragma once

#include "VetraCore/Shelf/YouTubeLink.h"
#include "VetraNative/Notch/IslandParts.h"

#include <functional>
#include <QList>
#include <QUrl>

namespace vetra {

class ShelfQuickLook;

// Starts the clipboard watcher with its play-link ask, and stands for the shelf's store
// towards the notch until that store joins the app.
namespace ShelfBoot {
void start();

void wirePlayLinkAsk();
void startClipboardWatcher();
// Plays a copied video link in the notch (unless focus mode is on); set by the player.
extern std::function<void(const YouTubeLink&)> playLink;
// The clipboard shortcut: opens the picker, or closes it without pasting.
void togglePicker();

// Seams for the shelf's store: its files (newest first), a drop (true when a file was kept),
// a removal, a watch of its changes, and sending a file to another device.
QList<ShelfPeekFile> heldFiles();
bool keep(const QList<QUrl>& files);
void remove(const QString& id);
void watch(std::function<void()> changed);
void send(const QUrl& file);

// The file opens with its default application (local files only).
void open(const QUrl& file);
// The file manager shows the file selected in its folder.
void reveal(const QUrl& file);
// The preview of held files, for the app's life.
ShelfQuickLook& quickLook();
} // namespace ShelfBoot

} // namespace vetra
