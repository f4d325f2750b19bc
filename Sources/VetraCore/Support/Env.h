#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace vetra {

// The application's one reader of the process environment. Every value is taken from
// the environment as it was at the first read and stays fixed for the process.
namespace Env {

// The whole process environment, taken once.
const QHash<QString, QString>& env();
// The value of a variable in env(), or nothing when absent.
std::optional<QString> value(const QString& name);
// The variable's value now, read afresh (nothing when absent or empty): only for the few
// values worked out anew on every use (the data folder).
std::optional<QString> current(const QString& name);
// DISPLAY or WAYLAND_DISPLAY is set: a graphical session is there.
bool hasDisplay();

// True when the variable is present and is exactly "1" or, ignoring case, "true".
bool flag(const QString& name);
// The variable's value when present (even empty), else the home folder joined with `folder`.
QString home(const QString& name, const QString& folder);

// A stand-in for a web service, for screenshots and app tests: the variable's value when it
// is a plain http origin on this machine ("http://127.0.0.1:8080", no path), else nothing,
// so no variable can send the user's data to another host.
std::optional<QString> standIn(const QString& name);

bool headless();
bool offscreen();
bool startOpen();
bool noNotify();
bool log();
qint64 fakeSessions();
std::optional<QString> snapshotPath();
QString claudeHome();
QString codexHome();
QString grokHome();

// The whole-number rule of VETRA_FAKE_SESSIONS: optional sign then digits that fit a
// signed 64-bit integer; anything else gives 0.
qint64 parseWholeNumber(const QString& text);

// Forgets every cached value so tests can read a changed environment.
void resetForTesting();

} // namespace Env

// Writes "[vetra] " + message + "\n" to standard error in one write when the log switch
// is on. Messages start with a short lower-case area and a colon ("approve: ...").
void vlog(const QString& message);

} // namespace vetra

// Builds the message only when the log is on.
#define VLOG(message)                                                                              \
    do {                                                                                           \
        if (::vetra::Env::log()) ::vetra::vlog(message);                                           \
    } while (0)
