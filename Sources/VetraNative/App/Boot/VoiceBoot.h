#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class AppServices;
class BarHooks;
class DayService;
class TaskStore;
class TileContext;
class TileRegistry;
class Visibility;
class VoiceController;

// Brings up hold-to-talk and gives the assistant its hosts. The assistant's card words read
// the run's tiles, task list and day, and its tile checks the run's tiles.
namespace VoiceBoot {
// The run's controller, with the run's control bar's mic and talk-key hint connected to it.
std::unique_ptr<VoiceController> start(AppServices& services);

// The controller publishes its listening and level to `bar` (none: to no bar).
std::unique_ptr<VoiceController> makeVoiceController(TileContext& ctx, TileRegistry& tiles, TaskStore* tasks,
                                                     DayService* day, BarHooks* bar);
// The bar's microphone holds and lets go of the assistant's listening.
void wireMicButton(VoiceController& voice, BarHooks& bar);
void showSpaceHint(BarHooks& bar);
// The run's hosts: its notes, mail, usage, tasks, day, scheduler, music and home, each when
// the run has it, and the agent sessions it follows.
void installAssistantHosts(VoiceController& voice, AppServices& services);
// Going to sleep drops any listening at once; cancel what it returns before the controller goes.
Subscription watchSleep(VoiceController& voice, Visibility& visibility);

} // namespace VoiceBoot

} // namespace vetra
