#pragma once

#include "VetraCore/Approve/HookInstaller.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace vetra {

// Turns the notch approvals on or off per coding agent: reads whether the app's hook is in
// the agent's settings, asks before adding it (in the agent's own terms), adds or removes
// it through HookInstaller and keeps the outcome as a sentence for the agent's setup row.
// Lives on the main thread; every call reads or writes the settings files synchronously.
class ApproveSetup : public QObject {
    Q_OBJECT

public:
    using Agent = ApproveWire::Agent;
    using State = HookInstaller::State;

    // The outcome of the last change of an agent, shown under its row. The hook setup
    // never leaves one pending.
    struct Result {
        bool ok = false;
        QString message;
        bool pending = false;
        bool operator==(const Result&) const = default;
    };

    // The confirmation shown before a hook is added; the first button adds it.
    struct Question {
        QString title;
        QString body;
        QString accept;
        QString cancel;
        bool operator==(const Question&) const = default;
    };

    // Which copy of the app a hook tool came with: its build number and whether that copy
    // is installed (a prefix's bin folder) rather than a build folder.
    struct Owner {
        qint64 build = 0;
        bool installed = false;
        bool operator==(const Owner&) const = default;
    };

    struct Deps {
        QString home; // the user's home folder
        // The hook tool's absolute path, or nothing when this copy has none.
        std::function<std::optional<QString>()> helperPath;
        // Shows the question modally; true only for the first button. Unset: nothing is added.
        std::function<bool(const Question&)> confirm;
        // The copy of the app the hook tool at a path belongs to; nothing when it is not the
        // app's (another program's, a script of the user's). Unset: no tool is the app's.
        std::function<std::optional<Owner>(const QString& tool)> ownerOf;
        // This copy.
        Owner self;
    };

    // Over the real home and executable folder; the app adds its question dialog, which
    // this layer cannot draw.
    static Deps systemDeps();

    explicit ApproveSetup(Deps deps, QObject* parent = nullptr);

    const std::map<Agent, State>& states() const { return states_; }
    const std::map<Agent, Result>& messages() const { return messages_; }
    std::optional<State> state(Agent agent) const;
    std::optional<Result> message(Agent agent) const;

    void refresh(Agent agent);
    // Asks first; declining changes nothing.
    void turnOn(Agent agent);
    // Removes without asking.
    void turnOff(Agent agent);

    // At start-up: an agent whose hooks all run a hook tool that is stale gets its hook
    // pointed at this copy's tool, without asking, since the user had turned it on. A tool
    // is stale when it is gone (an earlier build folder or prefix), or it came with an older
    // build of the app, or with a build folder of the same build while this copy is
    // installed. A tool of a newer or equal copy, another program's tool and a command of the
    // user's own form are left alone. The agent's row then says where the hook went, and
    // the settings file's backups are kept as for any change. Returns the agents whose
    // settings were rewritten.
    QList<Agent> repair();
    // Whether a hook tool of `owner` gives way to the tool of `self`.
    static bool givesWay(const Owner& owner, const Owner& self);

    HookConfig::Target target(Agent agent) const;
    static Question question(Agent agent, const QString& home);
    // The hook tool beside the app's executable (the folder of the running program as the
    // system resolves it, links followed), and nowhere else: a copy found on PATH may be
    // stale or someone else's, and it would be the one every agent then runs. Only an
    // executable file counts.
    static std::optional<QString> findHelper(const QString& executableFolder);
    // The path with a leading home folder written as "~".
    static QString tilde(const QString& path, const QString& home);

signals:
    void changed();

private:
    void apply(Agent agent, const QString& success, const std::function<void()>& change);

    Deps deps_;
    std::map<Agent, State> states_;
    std::map<Agent, Result> messages_;
};

} // namespace vetra
