#pragma once

#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Shelf/ShelfFile.h"

#include <functional>
#include <QList>
#include <QUrl>

namespace vetra {

class ShelfHub;

// Joins the run's shelf to the notch: the held files the notch's shelf card shows, keeps,
// removes and watches, and what opening or revealing one of them does. Made with the notch and
// gone before the run's hub; main thread only.
class ShelfWiring {
public:
    // `hub` outlives this.
    explicit ShelfWiring(ShelfHub& hub);
    ~ShelfWiring();
    ShelfWiring(const ShelfWiring&) = delete;
    ShelfWiring& operator=(const ShelfWiring&) = delete;

    ShelfHub& hub() const { return hub_; }
    // The held files, newest first: the same rows, in the same order, as the Shelf tile shows.
    QList<ShelfFile> heldFiles() const;
    // Keeps files dropped on the notch; true when a file was kept.
    bool keep(const QList<QUrl>& files);
    void remove(const QString& id);
    // Calls `changed` after every change of the held files, while this lives.
    void watch(std::function<void()> changed);

    // The file opens with its default application (local files only).
    static void open(const QUrl& file);
    // The file manager shows the file selected in its folder (local files only).
    static void reveal(const QUrl& file);

private:
    ShelfHub& hub_;
    QList<Subscription> watches_;
};

} // namespace vetra
