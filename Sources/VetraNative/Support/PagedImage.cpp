#include "VetraNative/Support/PagedImage.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vetra::PagedImage {

namespace {

// The mapping starts with its own length, which its release needs; the pixels start a
// cache line further on.
constexpr qsizetype header = 64;

qsizetype lineBytes(QSize size, QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (qsizetype(size.width()) * bits + 31) / 32 * 4;
}

void release(void* mapping) { ::munmap(mapping, size_t(*static_cast<qsizetype*>(mapping))); }

} // namespace

qsizetype pageBytes() {
    static const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    return page;
}

qsizetype bytes(QSize size, QImage::Format format) {
    if (size.isEmpty() || format == QImage::Format_Invalid) return 0;
    const qsizetype page = pageBytes();
    const qsizetype wanted = header + lineBytes(size, format) * size.height();
    return (wanted + page - 1) / page * page;
}

QImage make(QSize size, QImage::Format format) {
    const qsizetype length = bytes(size, format);
    if (length == 0) return {};
    void* mapping = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return {};
    *static_cast<qsizetype*>(mapping) = length;
    QImage image(static_cast<uchar*>(mapping) + header, size.width(), size.height(), lineBytes(size, format), format,
                 &release, mapping);
    if (image.isNull()) release(mapping);
    return image;
}

} // namespace vetra::PagedImage
