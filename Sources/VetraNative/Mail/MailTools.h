#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

class MailService;
class TileContext;

// The assistant's host over the mail service. The model never approves its own proposals:
// an approval first asks the user on the notch (what and how many, hold to confirm); a "no",
// a card that goes unanswered or a time-out leave everything as it was.
class VoiceMail : public MailHost {
public:
    // Asks the user; true only for a held yes.
    using AskFn = std::function<QCoro::Task<bool>(QString title, QString sub)>;

    VoiceMail(MailService& mail, AskFn ask);

    QCoro::Task<QString> triage(std::optional<int> max) override;
    QCoro::Task<QString> readUrgent() override;
    QCoro::Task<QString> draftReply(QString thread, std::optional<QString> tone) override;
    QCoro::Task<QString> archiveNewsletters() override;
    QCoro::Task<QString> approvePending(QString decision, QString kind) override;

    static inline const QString notApprovedSentence =
        QStringLiteral("You did not approve it, so nothing changed.");

private:
    MailService& mail_;
    AskFn ask_;
};

namespace MailTools {
inline constexpr double askSeconds = 20;
// The notch ask of an approval: a hold-to-confirm card; no, dropped or `askSeconds` without an
// answer is false. Without a notch (no ask hook installed) the answer is false at once.
VoiceMail::AskFn notchAsk(TileContext& ctx, double seconds = askSeconds);
} // namespace MailTools

} // namespace vetra
