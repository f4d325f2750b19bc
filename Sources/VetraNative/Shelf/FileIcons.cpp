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
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>

namespace vetra {

FileIcons& FileIcons::shared() {
    static FileIcons* icons = new FileIcons(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)).filePath(QStringLiteral("thumbnails")));
    return *icons;
}

FileIcons::FileIcons(QString cacheDir, QObject* parent)
    : QObject(parent), cacheDir_(std::move(cacheDir)), queue_(std::make_unique<SerialQueue>(QStringLiteral("file-thumbnails"))) {
    // A bare session (a window manager without a desktop) names no icon theme beyond the
    // freedesktop default, which holds no file types: GNOME's theme stands in where installed.
    const auto bare = [](const QString& name) { return name.isEmpty() || name == QLatin1String("hicolor"); };
    if (bare(QIcon::themeName()) && bare(QIcon::fallbackThemeName())) {
        for (const QString& root : QIcon::themeSearchPaths())
            if (QFileInfo::exists(root + QStringLiteral("/Adwaita/index.theme"))) {
                QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
                break;
            }
    }
}

FileIcons::~FileIcons() = default;

namespace {

QImage themeIcon(const QMimeType& type, bool folder, int size) {
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(folder ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    QImage image = icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
    if (image.isNull()) {
        // No icon theme (a bare session): the bundled folder, picture or document symbol, in
        // a grey that reads on either appearance (the picture is kept across theme changes).
        const QString symbol = folder                                    ? QStringLiteral("folder.fill")
                               : type.name().startsWith(QLatin1String("image/")) ? QStringLiteral("photo")
                                                                                : QStringLiteral("doc.fill");
        image = SymbolIcons::image(symbol, size, QColor(0x8a, 0x8f, 0x9c), 2);
    }
    return image;
}

QMimeDatabase& mimeDatabase() {
    static QMimeDatabase db;
    return db;
}

} // namespace

QImage FileIcons::icon(const QString& path, int size) {
    const QString key = path + u'@' + QString::number(size);
    if (auto it = icons_.constFind(key); it != icons_.cend()) return *it;
    const QMimeType type = QFileInfo::exists(path) ? mimeDatabase().mimeTypeForFile(path)
                                                   : mimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QImage image = themeIcon(type, QFileInfo(path).isDir(), size);
    icons_.insert(key, image);
    return image;
}

QImage FileIcons::typeIcon(const QString& mimeName, int size) {
    const QString key = u'=' + mimeName + u'@' + QString::number(size);
    if (auto it = icons_.constFind(key); it != icons_.cend()) return *it;
    const QMimeType type = mimeDatabase().mimeTypeForName(mimeName);
    const QImage image = themeIcon(type, mimeName == QLatin1String("inode/directory"), size);
    icons_.insert(key, image);
    return image;
}

void FileIcons::paint(QPainter& p, const QRectF& square, const QImage& icon, const QImage& thumbnail, double thumbShown) {
    thumbShown = thumbnail.isNull() ? 0 : std::clamp(thumbShown, 0.0, 1.0);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (thumbShown < 1 && !icon.isNull()) {
        p.save();
        p.setOpacity(p.opacity() * (1 - thumbShown));
        p.drawImage(square, monochromeLook() ? Theme::greyImage(icon).value_or(icon) : icon);
        p.restore();
    }
    if (thumbShown > 0) {
        const double side = square.width();
        const QSizeF fitted = QSizeF(thumbnail.size()).scaled(square.size() * (1 - 0.12), Qt::KeepAspectRatio);
        const QRectF at(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
        const double radius = std::max(side * 0.1, 3.0);
        QPainterPath shape;
        shape.addRoundedRect(at, radius, radius);
        p.setOpacity(p.opacity() * thumbShown);
        p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 31));
        p.save();
        p.setClipPath(shape);
        p.drawImage(at, thumbnail);
        p.restore();
        p.setPen(QPen(Theme::ns(QStringLiteral("hairline")), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    p.restore();
}

QString FileIcons::cachedThumbnailPath(const QString& cacheDir, const QString& path, int size) {
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".png");
    return QDir(cacheDir).filePath((size <= 128 ? QStringLiteral("normal/") : QStringLiteral("large/")) + name);
}

qint64 FileIcons::modifiedSeconds(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toSecsSinceEpoch() : -1;
}

bool FileIcons::cacheFileFits(const QImage& cached, qint64 modified) {
    // The cache names the time of the file it was made from; any other time is an older
    // picture (whole seconds, as the thumbnail standard writes them; a fraction is tolerated).
    bool ok = false;
    const double made = cached.text(QStringLiteral("Thumb::MTime")).trimmed().toDouble(&ok);
    return ok && std::isfinite(made) && qint64(std::floor(made)) == modified;
}

QImage FileIcons::thumbnail(const QString& path, int size) {
    const QString key = path + u'@' + QString::number(size);
    const qint64 modified = modifiedSeconds(path);
    // What is known holds for the file as it was then: an edited file is looked at again.
    if (auto it = thumbs_.constFind(key); it != thumbs_.cend()) {
        if (it->modified == modified) return it->image;
        thumbs_.remove(key);
    }
    if (pending_.contains(key)) return {};
    if (auto it = none_.constFind(key); it != none_.cend()) {
        if (*it == modified) return {};
        none_.remove(key);
    }
    const QString cached = cachedThumbnailPath(cacheDir_, path, size * 2);
    if (QFileInfo::exists(cached)) {
        QImage image(cached);
        if (!image.isNull() && cacheFileFits(image, modified)) {
            thumbs_.insert(key, {image, modified});
            return image;
        }
    }
    // Only pictures are made here; other files keep their type's icon.
    if (!mimeDatabase().mimeTypeForFile(path).name().startsWith(QStringLiteral("image/"))) {
        none_.insert(key, modified);
        return {};
    }
    pending_.insert(key);
    QPointer<QObject> self(this);
    const int edge = size * 2;
    queue_->async([self, this, path, key, edge, modified] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid()) reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        SerialQueue::onMain(self, [this, path, key, image, modified] {
            pending_.remove(key);
            if (image.isNull()) {
                none_.insert(key, modified);
                return;
            }
            thumbs_.insert(key, {image, modified});
            ready_.call(path);
        });
    });
    return {};
}

} // namespace vetra
