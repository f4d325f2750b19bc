#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;

namespace vetra {

// The app's own key equivalents (quit, close, and the edit keys for text fields). There is
// no global menu bar on Linux desktops, so they become actions that windows of the app
// take on as application-wide shortcuts.
struct KeyMenuItem {
    QString title;
    QString action; // "terminate", "performClose", "cut", "copy", "paste", "selectAll"
    QKeySequence key;
};

struct KeyMenuSection {
    QString title;
    QList<KeyMenuItem> items;
};

namespace KeyMenu {
QList<KeyMenuSection> build();
// Actions for every item, parented to `owner`; windows add them with addActions().
QList<QAction*> actions(QObject* owner);
} // namespace KeyMenu

} // namespace vetra
