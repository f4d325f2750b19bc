#pragma once

namespace vetra {

// Starts the clipboard watcher with its play-link ask.
namespace ShelfBoot {
void start();

void wirePlayLinkAsk();
void startClipboardWatcher();
} // namespace ShelfBoot

} // namespace vetra
