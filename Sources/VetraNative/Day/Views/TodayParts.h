#pragma once

// What the Today tile's source files share.

#include <QString>

class QWidget;

namespace vetra {

class TileContext;
class TodayState;

namespace todayParts {

inline constexpr double toastSeconds = 2.6;
void toast(TileContext& ctx, const QString& text);

// The foot of the day: the quick-add field for to-dos (with the hint of how a text will be
// read) and the new-event button, or the event form while it is open (TodayQuickAdd.cpp).
QWidget* makeQuickAdd(TodayState& state, TileContext& ctx, QWidget* parent);

} // namespace todayParts

} // namespace vetra
