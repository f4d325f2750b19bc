#include "VetraNative/Panel/Kit/PaintedChoices.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vetra {

namespace {

QHash<const QObject*, PaintedChoices>& described() {
    static QHash<const QObject*, PaintedChoices> all;
    return all;
}

const PaintedChoices* choicesOf(const QObject* widget) {
    const auto it = described().constFind(widget);
    return it == described().constEnd() ? nullptr : &*it;
}

class ChoiceAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChoiceAccessible(QWidget* widget, int index) : widget_(widget), index_(index) {}

    bool isValid() const override { return choices() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const PaintedChoices* c = choices();
        return c && t == QAccessible::Name ? c->label(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const PaintedChoices* c = choices();
        if (!c) return {};
        const QRect r = c->rect(index_).toAlignedRect();
        return QRect(widget_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        const PaintedChoices* c = choices();
        return c ? c->each : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const PaintedChoices* c = choices();
        if (!c) {
            s.invalid = true;
            return s;
        }
        const bool on = c->chosen(index_);
        s.selectable = true;
        s.selected = on;
        if (c->each == QAccessible::RadioButton) {
            s.checkable = true;
            s.checked = on;
        }
        s.disabled = !widget_->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        return isValid() && widget_->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && actionNames().contains(name)) choices()->press(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QWidget* widget() const { return widget_; }
    int index() const { return index_; }

private:
    // The choices while this one is still drawn, else none.
    const PaintedChoices* choices() const {
        const PaintedChoices* c = widget_ ? choicesOf(widget_) : nullptr;
        if (!c || !c->drawn() || index_ >= c->count()) return nullptr;
        return c;
    }

    QPointer<QWidget> widget_;
    int index_;
};

class ChoicesAccessible : public QAccessibleWidget {
public:
    ChoicesAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~ChoicesAccessible() override {
        for (const QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return drawn() ? choices()->count() : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (!drawn()) return QAccessibleWidget::child(index);
        if (index < 0 || index >= choices()->count()) return nullptr;
        if (const auto it = ids_.constFind(index); it != ids_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) return known;
        auto* made = new ChoiceAccessible(widget(), index);
        ids_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!drawn()) return QAccessibleWidget::indexOfChild(child);
        const auto* choice = dynamic_cast<const ChoiceAccessible*>(child);
        if (!choice || choice->widget() != widget() || choice->index() >= choices()->count()) return -1;
        return choice->index();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!drawn()) return QAccessibleWidget::childAt(x, y);
        const QPointF at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < choices()->count(); ++i)
            if (choices()->rect(i).contains(at)) return child(i);
        return nullptr;
    }

private:
    const PaintedChoices* choices() const { return choicesOf(widget()); }
    bool drawn() const { return choices() && choices()->drawn(); }
    mutable QHash<int, QAccessible::Id> ids_;
};

QAccessibleInterface* choicesAccessible(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const PaintedChoices* c = choicesOf(object);
    return c ? new ChoicesAccessible(static_cast<QWidget*>(object), c->row) : nullptr;
}

} // namespace

void PaintedChoices::describe(QWidget* widget, PaintedChoices choices) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(choicesAccessible);
        return true;
    }();
    (void)factoryInstalled;
    described().insert(widget, std::move(choices));
    QObject::connect(widget, &QObject::destroyed, [widget] { described().remove(widget); });
}

} // namespace vetra
