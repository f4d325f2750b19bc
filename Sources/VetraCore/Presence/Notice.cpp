#include "VetraCore/Presence/Notice.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

int Notice::subLines() const {
    return waitingFor == WaitReason::approval || waitingFor == WaitReason::answer ? 2 : 1;
}

namespace {
constexpr EnumRow<Notice::Kind> kKinds[] = {{Notice::Kind::arrival, "arrival"},
                                            {Notice::Kind::waiting, "waiting"},
                                            {Notice::Kind::finished, "finished"}};
} // namespace

QString rawValue(Notice::Kind kind) { return rawText(kKinds, kind); }
std::optional<Notice::Kind> parseNoticeKind(const QString& raw) { return parseText(kKinds, raw); }

} // namespace vetra
