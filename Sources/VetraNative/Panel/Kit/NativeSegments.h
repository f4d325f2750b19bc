#pragma once

#include "VetraNative/Theme/Theme.h"

#include <QCheckBox>
#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QToolButton;

namespace vetra {

// One choice of a segmented picker: the value handed back and the label shown.
using SegmentOption = QPair<QString, QString>;

// The platform's segmented picker for the native skin. What shows as chosen follows the
// selection the caller passes; a pick only calls `pick` with the chosen value.
class NativeSegments : public QWidget {
    Q_OBJECT
public:
    NativeSegments(QList<SegmentOption> options, std::optional<QString> selection, bool compact,
                   std::function<void(const QString&)> pick, QWidget* parent = nullptr);
    void setSelection(std::optional<QString> selection);
    std::optional<QString> selection() const { return selection_; }
    bool compact() const { return compact_; }
    QList<QToolButton*> segments() const { return segments_; }

private:
    void show(std::optional<QString> selection);
    QList<SegmentOption> options_;
    std::optional<QString> selection_;
    bool compact_;
    std::function<void(const QString&)> pick_;
    QList<QToolButton*> segments_;
};

// The platform's on/off switch, tinted with the desktop accent; flipping it writes the new
// value through `setOn` and nothing else. The label is its accessible name.
class NativeSwitch : public QCheckBox {
    Q_OBJECT
public:
    NativeSwitch(const QString& label, std::function<bool()> isOn, std::function<void(bool)> setOn,
                 QWidget* parent = nullptr);
    // Shows the bound value again (after the owner changed it).
    void sync();

private:
    std::function<bool()> isOn_;
    std::function<void(bool)> setOn_;
};

// A drawn look of the same picker, for renders that cannot show platform controls: a
// capsule in "veil" with the chosen label on a "tab-on" capsule.
namespace SegmentLook {
QSizeF size(const QList<SegmentOption>& options, bool compact);
void paint(QPainter& painter, const QPointF& origin, const QList<SegmentOption>& options,
           const std::optional<QString>& selection, bool compact, ThemeName scheme);
} // namespace SegmentLook

} // namespace vetra
