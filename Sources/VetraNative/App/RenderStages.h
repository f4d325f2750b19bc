#pragma once

#include "VetraCore/Mail/LocalMail.h"
#include "VetraCore/Mail/MailView.h"

#include <QString>
#include <optional>

namespace vetra {

// Still-picture runs: a directory given through the environment turns each on. An empty
// value still counts; only a missing variable means the run is not of that kind.
namespace RenderHarness {
std::optional<QString> dir(); // VETRA_RENDER
}
namespace Capture {
std::optional<QString> dir(); // VETRA_CAPTURE
}
namespace LiveShots {
std::optional<QString> dir(); // VETRA_LIVESHOT
}
// A render or capture run.
bool isStillRun();

// The fixed sample inboxes the mail tiles show in still pictures.
namespace RenderStages {
// Decodes a mail view; a sample that does not fit writes one "mail stage: " line to
// standard error (log switch or not) and gives nothing.
std::optional<MailView> view(const JSONObject& object);
JSONObject inboxJSON();
std::optional<MailView> inbox();
LocalMailInbox localInbox(double nowMs);
} // namespace RenderStages

} // namespace vetra
