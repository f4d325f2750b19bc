#include "VetraCore/Presence/Notice.h"

namespace vetra {

int Notice::subLines() const {
    return waitingFor == WaitReason::approval || waitingFor == WaitReason::answer ? 2 : 1;
}

QString rawValue(Notice::Kind kind) {
    switch (kind) {
    case Notice::Kind::arrival:
        return QStringLiteral("arrival");
    case Notice::Kind::waiting:
        return QStringLiteral("waiting");
    case Notice::Kind::finished:
        return QStringLiteral("finished");
    }
    return {};
}

std::optional<Notice::Kind> parseNoticeKind(const QString& raw) {
    for (auto k : {Notice::Kind::arrival, Notice::Kind::waiting, Notice::Kind::finished})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

} // namespace vetra
