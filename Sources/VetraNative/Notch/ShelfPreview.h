#pragma once

#include "VetraNative/Platform/FilePreviewer.h"

#include <functional>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

namespace vetra {

// One item of a held file's menu: a title and its action, or a separator.
struct ShelfMenuItem {
    QString title;
    bool enabled = true;
    std::function<void()> action;
    bool separator() const { return title.isEmpty(); }
};

// The preview of the shelf's held files in the file manager's previewer (`FilePreviewer`):
// keeps the list being previewed and which of them shows. Where no previewer answers, the
// file opens with its default application instead and no preview counts as showing. Main
// thread only.
class ShelfPreview {
public:
    ShelfPreview(FilePreviewer* previewer, std::function<void(const QUrl&)> open, bool offscreen = false);

    // Previews `urls[index]` (the index clamped into the list); nothing for an empty list.
    void show(const QList<QUrl>& urls, int index);
    void close();
    bool visible() const { return visible_; }
    // The preview shows and its window is under this screen point: a click there belongs to
    // the shelf, as a click on the notch does.
    bool covers(const QPoint& point) const;
    const QList<QUrl>& urls() const { return urls_; }
    int current() const { return current_; }

private:
    FilePreviewer* previewer_;
    std::function<void(const QUrl&)> open_;
    bool offscreen_;
    QList<QUrl> urls_;
    int current_ = 0;
    bool visible_ = false;
};

} // namespace vetra
