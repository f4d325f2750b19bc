#include "VetraNative/Shelf/ShelfWiring.h"

#include "VetraCore/Shelf/ShelfModel.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Shelf/ShelfHub.h"

#include <QDesktopServices>

namespace vetra {

ShelfWiring::ShelfWiring(ShelfHub& hub) : hub_(hub) {}

ShelfWiring::~ShelfWiring() { watches_.clear(); }

QList<ShelfFile> ShelfWiring::heldFiles() const { return ShelfFile::all(hub_.shelf()); }

bool ShelfWiring::keep(const QList<QUrl>& files) { return hub_.drop(files); }

void ShelfWiring::remove(const QString& id) { hub_.shelf().remove(id); }

void ShelfWiring::watch(std::function<void()> changed) { watches_ << hub_.shelf().addListener(std::move(changed)); }

void ShelfWiring::open(const QUrl& file) {
    // Only files: a held item never makes the desktop open a link or run a scheme handler.
    if (file.isLocalFile()) QDesktopServices::openUrl(file);
}

void ShelfWiring::reveal(const QUrl& file) {
    if (file.isLocalFile()) FileManager::reveal(file.toLocalFile());
}

} // namespace vetra
