#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class HomeService;
class MusicService;
class NowPlayingService;
class SpeechListener;
class TileRegistry;

// Brings up hold-to-talk and gives the assistant its hosts. The assistant's card words and
// its tile checks read the run's tiles.
namespace VoiceBoot {
void start(TileRegistry& tiles);

// Where the assistant reads the agent sessions the app follows; set before start().
void useSessions(std::function<QList<LiveSession>()> sessions);

void startVoiceController();
void wireListeningTest(const std::shared_ptr<SpeechListener>& listener);
void wireMicButton();
void showSpaceHint();
// The run's now-playing service and player (either may be null: no music host) and home
// service (null: no home tools).
void installAssistantHosts(NowPlayingService* nowPlaying, MusicService* music, HomeService* home);
void watchSleep();

} // namespace VoiceBoot

} // namespace vetra
