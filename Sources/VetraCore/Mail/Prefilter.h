#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// Mail that must never leave the machine: one-time codes and PINs, bank account notices, card
// statements and UPI payment notices. Fixed patterns and a list of bank and payment senders
// recognise it; its verdict is written here with a fixed summary, and every triage path asks
// this first. Pure functions; the patterns compile once, on first use, from any thread.
namespace Prefilter {

enum class Reason { otp, bank, card_statement, upi };
QString rawValue(Reason reason);
std::optional<Reason> parseReason(const QString& text);

struct Classification {
    Reason reason = Reason::otp;
    QString rule; // which test matched, for diagnostics only
    bool operator==(const Classification&) const = default;
};

// The regular-expression fragments of the bank and payment senders, in their fixed order.
const QStringList& bankSenders();
// The handle suffixes of UPI payment addresses, as one alternation.
const QString& upiHandleSuffixes();
const QMap<Reason, QString>& localSummary();

std::optional<Classification> classify(const MailMessage& message);
TriagedMessage localVerdict(const MailMessage& message, const Classification& classification);
// Every run of 4 to 12 digits masked with as many "*".
QString redactCodes(const QString& text);

} // namespace Prefilter

} // namespace vetra
