#pragma once

#include "VetraCore/Day/DayTypes.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Shell/LoginItem.h"

#include <optional>

namespace vetra {

class VetraStore;

// Gathers the facts of this machine the setup rows read. Everything here reads the disk and
// the environment only (through Env); the answers of outside sources (the smart-speaker fact,
// the last listening test) come in as inputs, with the checks whose source never answered in
// `silent`.
namespace SetupFacts {

struct Inputs {
    qint64 liveSessions = 0;
    std::optional<Setup::ListenTest> lastListen;
    std::optional<Setup::AlexaFact> alexa;
    QList<Setup::SystemRowId> silent;
    std::optional<Setup::GrokFact> grok; // the bots feature's own fact, when it exists
    // The microphone as the sound server sees it (the welcome's permission check); unknown
    // when it was not asked or did not answer.
    std::optional<Setup::MicAccess> mic;
    // What the day last read of the desktop's calendar store, and the speech model the
    // recogniser runs: the same facts the welcome and the capability report show.
    std::optional<DaySourceStatus> calendar;
    std::optional<DaySourceStatus> reminders;
    std::optional<QString> recogniser;
};

Setup::Facts collect(const Inputs& inputs);
// How many entries of the folder are folders themselves; 0 when it cannot be listed.
qint64 countDirs(const QString& path);
// The Grok Bot fact when the bots hub gives none (its hook is not installed, or it did not
// answer in time): the default bridge file and no app installed.
Setup::GrokFact defaultGrokFact();
// Whether the app opens at login, as the tray menu shows it: the stored choice, or the
// desktop's autostart entry when the user never chose.
bool loginItem(VetraStore& store, const LoginItem::Place& place);

} // namespace SetupFacts

} // namespace vetra
