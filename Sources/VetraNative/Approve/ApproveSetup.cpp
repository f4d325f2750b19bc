#include "VetraNative/Approve/ApproveSetup.h"

#include "VetraNative/Shell/Installation.h"
#include "VetraNative/Support/BuildInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vetra {

namespace {

QString display(ApproveWire::Agent agent) { return QString::fromUtf8(ApproveWire::displayName(agent)); }

bool executableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

ApproveSetup::Deps ApproveSetup::systemDeps() {
    Deps deps;
    deps.home = QDir::homePath();
    // The folder of this copy's programs: <prefix>/bin when it runs installed.
    deps.helperPath = [] { return findHelper(Installation::current().folder); };
    // A hook tool is the app's when the app's program beside it carries the app's build
    // section; the tool itself is read, never run.
    deps.ownerOf = [](const QString& tool) -> std::optional<Owner> {
        const QFileInfo info(tool);
        const std::optional<qint64> build =
            Installation::buildOf(info.absolutePath() + QLatin1Char('/') + QLatin1String(Installation::programName));
        if (!build) return std::nullopt;
        return Owner{*build, Installation::resolve(info.absoluteFilePath()).installed};
    };
    deps.self = {BuildInfo::build(), Installation::current().installed};
    return deps;
}

ApproveSetup::ApproveSetup(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

std::optional<ApproveSetup::State> ApproveSetup::state(Agent agent) const {
    const auto it = states_.find(agent);
    if (it == states_.end()) return std::nullopt;
    return it->second;
}

std::optional<ApproveSetup::Result> ApproveSetup::message(Agent agent) const {
    const auto it = messages_.find(agent);
    if (it == messages_.end()) return std::nullopt;
    return it->second;
}

HookConfig::Target ApproveSetup::target(Agent agent) const { return HookConfig::Target::of(agent, deps_.home); }

void ApproveSetup::refresh(Agent agent) {
    states_[agent] = HookInstaller::state(target(agent));
    emit changed();
}

void ApproveSetup::turnOn(Agent agent) {
    const std::optional<QString> helper = deps_.helperPath ? deps_.helperPath() : std::nullopt;
    if (!helper) {
        messages_[agent] = {false, QStringLiteral("The helper is missing from this copy of Pindle."), false};
        emit changed();
        return;
    }
    if (!deps_.confirm || !deps_.confirm(question(agent, deps_.home))) return;
    const HookConfig::Target t = target(agent);
    apply(agent,
          QStringLiteral("Added. It takes effect in ") + display(agent) + QStringLiteral(" sessions started from now."),
          [&] { HookInstaller::install(t, *helper); });
}

QList<ApproveSetup::Agent> ApproveSetup::repair() {
    QList<Agent> repaired;
    const std::optional<QString> helper = deps_.helperPath ? deps_.helperPath() : std::nullopt;
    if (!helper) return repaired;
    const auto stale = [&](const QString& command) {
        const std::optional<QString> old = HookConfig::helperOf(command);
        // A command in a form of its own is the user's business.
        if (!old) return false;
        if (QDir::cleanPath(*old) == QDir::cleanPath(*helper)) return false;
        if (!executableFile(*old)) return true;
        const std::optional<Owner> owner = deps_.ownerOf ? deps_.ownerOf(*old) : std::nullopt;
        return owner && givesWay(*owner, deps_.self);
    };
    for (const HookConfig::Target& t : HookConfig::Target::all(deps_.home)) {
        QFile file(t.path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList commands = HookConfig::installedCommands(file.readAll(), t);
        file.close();
        if (commands.isEmpty() || !std::all_of(commands.begin(), commands.end(), stale)) continue;
        try {
            HookInstaller::install(t, *helper);
            repaired << t.agent;
            // One line on the agent's row; the log names the paths.
            messages_[t.agent] = {true, QStringLiteral("Moved to this copy's helper; the old one was gone or older."),
                                  false};
            VLOG(QStringLiteral("approve: the %1 hook now runs %2").arg(display(t.agent), *helper));
        } catch (const HookConfig::Failure&) {
        } catch (const HookInstaller::Error& error) {
            VLOG(QStringLiteral("approve: cannot repair the %1 hook: %2").arg(display(t.agent), error.reason));
        }
        states_[t.agent] = HookInstaller::state(t);
    }
    if (!repaired.isEmpty()) emit changed();
    return repaired;
}

bool ApproveSetup::givesWay(const Owner& owner, const Owner& self) {
    if (owner.build != self.build) return owner.build < self.build;
    // Of one build, the installed copy is the one that stays.
    return !owner.installed && self.installed;
}

void ApproveSetup::turnOff(Agent agent) {
    const HookConfig::Target t = target(agent);
    apply(agent, QStringLiteral("Removed. ") + display(agent) + QStringLiteral(" asks only in its terminal again."),
          [&] { HookInstaller::remove(t); });
}

void ApproveSetup::apply(Agent agent, const QString& success, const std::function<void()>& change) {
    try {
        change();
        messages_[agent] = {true, success, false};
    } catch (const HookConfig::Failure& failure) {
        messages_[agent] = {false,
                            tilde(failure.path, deps_.home) +
                                QStringLiteral(" is not JSON Pindle can safely edit. Nothing was changed."),
                            false};
    } catch (const HookInstaller::Error& error) {
        messages_[agent] = {false, QStringLiteral("Could not write the settings: ") + error.reason, false};
    }
    // Read back whatever the installer left, a partial change included.
    states_[agent] = HookInstaller::state(target(agent));
    emit changed();
}

ApproveSetup::Question ApproveSetup::question(Agent agent, const QString& home) {
    const HookConfig::Target t = HookConfig::Target::of(agent, home);
    const QString d = display(agent);
    const QString p = tilde(t.path, home);
    Question q;
    q.accept = QStringLiteral("Add the hook");
    q.cancel = QStringLiteral("Cancel");
    if (ApproveWire::answers(agent)) {
        q.title = QStringLiteral("Answer ") + d + QStringLiteral("'s permission prompts from the pill?");
        q.body = QStringLiteral("Pindle adds one hook to ") + p + QStringLiteral(". When ") + d +
                 QStringLiteral(" asks to run something, the pill shows it with Approve and Deny, and a click on it "
                                "opens the terminal. If Pindle is closed or you do not answer, ") +
                 d + QStringLiteral(" asks in its terminal as usual. Nothing is ever approved without you.");
        if (agent == Agent::codex)
            q.body += QStringLiteral(" Codex asks you to review the new hook the next time it starts.");
    } else {
        q.title = QStringLiteral("Show ") + d + QStringLiteral("'s permission prompts on the pill?");
        q.body = agent == Agent::grok
                     ? QStringLiteral("Pindle adds the hook file ") + p + QLatin1Char('.')
                     : QStringLiteral("Pindle adds one Notification hook to ") + p + QLatin1Char('.');
        q.body += QLatin1Char(' ') + d +
                  QStringLiteral("'s hooks cannot answer its prompts, so the pill shows that it is waiting and takes "
                                 "you to its terminal to answer.");
    }
    // Names the copy this change will make: the first copy stays as it is once there is one.
    // Without a file there is nothing to copy, and nothing is promised.
    const QFileInfo file(t.path);
    if (!t.ownsFile && file.exists() && !file.isDir())
        q.body += QStringLiteral(" The file as it is now is kept at ") +
                  tilde(HookInstaller::nextBackupPath(t), home) + QLatin1Char('.');
    return q;
}

std::optional<QString> ApproveSetup::findHelper(const QString& executableFolder) {
    if (executableFolder.isEmpty() || !QDir::isAbsolutePath(executableFolder)) return std::nullopt;
    const QString beside =
        QDir::cleanPath(QDir(executableFolder).absoluteFilePath(QString::fromLatin1(HookConfig::helperName)));
    if (executableFile(beside)) return beside;
    return std::nullopt;
}

QString ApproveSetup::tilde(const QString& path, const QString& home) {
    const QString p = QDir::cleanPath(path);
    const QString h = QDir::cleanPath(home);
    if (h.isEmpty() || h == QLatin1String("/") || h == QLatin1String(".")) return p;
    if (p == h) return QStringLiteral("~");
    if (p.startsWith(h + QLatin1Char('/'))) return QLatin1Char('~') + p.mid(h.size());
    return p;
}

} // namespace vetra
