#pragma once

// The facts of the time engine that the live line reads: the time state itself and the
// rules choosing the one running time the notch shows. The day's events are the day's own
// DayEvent values.

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Time/TimeState.h"
#include "VetraCore/Time/TimeWake.h"
#include "VetraCore/Time/TimeWords.h"
