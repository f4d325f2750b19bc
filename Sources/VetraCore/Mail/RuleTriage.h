#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QList>

namespace vetra {

// Sorting without any language model, from headers and signals alone: failed sender
// authentication is suspicious, bulk and list mail is filed away, the rest is a low-confidence
// FYI whose urgency follows the sender's priority mark. Protected mail still goes through the
// prefilter first. Pure functions.
namespace RuleTriage {

TriageVerdict verdict(const MailMessage& message);
// The rules record of one mail (no prefilter).
TriagedMessage triaged(const MailMessage& message);
// Every mail: the prefilter's verdict where it claims the mail, else the rules record.
QList<TriagedMessage> triage(const QList<MailMessage>& messages);

} // namespace RuleTriage

} // namespace vetra
