#include "VetraNative/App/Boot/ShelfBoot.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Notch/NotchScreen.h"
#include "VetraNative/Notch/ShelfPreview.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/Platform/FilePreviewer.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Shelf/Views/ShelfTile.h"
#include "VetraNative/Shelf/Views/ClipPicker.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDesktopServices>

namespace vetra {

ShelfBoot::ShelfBoot(ShelfHub& hub)
    : hub_(hub), previewer_(std::make_unique<NautilusPreviewer>()),
      quickLook_(std::make_unique<ShelfPreview>(previewer_.get(), &ShelfBoot::open, Env::offscreen())) {}

ShelfBoot::~ShelfBoot() {
    watches_.clear();
    picker_.reset();
    quickLook_.reset();
}

QList<ShelfPeekFile> ShelfBoot::heldFiles() const {
    QList<ShelfPeekFile> out;
    for (const ShelfFile& file : ShelfFile::all(hub_.shelf())) out << ShelfPeekFile{file.id, file.name, file.url};
    return out;
}

bool ShelfBoot::keep(const QList<QUrl>& files) { return hub_.drop(files); }

void ShelfBoot::remove(const QString& id) { hub_.shelf().remove(id); }

void ShelfBoot::watch(std::function<void()> changed) { watches_ << hub_.shelf().addListener(std::move(changed)); }

void ShelfBoot::open(const QUrl& file) {
    // Only files: a held item never makes the desktop open a link or run a scheme handler.
    if (file.isLocalFile()) QDesktopServices::openUrl(file);
}

void ShelfBoot::reveal(const QUrl& file) {
    if (file.isLocalFile()) FileManager::reveal(file.toLocalFile());
}

void ShelfBoot::togglePicker() {
    if (!picker_) {
        picker_ = std::make_unique<ClipPicker>(hub_, Env::offscreen(), [] { return NotchScreen::screen(); });
        // Light and dark follow the app's theme.
        ThemeController::shared().adopt(picker_.get());
    }
    picker_->toggle();
}

bool ShelfBoot::pickerVisible() const { return picker_ && picker_->isVisible(); }

} // namespace vetra
