#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace vetra {

// Opens a link of a note (a web, mail or Obsidian link) with the desktop's default handler,
// only after Markdown::safeHref accepts it and it parses as a URL; anything else (a local
// file, plain text, another scheme) opens nothing.
namespace WorkOpen {

// True when the link was handed to the opener and the opener took it.
bool url(const QString& link);

// What finally opens a checked link: the desktop's opener by default; tests replace it.
using Opener = std::function<bool(const QUrl& url)>;
Opener& opener();

} // namespace WorkOpen

} // namespace vetra
