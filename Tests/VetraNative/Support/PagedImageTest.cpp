#include "VetraNative/Support/PagedImage.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vetra;

namespace {

// Whether every page of [at, at + bytes) is mapped in this process.
bool mapped(const void* at, qsizetype bytes) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at) / page * page;
    std::vector<unsigned char> resident(size_t((bytes + qsizetype(page) - 1) / qsizetype(page)) + 1);
    errno = 0;
    return ::mincore(reinterpret_cast<void*>(start), size_t(bytes), resident.data()) == 0;
}

TEST(PagedImage, HoldsWholePagesForItsPixels) {
    const qsizetype page = ::sysconf(_SC_PAGESIZE);
    struct Case {
        QSize size;
        QImage::Format format;
        qsizetype bytes;
    } cases[] = {
        {{0, 0}, QImage::Format_ARGB32_Premultiplied, 0},
        {{10, 0}, QImage::Format_ARGB32_Premultiplied, 0},
        {{10, 10}, QImage::Format_Invalid, 0},
        {{1, 1}, QImage::Format_ARGB32_Premultiplied, page},
        // The pixels and the mapping's own header exactly fill a page, then spill into the next.
        {{int(page - 64) / 4, 1}, QImage::Format_ARGB32_Premultiplied, page},
        {{int(page - 64) / 4 + 1, 1}, QImage::Format_ARGB32_Premultiplied, 2 * page},
        // Rows of a byte a pixel start on four-byte boundaries.
        {{17, 3}, QImage::Format_Grayscale8, page},
        {{480, 48}, QImage::Format_ARGB32_Premultiplied, (64 + 480 * 4 * 48 + page - 1) / page * page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " format " << int(c.format));
        EXPECT_EQ(PagedImage::bytes(c.size, c.format), c.bytes);
        const QImage image = PagedImage::make(c.size, c.format);
        EXPECT_EQ(image.isNull(), c.bytes == 0);
        if (image.isNull()) continue;
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.bytesPerLine() % 4, 0);
        EXPECT_LE(64 + image.sizeInBytes(), c.bytes);
    }
}

// Fresh pages read as transparent; a copy of the image shares its pixels, and the pages go
// back to the system only once the last copy has gone.
TEST(PagedImage, ItsPagesGoWhenTheLastCopyGoes) {
    QImage first = PagedImage::make(QSize(300, 40), QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(first.isNull());
    for (int y = 0; y < first.height(); y += 13)
        for (int x = 0; x < first.width(); x += 17) ASSERT_EQ(first.pixel(x, y), 0u);
    const uchar* pixels = first.constBits();
    const qsizetype bytes = first.sizeInBytes();
    first.setPixel(5, 5, 0xff336699);

    QImage second = first;
    first = QImage();
    ASSERT_TRUE(mapped(pixels, bytes));
    EXPECT_EQ(second.constBits(), pixels);
    EXPECT_EQ(second.pixel(5, 5), 0xff336699u);

    second = QImage();
    EXPECT_FALSE(mapped(pixels, bytes));
    EXPECT_EQ(errno, ENOMEM);
}

} // namespace
