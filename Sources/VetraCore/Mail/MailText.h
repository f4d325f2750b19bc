#pragma once

#include "VetraCore/Mail/MailModel.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vetra {

// The fixed sentences, labels and small settings the mail tile and the mail service share.
namespace MailText {

struct Section {
    QString key;
    QString label;
    bool operator==(const Section&) const = default;
};

inline const QString demoKey = QStringLiteral("mailDemoInbox");
inline const QString needsKeyLine = QStringLiteral("Add an Anthropic key in Setup to draft replies.");
inline const QString rulesLine = QStringLiteral(
    "Sorted by simple rules on this computer. No model has read these mails and Pindle will not draft "
    "or change anything.");
inline const QString keyRow = QStringLiteral("anthropic");
inline constexpr double lookbackHours = 24;
inline const QString privacyLine = QStringLiteral(
    "Sender, subject and body of ordinary mail go to Anthropic for triage. OTP, bank and UPI mail "
    "is sorted on this machine and never sent anywhere.");

// The dashboard's sections in display order; the keys are the dashboard's list names.
const QList<Section>& sections();
// The label of an urgency chip.
const QMap<Urgency, QString>& urgencyLabel();

} // namespace MailText

} // namespace vetra
