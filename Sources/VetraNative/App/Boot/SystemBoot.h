#pragma once

namespace vetra {

// Starts power, downloads, weather and GitHub.
namespace SystemBoot {
void start();

void startPower();
void startDownloads();
void startWeather();
void startGitHub();
} // namespace SystemBoot

} // namespace vetra
