#pragma once

#include <QString>

namespace vetra {

// Starting another app through GIO: by its desktop entry id, or the default app of a link
// scheme (x-scheme-handler/<scheme>) with no link. False when there is no such app or it did
// not start.
namespace DesktopApps {

bool launch(const QString& desktopId);
bool launchSchemeHandler(const QString& scheme);

} // namespace DesktopApps

} // namespace vetra
