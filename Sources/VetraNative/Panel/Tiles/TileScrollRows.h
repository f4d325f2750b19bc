#pragma once

#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"

#include <functional>
#include <QMap>
#include <QStringList>

namespace vetra {

// Keeps a list's rows matched to a list of ids, in that order, each row kept by its id: a row
// whose id went leaves with the pop, a new one is made by `make` and comes in with the pop
// (when `pop`, so a list drawn for the first time just shows), a kept one goes to `update`.
template <class Row>
void syncTileRows(TileScroll* scroll, QMap<QString, Row*>& rows, const QStringList& ids, bool pop,
                  const std::function<Row*(qsizetype index)>& make, const std::function<void(qsizetype index, Row*)>& update) {
    for (auto it = rows.begin(); it != rows.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        scroll->removeRow(it.value());
        popOut(it.value());
        it = rows.erase(it);
    }
    QList<QWidget*> order;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Row* row = rows.value(ids[i]);
        if (!row) {
            row = make(i);
            rows.insert(ids[i], row);
            scroll->insertRow(i, row);
            row->show();
            if (pop) popIn(row);
        } else if (update) {
            update(i, row);
        }
        order.append(row);
    }
    // A changed order (an alarm whose time was edited) moves the kept rows.
    if (scroll->rows() != order)
        for (qsizetype i = 0; i < order.size(); ++i) {
            scroll->removeRow(order[i]);
            scroll->insertRow(i, order[i]);
        }
}

} // namespace vetra
