#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class BarHooks;
class BotsHub;
class Connections;
class DayService;
class HomeService;
class MailService;
class MusicService;
class NoteDrafts;
class NowPlayingService;
class SchedulerService;
class TaskStore;
class TileContext;
class TileRegistry;
class TimeEngine;
class UsageService;
class Visibility;
class VoiceController;

// Brings up hold-to-talk with the assistant's hosts. The assistant's card words read the
// run's tiles, task list and day, and its tile checks the run's tiles.
namespace VoiceWiring {
// The run's services the assistant reaches; each pointer may be none when the run has no
// such feature, except the panel's context, its tiles and the task list.
struct Services {
    TileContext* ctx = nullptr;
    TileRegistry* tiles = nullptr;
    TaskStore* tasks = nullptr;
    BarHooks* bar = nullptr;
    DayService* day = nullptr;
    SchedulerService* scheduler = nullptr;
    TimeEngine* time = nullptr;
    NoteDrafts* noteDrafts = nullptr;
    MailService* mail = nullptr;
    BotsHub* bots = nullptr;
    // The run's connections hub: the assistant's key and its connections tools; none, no key.
    Connections* connections = nullptr;
    UsageService* usage = nullptr;
    NowPlayingService* nowPlaying = nullptr;
    MusicService* music = nullptr;
    HomeService* home = nullptr;
    // The agent sessions the app follows.
    std::function<QList<LiveSession>()> sessions;
};

// The run's controller with the hosts of the features the run has: its notes, mail, usage,
// tasks, day, scheduler, music and home, and the agent sessions it follows; the run's control
// bar's mic and talk-key hint are connected to it.
std::unique_ptr<VoiceController> start(const Services& services);

// The bar's microphone holds and lets go of the assistant's listening.
void wireMicButton(VoiceController& voice, BarHooks& bar);
void showSpaceHint(BarHooks& bar);
// Going to sleep drops any listening at once; cancel what it returns before the controller goes.
Subscription watchSleep(VoiceController& voice, Visibility& visibility);

} // namespace VoiceWiring

} // namespace vetra
