#pragma once

#include <functional>
#include <QAbstractButton>

namespace vetra {

class PressStyle;
class TileScroll;

// One match of a tile's search list (a city, a place): a pressable row with a leading symbol
// in an ink of its own, the name and an optional detail line, on a "veil" rounded rectangle
// while it is the picked one. The pointer coming over it calls `hovered`, so the pick follows
// the pointer as the arrow keys move it.
class TileMatchRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QString symbolInk;
        QSizeF symbolSize;
        double padX = 6; // space at the sides
        double padY = 4; // space above and below
    };
    TileMatchRow(const Look& look, const QString& name, const QString& detail, bool on, std::function<void()> action,
                 std::function<void()> hovered, QWidget* parent = nullptr);
    void setOn(bool on);
    bool on() const { return on_; }
    const QString& name() const { return name_; }
    const QString& detail() const { return detail_; }
    QSize sizeHint() const override;
    // Lights row `pick` of a list's match rows (and puts the others out); when the light moved
    // (the arrow keys), the list scrolls just far enough to show the lit row.
    static void light(TileScroll* scroll, const QList<QWidget*>& rows, int pick);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
    QString name_, detail_;
    bool on_;
    std::function<void()> hovered_;
    PressStyle* press_;
};

} // namespace vetra
