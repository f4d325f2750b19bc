#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class AppServices;
class DayService;
class HomeCardModel;
class HomeService;
class SchedulerService;
class SpeechListener;
class TaskStore;
class TileRegistry;
class UsageService;
struct Proposal;

// Brings up hold-to-talk, now playing and the home service, and gives the assistant its
// hosts. The assistant's card words and its tile checks read the run's tiles; its notes host
// the run's drafts, its usage tool the run's usage meters (none without), and its task, day
// and schedule tools the run's task list, day and scheduler (no day tools without a day, no
// schedule tools without a scheduler).
namespace VoiceBoot {
void start(AppServices& services);

// Where the assistant reads the agent sessions the app follows; set before start().
void useSessions(std::function<QList<LiveSession>()> sessions);

void startVoiceController();
void wireListeningTest(const std::shared_ptr<SpeechListener>& listener);
void wireMicButton();
void showSpaceHint();
void startNowPlaying();
void startMusic();
void installAssistantHosts(AppServices& services);
void wireHomeCard();
void wireHomeProposals();
void watchHomeConnection();
void watchWake();
void watchSleep();
void refreshHome();

// The one home service and Home card of the process.
HomeService& home();
HomeCardModel& homeCard();
// The notch ask of a home proposal: hold to approve, or deny; gone once it is settled.
void askOnNotch(const Proposal& proposal);
} // namespace VoiceBoot

} // namespace vetra
