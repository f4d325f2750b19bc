#pragma once

#include "VetraCore/Mail/LocalMail.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vetra {

// The user's local mail index, read only. A read blocks: callers run it off the main thread.
class LocalMailIndex {
public:
    struct Read {
        std::optional<LocalMailInbox> inbox; // none when the index could not be read
        QString problem;                     // why, in plain words
        bool missing = false;                // there is no index at all
    };
    virtual ~LocalMailIndex() = default;
    // The newest `most` messages tagged inbox received since `sinceMs` (0: any time);
    // `vipTag` marks the important ones.
    virtual Read recent(int most, const QString& vipTag, double sinceMs) = 0;
    // The lower-cased senders of mail the user answered (tagged "replied") since `sinceMs`;
    // none when the index cannot be read.
    virtual std::optional<QSet<QString>> replied(double sinceMs) = 0;
};

// Over notmuch's library and the user's notmuch configuration ($NOTMUCH_CONFIG, else the
// default places under $HOME and $XDG_CONFIG_HOME).
std::unique_ptr<LocalMailIndex> makeNotmuchIndex();
// The same over the library of that name (tests name one that is not there); notmuch's
// library is opened on the first read, not at start, and a missing one reads as a problem.
std::unique_ptr<LocalMailIndex> makeNotmuchIndex(QByteArray library);

} // namespace vetra
