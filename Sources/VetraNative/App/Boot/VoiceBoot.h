#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class HomeCardModel;
class HomeService;
class MusicService;
class NowPlayingService;
class SpeechListener;
class TileRegistry;
struct Proposal;

// Brings up hold-to-talk and the home service, and gives the assistant its hosts. The
// assistant's card words and its tile checks read the run's tiles.
namespace VoiceBoot {
void start(TileRegistry& tiles);
// The home card, its proposals on the notch, the hub's connection and wake, then a refresh.
void startHome();

// Where the assistant reads the agent sessions the app follows; set before start().
void useSessions(std::function<QList<LiveSession>()> sessions);

void startVoiceController();
void wireListeningTest(const std::shared_ptr<SpeechListener>& listener);
void wireMicButton();
void showSpaceHint();
// The run's now-playing service and player (either may be null: no music host).
void installAssistantHosts(NowPlayingService* nowPlaying, MusicService* music);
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
