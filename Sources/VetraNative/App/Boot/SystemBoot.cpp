#include "VetraNative/App/Boot/SystemBoot.h"

namespace vetra::SystemBoot {

void start() {
    startPower();
    startDownloads();
    startWeather();
    startGitHub();
}

// Seams: each fills in when its service joins the app.
void startPower() {}
void startDownloads() {}
void startWeather() {}
void startGitHub() {}

} // namespace vetra::SystemBoot
