#include "VetraNative/Setup/SetupFacts.h"

#include "VetraCore/Bots/BotsBridge.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"

#include <QDir>
#include <QFileInfo>

namespace vetra::SetupFacts {

qint64 countDirs(const QString& path) {
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size();
}

Setup::GrokFact defaultGrokFact() {
    const QString data = Env::home(QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
    Setup::GrokFact fact;
    fact.path = BotsBridgeRules::defaultBridgePath(data);
    fact.isDefault = true;
    fact.appInstalled = false;
    return fact;
}

bool loginItem(VetraStore& store, const LoginItem::Place& place) { return LoginItem::isOn(store, place); }

Setup::Facts collect(const Inputs& inputs) {
    Setup::Facts f;
    f.platform = QStringLiteral("linux");
    f.home = QDir::homePath();
    f.mic = inputs.mic.value_or(Setup::MicAccess::unknown);
    f.speech.binary = inputs.recogniser;
    f.speech.test = inputs.lastListen;
    f.desktopCalendar.calendar = Setup::desktopSourceFact(inputs.calendar);
    f.desktopCalendar.reminders = Setup::desktopSourceFact(inputs.reminders);
    // The same agent homes the session watcher reads, overrides included.
    const QString claudeProjects = Env::claudeHome() + QStringLiteral("/projects");
    const QString codexSessions = Env::codexHome() + QStringLiteral("/sessions");
    f.agents.liveSessions = inputs.liveSessions;
    f.agents.claudeProjects = {claudeProjects, countDirs(claudeProjects)};
    f.agents.codexSessions = {codexSessions, QFileInfo::exists(codexSessions)};
    f.grok = inputs.grok.value_or(defaultGrokFact());
    f.loginItem = loginItem(VetraStore::shared(), LoginItem::defaultPlace());
    f.alexa = inputs.alexa;
    f.silent = inputs.silent;
    return f;
}

} // namespace vetra::SetupFacts
