#include "VetraNative/Panel/Kit/Decorative.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace vetra {

namespace {

constexpr char kDecorative[] = "vetraDecorative";

class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

// Asked for every class of a widget's line, most derived first: the mark decides, whatever
// the class.
QAccessibleInterface* decorativeAccessible(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!isDecorative(widget)) return nullptr;
    return new DecorativeAccessible(widget);
}

} // namespace

void markDecorative(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(decorativeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    if (widget) widget->setProperty(kDecorative, true);
}

bool isDecorative(const QWidget* widget) { return widget && widget->property(kDecorative).toBool(); }

} // namespace vetra
