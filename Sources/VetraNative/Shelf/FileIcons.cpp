#include "VetraNative/Shelf/FileIcons.h"

#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>

namespace vetra {

FileIcons& FileIcons::shared() {
    static FileIcons* icons = new FileIcons(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("thumbnails")));
    return *icons;
}

FileIcons::FileIcons(QString cacheDir, QObject* parent)
    : QObject(parent), cacheDir_(std::move(cacheDir)), queue_(std::make_unique<SerialQueue>(QStringLiteral("file-thumbnails"))) {}

FileIcons::~FileIcons() = default;

QImage FileIcons::icon(const QString& path, int size) {
    const QString key = path + u'@' + QString::number(size);
    if (auto it = icons_.constFind(key); it != icons_.cend()) return *it;
    static QMimeDatabase db;
    const QMimeType type = QFileInfo::exists(path) ? db.mimeTypeForFile(path) : db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(QFileInfo(path).isDir() ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    QImage image = icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
    if (image.isNull()) {
        // No icon theme (a bare session): the bundled document or folder symbol.
        const bool folder = QFileInfo(path).isDir();
        image = SymbolIcons::image(folder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"), size,
                                   Theme::ns(QStringLiteral("muted-deep")), 2);
    }
    icons_.insert(key, image);
    return image;
}

QString FileIcons::cachedThumbnailPath(const QString& cacheDir, const QString& path, int size) {
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".png");
    return QDir(cacheDir).filePath((size <= 128 ? QStringLiteral("normal/") : QStringLiteral("large/")) + name);
}

QImage FileIcons::thumbnail(const QString& path, int size) {
    const QString key = path + u'@' + QString::number(size);
    if (auto it = thumbs_.constFind(key); it != thumbs_.cend()) return *it;
    if (none_.contains(key) || pending_.contains(key)) return {};
    const QString cached = cachedThumbnailPath(cacheDir_, path, size * 2);
    if (QFileInfo::exists(cached)) {
        QImage image(cached);
        if (!image.isNull()) {
            thumbs_.insert(key, image);
            return image;
        }
    }
    // Only pictures are made here; other files keep their type's icon.
    static QMimeDatabase db;
    if (!db.mimeTypeForFile(path).name().startsWith(QStringLiteral("image/"))) {
        none_.insert(key);
        return {};
    }
    pending_.insert(key);
    QPointer<QObject> self(this);
    const int edge = size * 2;
    queue_->async([self, this, path, key, edge] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid()) reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        SerialQueue::onMain(self, [this, path, key, image] {
            pending_.remove(key);
            if (image.isNull()) {
                none_.insert(key);
                return;
            }
            thumbs_.insert(key, image);
            ready_.call(path);
        });
    });
    return {};
}

} // namespace vetra
