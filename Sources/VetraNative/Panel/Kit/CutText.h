#pragma once

#include <QString>

class QWidget;

namespace vetra {

// A row that cuts its text to the width says on hover what it holds: the widget's tooltip is
// the whole text while the shown one is cut short, and nothing once it fits. Rows call it
// where they cut, so the tip follows every new width and text.
void tipWhenCut(QWidget* row, const QString& whole, const QString& shown);

} // namespace vetra
