#include "VetraNative/App/Boot/VoiceBoot.h"

namespace vetra::VoiceBoot {

void start() {
    wireMicButton();
    showSpaceHint();
    startNowPlaying();
    installAssistantHosts();
    wireHomeCard();
    wireHomeProposals();
    watchHomeConnection();
    watchWake();
    watchSleep();
    refreshHome();
}

// Seams: each fills in when its service joins the app.
void wireMicButton() {}
void showSpaceHint() {}
void startNowPlaying() {}
void installAssistantHosts() {}
void wireHomeCard() {}
void wireHomeProposals() {}
void watchHomeConnection() {}
void watchWake() {}
void watchSleep() {}
void refreshHome() {}

} // namespace vetra::VoiceBoot
