#include "VetraNative/Shelf/ShelfFile.h"

#include "VetraCore/Shelf/ShelfModel.h"

namespace vetra {

QList<ShelfFile> ShelfFile::all(ShelfModel& shelf) {
    QList<ShelfFile> out;
    const QList<ShelfItem> items = shelf.items(); // resolving may refresh the records
    for (const ShelfItem& item : items)
        out << ShelfFile{item.id, item.name, shelf.url(item)};
    return out;
}

} // namespace vetra
