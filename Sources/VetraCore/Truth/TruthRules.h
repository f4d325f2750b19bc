#pragma once

#include "VetraCore/Truth/TruthReport.h"
#include "VetraCore/Truth/TruthSignals.h"

namespace vetra::Truth {

// The web host of the GitHub profile named in the GitHub sentence, and of the console where
// an Anthropic key is made.
inline const QString githubHost = QStringLiteral("github.com");
inline const QString anthropicConsoleHost = QStringLiteral("console.anthropic.com");

// The twelve rows of the report, in Id order, each rated from the signals alone: live only
// when a real source is connected or was found, demo only when a sample is switched on,
// otherwise not set up. `home` only shortens paths; `now` only dates the last sync.
QList<Capability> derive(const Signals& in, const QString& home, double now);
// The rows with their summary line, the time and the names of the inputs that failed.
Report report(const Signals& in, const QStringList& degraded, const QString& home, double now);

} // namespace vetra::Truth
