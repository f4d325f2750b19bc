#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"
#include "VetraCore/Assistant/Persona.h"
#include "VetraCore/Assistant/ToolRegistry.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vetra {

// The tool bindings: every catalog tool whose host is given becomes a registration that reads
// its arguments, calls its host and answers one fixed sentence. Side effects on the computer
// (a shell command, a link, an app) wait for the person's yes through the machine host.
namespace AssistantTools {

inline constexpr int maxShellChars = 80;
inline constexpr int maxShellOutput = 1500;
// A link longer than this cannot be read whole on the notch, so it is not offered for a yes.
inline constexpr int maxLinkChars = 120;

struct Install {
    AssistantHosts hosts;
    std::shared_ptr<MachineHost> machine;
    std::shared_ptr<RoastStore> roast;
    std::function<void(RoastLevel)> onRoastChanged;
    QString home;                // the default working folder of a coding agent
    std::function<double()> now; // ms since 1970
};

// The registrations of the given hosts, in the order the model is offered them.
QList<ToolRegistration> registrations(const Install& install);
// Hands them to the registry in one batch (the caller clears it first).
void registerAll(ToolRegistry& registry, const Install& install);

// A first filter only: a command it lets through still needs the person's yes.
bool isDangerous(const QString& command);
QString shellResult(const QString& output, int exit);
QCoro::Task<StandingState> standing(AssistantHosts hosts, double now);
QString statusSentence(const StandingState& state, const QList<AgentRun>& runs, double now);

} // namespace AssistantTools

} // namespace vetra
