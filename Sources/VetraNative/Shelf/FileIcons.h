#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class QPainter;

namespace vetra {

class SerialQueue;

// The pictures of files: the icon of their type (the mime database and the icon theme) and
// a thumbnail of their content (the freedesktop thumbnail cache, else one made with
// QImageReader on a worker queue). Both kept in memory for the app's life, so no file is
// read twice; a thumbnail holds while the file keeps the modification time it was made
// from (the cache's Thumb::MTime, the time read when one is made here), so an edited
// picture gets a new one. Main thread only; thumbnails arrive through the listeners.
class FileIcons : public QObject {
    Q_OBJECT
public:
    static FileIcons& shared();
    // `cacheDir`: the thumbnail cache ($XDG_CACHE_HOME/thumbnails).
    explicit FileIcons(QString cacheDir, QObject* parent = nullptr);
    ~FileIcons() override;

    // The icon of the file's type (from its content when it exists, else its name).
    QImage icon(const QString& path, int size);
    // The icon of a content type by its name ("application/pdf", "inode/directory").
    QImage typeIcon(const QString& mimeName, int size);
    // The thumbnail when known; otherwise starts making one (images only) and returns none.
    QImage thumbnail(const QString& path, int size);
    // The freedesktop cache's file for the path at the size ("normal" up to 128, "large").
    static QString cachedThumbnailPath(const QString& cacheDir, const QString& path, int size);
    // The file's modification time in whole seconds, -1 when it is not there.
    static qint64 modifiedSeconds(const QString& path);
    // Whether a cached thumbnail was made from the file as it is: its Thumb::MTime is `modified`.
    static bool cacheFileFits(const QImage& cached, qint64 modified);

    // Draws a file's picture into `square` as the shelf and the clipboard show it: the icon
    // of its type (grey in the monochrome look), and over it, blended in by `thumbShown`, its
    // thumbnail, rounded with a hairline edge and a soft shadow, inset by 6 %.
    static void paint(QPainter& p, const QRectF& square, const QImage& icon, const QImage& thumbnail,
                      double thumbShown = 1);

    Subscription addListener(std::function<void(const QString& path)> listener) {
        return ready_.add(std::move(listener));
    }

private:
    QString cacheDir_;
    QHash<QString, QImage> icons_;
    struct Thumb {
        QImage image;
        qint64 modified = -1; // the file's time it was made from
    };
    QHash<QString, Thumb> thumbs_;
    QSet<QString> pending_;
    QHash<QString, qint64> none_; // no thumbnail for the file as it was at that time
    std::unique_ptr<SerialQueue> queue_;
    ListenerList<const QString&> ready_;
};

} // namespace vetra
