#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <optional>
#include <QString>

namespace vetra {

// A short notice about one agent session for the notch: it started working, it needs the
// user, or it ended.
struct Notice {
    enum class Kind { arrival, waiting, finished };

    Kind kind = Kind::arrival;
    QString id;    // the session's id
    QString title; // the session's folder
    QString sub;   // the second line
    QString color; // the session's colour
    std::optional<WaitReason> waitingFor;
    bool arriving = false; // a waiting notice that also stands for the session's arrival
    QString key;           // the key it was remembered under

    // Lines the second line may take: two for an approval or a question, else one.
    int subLines() const;

    bool operator==(const Notice&) const = default;
};

QString rawValue(Notice::Kind kind);
std::optional<Notice::Kind> parseNoticeKind(const QString& raw);

} // namespace vetra
