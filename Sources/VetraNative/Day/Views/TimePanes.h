#pragma once

// The Time tile's panes as its two source files share them: the base of every pane, and the
// alarm mode's list, editor and footer row (TimeAlarms.cpp).

#include "VetraCore/Time/TimeState.h"

#include <QWidget>

namespace vetra {

class AlarmDraft;
class TileContext;
class TimeEngine;

namespace timePanes {

// One pane of the tile's body: drawn again from the state on every change and, while its
// clock runs, at every tick.
class Pane : public QWidget {
public:
    using QWidget::QWidget;
    virtual void refresh(const TimeState& state, double now) = 0;
};

Pane* makeAlarmsPane(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent);
Pane* makeAlarmEditor(AlarmDraft& draft, TileContext& ctx, QWidget* parent);
// The footer row of the alarm mode: the next alarm and "New alarm", or while editing when
// the draft would ring, Cancel and Save.
QWidget* makeAlarmFoot(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent);

} // namespace timePanes

} // namespace vetra
