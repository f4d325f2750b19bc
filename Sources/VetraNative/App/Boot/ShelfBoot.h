#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Notch/IslandParts.h"

#include <functional>
#include <memory>
#include <QList>
#include <QUrl>

namespace vetra {

class ClipPicker;
class FilePreviewer;
class ShelfHub;
class ShelfPreview;

// The shelf's side of the notch and of the clipboard shortcut, over the run's hub: the held
// files the notch's shelf card shows, keeps, removes and watches, the preview of a held file,
// and the clipboard picker. Made with the notch and gone before the run's services; main
// thread only.
class ShelfBoot {
public:
    // `hub` outlives this.
    explicit ShelfBoot(ShelfHub& hub);
    ~ShelfBoot();
    ShelfBoot(const ShelfBoot&) = delete;
    ShelfBoot& operator=(const ShelfBoot&) = delete;

    // The held files, newest first: the same rows, in the same order, as the Shelf tile shows.
    QList<ShelfPeekFile> heldFiles() const;
    // Keeps files dropped on the notch; true when a file was kept.
    bool keep(const QList<QUrl>& files);
    void remove(const QString& id);
    // Calls `changed` after every change of the held files, while this lives.
    void watch(std::function<void()> changed);

    // The file opens with its default application (local files only).
    static void open(const QUrl& file);
    // The file manager shows the file selected in its folder.
    static void reveal(const QUrl& file);
    // The preview of held files.
    ShelfPreview& quickLook() { return *quickLook_; }

    // The clipboard shortcut: opens the picker, or closes it without pasting.
    void togglePicker();
    bool pickerVisible() const;

private:
    ShelfHub& hub_;
    std::unique_ptr<FilePreviewer> previewer_;
    std::unique_ptr<ShelfPreview> quickLook_;
    // Made at the first shortcut.
    std::unique_ptr<ClipPicker> picker_;
    QList<Subscription> watches_;
};

} // namespace vetra
