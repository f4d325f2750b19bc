#pragma once

#include "VetraCore/Mail/LocalMail.h"
#include "VetraCore/Mail/MailView.h"

#include <QString>
#include <optional>

namespace vetra {

// The fixed sample inboxes: what the mail tiles show, dimmed, behind their empty states, and
// what still pictures of the tiles are made from. Made-up people only.
namespace RenderStages {
// Decodes a mail view; a sample that does not fit writes one "mail stage: " line to
// standard error (log switch or not) and gives nothing.
std::optional<MailView> view(const JSONObject& object);
JSONObject inboxJSON();
std::optional<MailView> inbox();
// The local inbox's sample: unread 7 (a fixed figure) and five messages received so many
// minutes before `nowMs`.
LocalMailInbox localInbox(double nowMs);
} // namespace RenderStages

} // namespace vetra
