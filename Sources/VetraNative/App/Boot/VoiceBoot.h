#pragma once

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Support/Subscription.h"

#include <QList>

#include <functional>
#include <memory>

namespace vetra {

class HomeService;
class MusicService;
class NowPlayingService;
class SpeechListener;
class TileRegistry;
class Visibility;
class VoiceController;

// Brings up hold-to-talk and gives the assistant its hosts. The assistant's card words and
// its tile checks read the run's tiles.
namespace VoiceBoot {
// The run's controller, with the control bar's mic and talk-key hint wired to it.
std::unique_ptr<VoiceController> start(TileRegistry& tiles);

std::unique_ptr<VoiceController> makeVoiceController(TileRegistry& tiles);
void wireListeningTest(const std::shared_ptr<SpeechListener>& listener);
void wireMicButton(VoiceController& voice);
void showSpaceHint();
// `sessions` are the agent sessions the app follows (none: the assistant reads none); the
// run's now-playing service and player (either may be null: no music host) and home service
// (null: no home tools).
void installAssistantHosts(VoiceController& voice, TileRegistry& tiles, std::function<QList<LiveSession>()> sessions,
                           NowPlayingService* nowPlaying, MusicService* music, HomeService* home);
// Going to sleep drops any listening at once; cancel what it returns before the controller goes.
Subscription watchSleep(VoiceController& voice, Visibility& visibility);

} // namespace VoiceBoot

} // namespace vetra
