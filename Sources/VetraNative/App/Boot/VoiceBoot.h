#pragma once

namespace vetra {

class HomeCardModel;
class HomeService;
struct Proposal;

// Brings up hold-to-talk, now playing and the home service, and gives the assistant its
// hosts.
namespace VoiceBoot {
void start();

void wireMicButton();
void showSpaceHint();
void startNowPlaying();
void installAssistantHosts();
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
