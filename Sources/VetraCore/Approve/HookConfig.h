#pragma once

#include "VetraCore/Approve/ApproveWire.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <stdexcept>

namespace vetra {

// The app's hook entry in each agent tool's settings file, as pure edits from the old
// content (none when there is no file) to the new. Every other key, entry and number of
// the user's file is kept exactly as it was (numbers keep their original text).
namespace HookConfig {

// The hook tool's file name; any hook command containing it is the app's own entry.
inline constexpr const char* helperName = "pindle-approve";
// The hook time-out written for Claude Code, Codex and Grok, in seconds
// (`ApproveWire::hookTimeoutSeconds`; the tool ends within `ApproveWire::toolSeconds`).
inline constexpr int timeout = 120;

// Where and how one agent's hook lives.
struct Target {
    ApproveWire::Agent agent = ApproveWire::Agent::claude;
    QString path;  // the settings file
    QString event; // the hook event, a key under "hooks"
    std::optional<QString> matcher;
    bool ownsFile = false; // the file exists only for this hook
    int timeout = HookConfig::timeout;

    bool operator==(const Target&) const = default;

    static Target claude(const QString& home);
    static Target codex(const QString& home);
    static Target grok(const QString& home);
    static Target gemini(const QString& home);
    static QList<Target> all(const QString& home);
    static Target of(ApproveWire::Agent agent, const QString& home);
};

// A settings file that exists and holds something other than blank text or a JSON
// object: it is never edited.
struct Failure : std::runtime_error {
    explicit Failure(QString path);
    QString path;
};

// The shell command: the tool path in single quotes (inner quotes escaped) and the agent.
QString command(const QString& helper, ApproveWire::Agent agent);
// The content with the app's entry (replacing any older one) at the end of the event's
// list. Throws Failure.
QByteArray install(const std::optional<QByteArray>& old, const Target& target, const QString& helper);
// The content without the app's entries; none when the target owns the file and nothing
// else is left (delete the file). Throws Failure.
std::optional<QByteArray> remove(const std::optional<QByteArray>& old, const Target& target);
// The hook tool's path in a command `command` wrote; nothing for any other command.
std::optional<QString> helperOf(const QString& command);
// The commands of the app's hooks in the event, in file order; none for an unreadable file.
QStringList installedCommands(const std::optional<QByteArray>& old, const Target& target);
// True when the event holds an entry whose hooks run the hook tool.
bool isInstalled(const std::optional<QByteArray>& old, const Target& target);
// Pretty-printed, keys sorted, slashes not escaped, one final line feed.
QByteArray encode(const PlainJSON& settings);

} // namespace HookConfig

} // namespace vetra
