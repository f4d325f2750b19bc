#include "VetraNative/Support/GiveBack.h"

#include <QPixmapCache>

#include <malloc.h>

namespace vetra::GiveBack {

void now() {
    QPixmapCache::clear();
    // Freed pictures leave the heap's top and its arenas full of free pages that glibc keeps
    // for the next allocation unless asked.
    ::malloc_trim(0);
}

} // namespace vetra::GiveBack
