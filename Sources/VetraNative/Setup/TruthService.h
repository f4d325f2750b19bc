#pragma once

#include "VetraCore/Truth/TruthRules.h"
#include "VetraNative/Setup/SetupModel.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vetra {

struct DayView;

// What is real right now: the capability report as the setup screens and the settings tile
// show it, gathered afresh from the services at every call (nothing is cached). Main thread
// only; every read is quick (the store, the vault's map, files the tools left, the day's last
// view), so gathering never waits on the network.
namespace TruthService {

// Where each signal is read. The app's sources read the real services; tests give their own.
// A source that cannot answer gives nothing, and its name joins the report's `degraded` list.
struct Sources {
    std::function<std::optional<QList<ConnectionView>>()> connections;
    // True while the keyring holding the connections' keys is not answering: the rows that
    // read those keys stand without them, and "keyring" joins `degraded`.
    std::function<bool()> keyringSilent;
    std::function<std::optional<Truth::CLISignal>()> cli;
    std::function<qint64()> liveSessions;
    // The usage meters' scan; nothing while no scan is available (not a failure).
    std::function<std::optional<Truth::UsageSignal>()> usage;
    // A top-level value of the settings store.
    std::function<std::optional<JSONValue>(const QString& key)> stored;
    // A value of the secret vault (environment and .env included).
    std::function<std::optional<QString>(const QString& key)> secret;
    std::function<std::optional<Truth::VaultSignal>()> vault;
    std::function<std::optional<Truth::CalendarSignal>()> calendar;
    // Open to-dos the day shows from the desktop's calendar store.
    std::function<qint64()> desktopTasks;
    // How the day's last reading of the desktop's task lists went.
    std::function<std::optional<Truth::SourceState>()> desktopReminders;
    std::function<bool()> homeDemo;
    std::function<std::optional<Truth::AlexaSignal>()> alexa;
    // The GitHub card's handle and graph; nothing outside a run.
    std::function<std::optional<Truth::GitHubCardSignal>()> githubCard;
    std::function<std::optional<QString>()> recogniser;
    // The sound server's input and output, as the permissions model last read them.
    std::function<std::optional<bool>()> microphone;
    std::function<std::optional<bool>()> soundServer;
    std::function<std::optional<Truth::SyncSignal>()> sync;
    std::function<QString()> home;
    std::function<double()> now;

    // The app's: the connections hub, the agent tools' search, the store, and the usage
    // meters, day service and setup facts of `model` (outside a run without one).
    static Sources app(SetupModel* model);
};

// Where `report()` reads; the app's sources unless a test puts its own.
extern std::function<QCoro::Task<Truth::Report>(SetupModel* model)> reportSource;

// One record of signals from the sources, with the names of the sources that failed.
std::pair<Truth::Signals, QStringList> gather(const Sources& sources);
// What the day's last gathering delivered of each calendar source; `googleCalendars` is how
// many Google calendars the user chose.
Truth::CalendarSignal calendarOf(const DayView& view, qint64 googleCalendars);
Truth::Report report(const Sources& sources);
QCoro::Task<Truth::Report> report(SetupModel* model);
// The report as setup rows: a retry fix becomes the setup window's sync fix. The report time
// is dropped.
SetupTruth toSetupTruth(const Truth::Report& report);
QCoro::Task<SetupTruth> setupTruth(SetupModel* model);

} // namespace TruthService
} // namespace vetra
