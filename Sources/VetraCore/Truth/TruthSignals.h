#pragma once

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Support/JSONValue.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace vetra {

struct ConnectionView;

// The evidence the capability report rates: one record of plain facts gathered at one moment
// (which connections answered, which agent tools were found, what is stored, what the
// calendars delivered, whether mail and home run on samples, how sync stands). Built afresh
// for every report and dropped afterwards; nothing here reads files, the clock or a service.
namespace Truth {

// The platform whose desktop calendar and on-device recogniser the rules speak of; the app
// always gathers on it.
inline const QString desktopPlatform = QStringLiteral("linux");

enum class SourceState { ok, denied, off, error, unavailable };
QString rawValue(SourceState state);
std::optional<SourceState> parseSourceState(const QString& text);

struct ConnectionSignal {
    ConnectionState state = ConnectionState::not_set_up;
    QString detail;
    bool operator==(const ConnectionSignal&) const = default;
};

struct CLISignal {
    bool claude = false;
    bool codex = false;
    bool operator==(const CLISignal&) const = default;
};

struct UsageSignal {
    qint64 scannedFiles = 0;
    qint64 weekTokens = 0;
    bool operator==(const UsageSignal&) const = default;
};

struct VaultSignal {
    QString path;
    // Notes are written into that folder: it exists and notes are not kept in the app only.
    bool exists = false;
    bool operator==(const VaultSignal&) const = default;
};

// The desktop's own calendar store.
struct DesktopCalendarSignal {
    SourceState state = SourceState::off;
    QString detail;
    qint64 today = 0;
    bool operator==(const DesktopCalendarSignal&) const = default;
};

struct GoogleCalendarSignal {
    SourceState state = SourceState::off;
    QString detail;
    qint64 today = 0;
    qint64 calendars = 0;
    QString account; // empty unless the source reads ok (see googleCalendar)
    bool operator==(const GoogleCalendarSignal&) const = default;
};

struct CalendarSignal {
    bool read = false;
    DesktopCalendarSignal desktop;
    GoogleCalendarSignal google;
    qint64 merged = 0;
    bool operator==(const CalendarSignal&) const = default;
};

struct AlexaSignal {
    enum class State { noHub, hubOffline, notFound, ready };
    State state = State::noHub;
    qint64 devices = 0;
    bool operator==(const AlexaSignal&) const = default;
};
QString rawValue(AlexaSignal::State state);
std::optional<AlexaSignal::State> parseAlexaState(const QString& text);

struct SyncSignal {
    QString apiUrl; // empty when sync is not configured
    std::optional<QString> lastSuccessAt;
    qint64 pendingCount = 0;
    std::optional<QString> lastError;
    bool operator==(const SyncSignal&) const = default;
};

struct Signals {
    bool packaged = true;
    QMap<ConnectionId, ConnectionSignal> connections;
    CLISignal cli;
    qint64 liveSessions = 0;
    std::optional<UsageSignal> usage;
    qint64 taskCount = 0;
    qint64 desktopTaskCount = 0; // open to-dos the day read from the desktop's calendar store
    // How the day's last reading of the desktop's task lists went (what the welcome's and
    // Permissions' Reminders row says too); nothing before the day read them.
    std::optional<SourceState> desktopReminders;
    qint64 noteCount = 0;
    qint64 triggerCount = 0;
    VaultSignal vault;
    QString gmailAccount;
    CalendarSignal calendar;
    bool mailDemo = false;
    QString homeUrl;
    bool homeDemo = false;
    std::optional<AlexaSignal> alexa;
    // The handle the GitHub connection keeps, else the one typed on the GitHub card.
    QString githubUsername;
    // The GitHub card holds that handle's contribution graph, fetched from GitHub.
    bool githubFetched = false;
    QString voiceModel;
    std::optional<QString> sttBinary;
    // The sound server's answers, as the welcome and Permissions read them: an input to hear
    // with, and an output to play to; nothing while not asked yet.
    std::optional<bool> microphone;
    std::optional<bool> soundServer;
    QString platform = desktopPlatform;
    SyncSignal sync;
    bool operator==(const Signals&) const = default;
};

// ---- builders: raw stored values into signal fields ----

// The number of elements of a JSON array; 0 for anything else.
qint64 countArray(const std::optional<JSONValue>& value);
// The stored tasks that are still open: every element except objects whose "state" is the
// text "done" or "gone".
qint64 openTaskCount(const std::optional<JSONValue>& value);
QMap<ConnectionId, ConnectionSignal> connectionSignals(const QList<ConnectionView>& views);
QString gmailAccount(const std::optional<ConnectionSignal>& row, bool grantsGmail, const QString& storedAccount);
QString githubUsername(const std::optional<ConnectionSignal>& row, const std::optional<QString>& saved,
                       const std::optional<QString>& stored);
// What the GitHub card holds: the handle typed there, and whether the graph it shows is that
// handle's, fetched from GitHub.
struct GitHubCardSignal {
    QString user;
    bool fetched = false;
    bool operator==(const GitHubCardSignal&) const = default;
};
QString voiceModel(const std::optional<QString>& configured);
// The sync server's base address without one trailing slash; the built-in local address
// when none is configured.
QString apiUrl(const std::optional<QString>& configured);
inline const QString defaultApiUrl = QStringLiteral("http://localhost:4317");
GoogleCalendarSignal googleCalendar(GoogleCalendarSignal signal, const QString& account);
QString calendarSignature(const CalendarSignal& calendar);

// The probes of one gathering that failed, in the order they failed. A failing probe gives
// its fallback and leaves its name here; the reason is dropped.
struct Probes {
    QStringList degraded;

    // `probe` answers a value or nothing (or throws) when it failed.
    template <class T, class F> T run(const QString& name, T fallback, F&& probe) {
        try {
            std::optional<T> value = probe();
            if (value) return std::move(*value);
        } catch (...) {
        }
        degraded.append(name);
        return fallback;
    }

    template <class T>
    QCoro::Task<T> runAsync(QString name, T fallback, std::function<QCoro::Task<std::optional<T>>()> probe) {
        std::optional<T> value;
        try {
            auto task = probe();
            value = co_await std::move(task);
        } catch (...) {
            value.reset();
        }
        if (value) co_return std::move(*value);
        degraded.append(name);
        co_return fallback;
    }
};

} // namespace Truth

template <> struct JSONCodec<Truth::SourceState>
    : JSONTextEnumCodec<Truth::SourceState, Truth::rawValue, Truth::parseSourceState> {};
template <> struct JSONCodec<Truth::AlexaSignal::State>
    : JSONTextEnumCodec<Truth::AlexaSignal::State, Truth::rawValue, Truth::parseAlexaState> {};

#define VETRA_TRUTH_CODEC(T)                                                                                           \
    template <> struct JSONCodec<T> {                                                                                  \
        static JSONValue encode(const T& v);                                                                           \
        static std::optional<T> decode(const JSONValue& v);                                                            \
    };
VETRA_TRUTH_CODEC(Truth::ConnectionSignal)
VETRA_TRUTH_CODEC(Truth::CLISignal)
VETRA_TRUTH_CODEC(Truth::UsageSignal)
VETRA_TRUTH_CODEC(Truth::VaultSignal)
VETRA_TRUTH_CODEC(Truth::DesktopCalendarSignal)
VETRA_TRUTH_CODEC(Truth::GoogleCalendarSignal)
VETRA_TRUTH_CODEC(Truth::CalendarSignal)
VETRA_TRUTH_CODEC(Truth::AlexaSignal)
VETRA_TRUTH_CODEC(Truth::SyncSignal)
VETRA_TRUTH_CODEC(Truth::Signals)
#undef VETRA_TRUTH_CODEC

} // namespace vetra
