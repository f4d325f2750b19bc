#pragma once

#include "VetraCore/Sessions/HeldAsks.h"

namespace vetra::test {

// An ask the app holds for a Claude Code session, as the approval service hands it out.
inline HeldAsk heldAsk(int requestId, const char* session, const char* tool) {
    HeldAsk a;
    a.requestId = requestId;
    a.session = QString::fromUtf8(session);
    a.tool = QString::fromUtf8(tool);
    a.agent = AgentKind::claude;
    return a;
}

} // namespace vetra::test
