#pragma once

#include <QLayout>
#include <QList>

namespace vetra {

// A layout that wraps its children into lines (see FlowRows): each child keeps its
// preferred size, lines start at the left or are centred.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    FlowLayout(double spacing, bool centred, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> sizes() const;
    QList<QLayoutItem*> items_;
    double spacing_;
    bool centred_;
};

} // namespace vetra
