#include "VetraNative/App/KeyMenu.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace vetra::KeyMenu {

QList<KeyMenuSection> build() {
    return {
        {QStringLiteral("Pindle"),
         {{QStringLiteral("Quit Pindle"), QStringLiteral("terminate"), QKeySequence::Quit},
          {QStringLiteral("Close Window"), QStringLiteral("performClose"), QKeySequence::Close}}},
        {QStringLiteral("Edit"),
         {{QStringLiteral("Cut"), QStringLiteral("cut"), QKeySequence::Cut},
          {QStringLiteral("Copy"), QStringLiteral("copy"), QKeySequence::Copy},
          {QStringLiteral("Paste"), QStringLiteral("paste"), QKeySequence::Paste},
          {QStringLiteral("Select All"), QStringLiteral("selectAll"), QKeySequence::SelectAll}}},
    };
}

QList<QAction*> actions(QObject* owner) {
    QList<QAction*> out;
    for (const KeyMenuSection& section : build()) {
        for (const KeyMenuItem& item : section.items) {
            auto* action = new QAction(item.title, owner);
            action->setShortcut(item.key);
            action->setShortcutContext(Qt::WindowShortcut);
            const QString name = item.action;
            QObject::connect(action, &QAction::triggered, action, [name] {
                if (name == QLatin1String("terminate")) {
                    QCoreApplication::quit();
                } else if (name == QLatin1String("performClose")) {
                    if (QWidget* window = QApplication::activeWindow()) window->close();
                } else if (QWidget* focus = QApplication::focusWidget()) {
                    // Text fields have these as slots; other widgets simply do not answer.
                    QMetaObject::invokeMethod(focus, name.toLatin1().constData());
                }
            });
            out << action;
        }
    }
    return out;
}

} // namespace vetra::KeyMenu
