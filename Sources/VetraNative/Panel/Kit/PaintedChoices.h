#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <functional>

class QWidget;

namespace vetra {

// A widget that paints a row of choices itself (segmented pills, the bar's screen toggle)
// gives them to assistive technology through this: each choice a child of its own with its
// words, whether it is the one chosen, where it sits and a press that picks it as a click
// does. The widget asks nothing of its readers; they ask it afresh each time.
struct PaintedChoices {
    // False while a platform control stands in and speaks for itself.
    std::function<bool()> drawn;
    std::function<int()> count;
    std::function<QString(int)> label;
    std::function<bool(int)> chosen;
    // In the widget's coordinates.
    std::function<QRectF(int)> rect;
    std::function<void(int)> press;
    QAccessible::Role row = QAccessible::Grouping;
    QAccessible::Role each = QAccessible::RadioButton;

    // Called in the widget's constructor, before anything asks for its accessible form.
    static void describe(QWidget* widget, PaintedChoices choices);
};

} // namespace vetra
