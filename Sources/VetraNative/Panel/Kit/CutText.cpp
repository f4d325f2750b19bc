#include "VetraNative/Panel/Kit/CutText.h"

#include <QWidget>

namespace vetra {

void tipWhenCut(QWidget* row, const QString& whole, const QString& shown) {
    if (!row) return;
    const QString tip = shown == whole ? QString() : whole;
    if (row->toolTip() != tip) row->setToolTip(tip);
}

} // namespace vetra
