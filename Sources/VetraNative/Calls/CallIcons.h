#pragma once

#include "VetraCore/Calls/CallModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <QImage>

namespace vetra {

// The pictures of a call, for the pill's live line and the call peek.
namespace CallIcons {

// The app's icon, a web call's site icon with the browser as a badge, or the phone symbol.
std::shared_ptr<const QImage> forCall(const std::optional<CallState>& call);
// The call-app icon lookup (a desktop entry's icon through the icon theme); replaceable in tests.
std::function<QImage(const QString& appId)>& appIcon();

} // namespace CallIcons

} // namespace vetra
