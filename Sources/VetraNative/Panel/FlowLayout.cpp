#include "VetraNative/Panel/FlowLayout.h"

#include "VetraCore/Panel/FlowRows.h"

#include <QWidget>

namespace vetra {

FlowLayout::FlowLayout(double spacing, bool centred, QWidget* parent)
    : QLayout(parent), spacing_(spacing), centred_(centred) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (auto* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QList<QSizeF> FlowLayout::sizes() const {
    QList<QSizeF> out;
    for (auto* item : items_)
        out.append(QSizeF(item->sizeHint()));
    return out;
}

QSize FlowLayout::sizeHint() const { return FlowRows::measure(sizes(), 600, spacing_).toSize(); }

QSize FlowLayout::minimumSize() const {
    QSize least;
    for (auto* item : items_)
        least = least.expandedTo(item->minimumSize());
    return least;
}

int FlowLayout::heightForWidth(int width) const { return int(std::ceil(FlowRows::measure(sizes(), width, spacing_).height())); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto s = sizes();
    const auto at = FlowRows::place(s, rect.width(), spacing_, centred_);
    for (qsizetype i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(QRect((rect.topLeft() + at[i]).toPoint(), s[i].toSize()));
}

} // namespace vetra
