#pragma once

#include <QImage>
#include <QSize>

namespace vetra {

// Images whose pixels lie in whole pages of their own, outside the heap. Pictures kept for a
// while share the heap with small allocations that outlive them; once the pictures go, those
// leave the freed room in pieces too small for the heap to hand back, and the process keeps
// it. Pages of their own go back to the system the moment the last copy of the image goes.
namespace PagedImage {

// An image of `size` in `format` over fresh pages, which read as zero (transparent, in a
// premultiplied format). Null when the size is empty or the system refuses the pages.
QImage make(QSize size, QImage::Format format);

// The bytes of pages such an image holds, or 0 for an empty size.
qsizetype bytes(QSize size, QImage::Format format);

// The system's page, in bytes.
qsizetype pageBytes();

} // namespace PagedImage

} // namespace vetra
