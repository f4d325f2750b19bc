// Thumbnails of real picture files, from a real freedesktop cache folder and made on the
// worker queue: a cached one counts only for the file's time it names, and an edited
// picture is drawn again.
#include "VetraNative/Shelf/FileIcons.h"

#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

using namespace vetra;
using test::waitFor;

namespace {

QImage filled(QColor colour, int size = 64) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Writes a picture and gives it the modification time `at` (seconds since the epoch).
void writePicture(const QString& path, QColor colour, qint64 at) {
    ASSERT_TRUE(filled(colour).save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(at), QFileDevice::FileModificationTime));
}

// A cache entry as a desktop's thumbnailer writes it, with the time it names.
void writeCached(const QString& path, QColor colour, const std::optional<QString>& mtime) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image = filled(colour, 88);
    if (mtime) image.setText(QStringLiteral("Thumb::MTime"), *mtime);
    ASSERT_TRUE(image.save(path, "PNG"));
}

QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

} // namespace

TEST(FileIcons, ACachedThumbnailCountsOnlyForTheTimeItNames) {
    const qint64 at = 1'700'000'000;
    struct Case {
        const char* what;
        std::optional<QString> mtime;
        bool used;
    };
    const Case cases[] = {
        {"the file's time", QString::number(at), true},
        {"the file's time with a fraction", QString::number(at) + QStringLiteral(".25"), true},
        {"an older time: the picture was edited since", QString::number(at - 100), false},
        {"no time", std::nullopt, false},
        {"not a number", QStringLiteral("yesterday"), false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString picture = dir.file(QStringLiteral("sunset.png"));
        writePicture(picture, Qt::red, at);
        const QString cache = dir.file(QStringLiteral("thumbnails"));
        writeCached(FileIcons::cachedThumbnailPath(cache, picture, 88), Qt::green, c.mtime);
        FileIcons icons(cache);
        const QImage first = icons.thumbnail(picture, 44);
        if (c.used) {
            ASSERT_FALSE(first.isNull()) << c.what;
            EXPECT_EQ(centre(first), QColor(Qt::green)) << c.what;
            continue;
        }
        EXPECT_TRUE(first.isNull()) << c.what << ": made from the picture instead";
        QImage made;
        ASSERT_TRUE(waitFor([&] { return !(made = icons.thumbnail(picture, 44)).isNull(); })) << c.what;
        EXPECT_EQ(centre(made), QColor(Qt::red)) << c.what;
    }
}

TEST(FileIcons, AnEditedPictureGetsANewThumbnail) {
    test::TempDir dir;
    const QString picture = dir.file(QStringLiteral("sketch.png"));
    writePicture(picture, Qt::red, 1'700'000'000);
    FileIcons icons(dir.file(QStringLiteral("thumbnails")));
    int ready = 0;
    const Subscription heard = icons.addListener([&](const QString& path) { ready += path == picture; });
    QImage shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = icons.thumbnail(picture, 44)).isNull(); }));
    EXPECT_EQ(centre(shown), QColor(Qt::red));
    EXPECT_EQ(centre(icons.thumbnail(picture, 44)), QColor(Qt::red)) << "kept while the file is the same";

    writePicture(picture, Qt::blue, 1'700'000'060);
    ASSERT_TRUE(waitFor([&] {
        shown = icons.thumbnail(picture, 44);
        return !shown.isNull() && centre(shown) == QColor(Qt::blue);
    }));
    EXPECT_EQ(ready, 2) << "the listeners hear of the new one";
}
