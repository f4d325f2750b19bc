#pragma once

namespace vetra {

// Brings up hold-to-talk, now playing and the home service, and gives the assistant its
// hosts.
namespace VoiceBoot {
void start();

void wireMicButton();
void showSpaceHint();
void startNowPlaying();
void startMusic();
void installAssistantHosts();
void wireHomeCard();
void wireHomeProposals();
void watchHomeConnection();
void watchWake();
void watchSleep();
void refreshHome();
} // namespace VoiceBoot

} // namespace vetra
