#include "VetraNative/App/Boot/SystemBoot.h"

#include "VetraNative/Panel/Tiles/GitHub/GitHubService.h"
#include "VetraNative/System/WeatherService.h"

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

void startWeather() { WeatherService::shared().start(); }
void startGitHub() { GitHubService::shared().start(); }

} // namespace vetra::SystemBoot
