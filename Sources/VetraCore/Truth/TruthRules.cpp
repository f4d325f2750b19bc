#include "VetraCore/Truth/TruthRules.h"

#include "VetraCore/Connections/Probes.h"

namespace vetra::Truth {

namespace {

ConnectionSignal conn(const Signals& in, ConnectionId id) {
    const auto it = in.connections.constFind(id);
    if (it != in.connections.constEnd()) return *it;
    return {ConnectionState::not_set_up, QStringLiteral("Not set up.")};
}

bool connected(const Signals& in, ConnectionId id) { return conn(in, id).state == ConnectionState::connected; }
bool failing(const Signals& in, ConnectionId id) { return conn(in, id).state == ConnectionState::error; }

Capability row(Id id, State state, QString detail, std::optional<QString> need = std::nullopt,
               std::optional<Fix> fix = std::nullopt) {
    return Capability{id, name(id), state, std::move(detail), std::move(need), std::move(fix)};
}

Fix connectionFix(const QString& label, const QString& target) { return Fix{label, Fix::Kind::connection, target}; }

bool onDesktopPlatform(const Signals& in) { return in.platform == desktopPlatform; }

Capability agentsRow(const Signals& in) {
    if (in.cli.claude || in.cli.codex) {
        QStringList words;
        if (in.cli.claude) words << QStringLiteral("claude");
        if (in.cli.codex) words << QStringLiteral("codex");
        const QString running = in.liveSessions < 1
                                    ? QStringLiteral("No session running right now.")
                                    : plural(in.liveSessions, QStringLiteral("session")) +
                                          QStringLiteral(" alive on this machine right now.");
        return row(Id::agents, State::live,
                   words.join(QStringLiteral(" and ")) + QStringLiteral(" on PATH, run headless from this app. ") +
                       running);
    }
    return row(Id::agents, State::not_set_up,
               QStringLiteral("Neither claude nor codex is on PATH, so a run has nothing to spawn."),
               QStringLiteral("Install Claude Code, or point Pindle at the binary."),
               connectionFix(QStringLiteral("Set the path"), QStringLiteral("claude_code")));
}

Capability usageRow(const Signals& in) {
    const qint64 n = in.usage ? in.usage->scannedFiles : 0;
    if (n >= 1)
        return row(Id::usage, State::live,
                   plural(n, QStringLiteral("transcript file")) +
                       QStringLiteral(" under ~/.claude/projects, counted token by token."));
    return row(Id::usage, State::not_set_up,
               QStringLiteral("No Claude Code transcripts on this machine, so there is nothing to count."),
               QStringLiteral("Run Claude Code here once. The meters fill from its own transcripts."),
               connectionFix(QStringLiteral("Set the path"), QStringLiteral("claude_code")));
}

Capability tasksRow(const Signals& in) {
    const QString desktop = plural(in.desktopTaskCount, QStringLiteral("reminder")) +
                            QStringLiteral(" from the desktop's task lists.");
    if (in.taskCount >= 1)
        return row(Id::tasks, State::live,
                   plural(in.taskCount, QStringLiteral("reminder")) +
                       QStringLiteral(" you gave Pindle, in vetra-store.json on this computer.") +
                       (in.desktopTaskCount >= 1 ? QLatin1Char(' ') + desktop : QString()));
    if (in.desktopTaskCount >= 1) return row(Id::tasks, State::live, desktop);
    // The desktop's task lists were read: reminders work, as the welcome says they are allowed,
    // there are just none open now.
    if (in.desktopReminders == SourceState::ok)
        return row(Id::tasks, State::live,
                   QStringLiteral("The desktop's task lists are read, with no open reminders now. Those you add on "
                                  "the Today card are kept too."));
    return row(Id::tasks, State::not_set_up,
               QStringLiteral("No reminders yet, and none are made up. This desktop has no task list to read, so the "
                              "ones you add on the Today card are kept in Pindle."),
               QStringLiteral("Add one on the Today card."),
               Fix{QStringLiteral("Open Today"), Fix::Kind::card, QStringLiteral("today")});
}

Capability calendarRow(const Signals& in) {
    const CalendarSignal& c = in.calendar;
    const bool desktop = c.desktop.state == SourceState::ok;
    const bool google = c.google.state == SourceState::ok;
    const QString acct = c.google.account.isEmpty() ? QString() : QStringLiteral(" for ") + c.google.account;
    const QString cals = plural(c.google.calendars, QStringLiteral("calendar"));
    const QString event = QStringLiteral("event");
    if (desktop && google) {
        QString detail = QStringLiteral("Desktop Calendar through Evolution Data Server (") +
                         plural(c.desktop.today, event) + QStringLiteral(" today) and Google Calendar") + acct +
                         QStringLiteral(" across ") + cals + QStringLiteral(" (") + plural(c.google.today, event) +
                         QStringLiteral(" today).");
        if (c.merged >= 1)
            detail += QLatin1Char(' ') + plural(c.merged, QStringLiteral("meeting")) + QStringLiteral(" in both, shown once.");
        return row(Id::calendar, State::live, detail);
    }
    if (desktop) {
        const QString googleWords = c.google.state == SourceState::error
                                        ? QStringLiteral("Google Calendar is failing: ") + c.google.detail
                                        : QStringLiteral("Google Calendar is not connected.");
        return row(Id::calendar, State::live,
                   QStringLiteral("Desktop Calendar through Evolution Data Server, ") + plural(c.desktop.today, event) +
                       QStringLiteral(" today. ") + googleWords);
    }
    if (google) {
        const QString detail = QStringLiteral("Google Calendar") + acct + QStringLiteral(" across ") + cals +
                               QStringLiteral(", ") + plural(c.google.today, event) + QStringLiteral(" today. ") +
                               (onDesktopPlatform(in) ? QStringLiteral("Desktop Calendar is not being read.") : QString());
        return row(Id::calendar, State::live, detail.trimmed());
    }
    QStringList parts;
    if (!c.read) {
        parts << QStringLiteral("The calendars have not been read yet.");
    } else {
        if (onDesktopPlatform(in))
            parts << (c.desktop.detail.isEmpty() ? QStringLiteral("Desktop Calendar is not available.")
                                               : QStringLiteral("Desktop Calendar: ") + c.desktop.detail);
        else
            parts << QStringLiteral("No desktop calendar on this platform.");
        parts << (c.google.detail.isEmpty() ? QStringLiteral("Google Calendar is not connected.")
                                            : QStringLiteral("Google Calendar: ") + c.google.detail);
    }
    return row(Id::calendar, State::not_set_up,
               QStringLiteral("No calendar is being read, so Today and Schedule have none of your meetings; the "
                              "greyed ones on Today, marked Sample, are made up. ") +
                   parts.join(u' '),
               QStringLiteral("Connect Google in Setup for Gmail and Calendar in one sign-in, or add your calendars "
                              "to the desktop's calendar for the Today card."),
               connectionFix(QStringLiteral("Connect Google"), QStringLiteral("gmail")));
}

Capability notesRow(const Signals& in, const QString& home) {
    if (in.vault.exists && connected(in, ConnectionId::obsidian))
        return row(Id::notes, State::live, QStringLiteral("Notes are written as markdown into ") + shortPath(in.vault.path, home) + u'.');
    return row(Id::notes, State::not_set_up,
               plural(in.noteCount, QStringLiteral("note")) +
                   QStringLiteral(" kept in the app only. No vault is connected, so nothing reaches Obsidian."),
               QStringLiteral("Choose your vault folder and Pindle writes into it."),
               connectionFix(QStringLiteral("Choose a vault"), QStringLiteral("obsidian")));
}

Capability mailRow(const Signals& in) {
    const Fix fix = connectionFix(QStringLiteral("Connect Google"), QStringLiteral("gmail"));
    if (connected(in, ConnectionId::gmail) && !in.gmailAccount.isEmpty() && !in.mailDemo) {
        if (connected(in, ConnectionId::anthropic))
            return row(Id::mail, State::live,
                       QStringLiteral("Triaging the real inbox of ") + in.gmailAccount +
                           QStringLiteral(" over the Gmail API."));
        return row(Id::mail, State::live,
                   QStringLiteral("Reading the real inbox of ") + in.gmailAccount +
                       QStringLiteral(". No Anthropic key, so it is sorted by simple rules and no replies are drafted."));
    }
    if (in.mailDemo)
        return row(Id::mail, State::demo,
                   QStringLiteral("The sample inbox: 25 fixture emails shipped with the app, not your mail."),
                   QStringLiteral("Turn the Demo inbox switch off in Setup to read real Gmail."), fix);
    const QString need = failing(in, ConnectionId::gmail)
                             ? QStringLiteral("Google answered: ") + conn(in, ConnectionId::gmail).detail
                             : QStringLiteral("Paste a Google desktop OAuth client, then tap Connect once.");
    return row(Id::mail, State::not_set_up,
               QStringLiteral("Not connected, so the Mail card reads nothing. The greyed rows behind its invitation are a sample, not your mail."), need, fix);
}

Capability homeRow(const Signals& in) {
    const Fix fix = connectionFix(QStringLiteral("Connect Home Assistant"), QStringLiteral("home_assistant"));
    if (connected(in, ConnectionId::home_assistant) && !in.homeUrl.isEmpty() && !in.homeDemo) {
        QString alexa;
        if (in.alexa && in.alexa->state == AlexaSignal::State::ready)
            alexa = QStringLiteral(" Alexa: ") + QString::number(in.alexa->devices) + QStringLiteral(" Echo ") +
                    (in.alexa->devices == 1 ? QStringLiteral("device") : QStringLiteral("devices")) +
                    QStringLiteral(" through it.");
        else if (in.alexa && in.alexa->state == AlexaSignal::State::notFound)
            alexa = QStringLiteral(" Alexa is not added to it yet.");
        return row(Id::home, State::live,
                   QStringLiteral("Driving the real devices at ") + in.homeUrl +
                       QStringLiteral(" through Home Assistant.") + alexa);
    }
    if (in.homeDemo)
        return row(Id::home, State::demo,
                   QStringLiteral("Demo home is on: the built-in simulator. Every device is made up; nothing "
                                  "switches on."),
                   QStringLiteral("Turn Demo home off in Setup and connect a real Home Assistant."), fix);
    const QString need = failing(in, ConnectionId::home_assistant)
                             ? QStringLiteral("Home Assistant answered: ") + conn(in, ConnectionId::home_assistant).detail
                             : QStringLiteral("Add your Home Assistant URL and a long-lived token.");
    return row(Id::home, State::not_set_up,
               QStringLiteral("No hub connected, so the Home card drives no devices. The greyed ones behind its invitation are a sample."), need, fix);
}

Capability musicRow(const Signals& in) {
    // Says what was checked: the sound server. A search of songs needs the network, which
    // nothing asks before the user searches.
    if (in.soundServer == false)
        return row(Id::music, State::not_set_up,
                   QStringLiteral("No sound server answered, so the app's own songs cannot play aloud here. Players "
                                  "on the session bus are still followed."),
                   QStringLiteral("Start PipeWire or PulseAudio."),
                   Fix{QStringLiteral("Open Music"), Fix::Kind::card, QStringLiteral("music")});
    if (in.soundServer == true)
        return row(Id::music, State::live,
                   QStringLiteral("The sound server answered, and players on the session bus are followed. A song "
                                  "search needs the network, which is checked when you search."));
    return row(Id::music, State::live,
               QStringLiteral("Players on the session bus are followed. The sound server has not been asked yet, and a "
                              "song search needs the network, which is checked when you search."));
}

Capability githubRow(const Signals& in) {
    const bool named = !in.githubUsername.isEmpty();
    if (named && (connected(in, ConnectionId::github) || in.githubFetched))
        return row(Id::github, State::live,
                   QStringLiteral("Contributions fetched for ") + githubHost + u'/' + in.githubUsername + u'.');
    const QString failure = failing(in, ConnectionId::github) ? conn(in, ConnectionId::github).detail : QString();
    // A test that never reached GitHub got no answer, and the handle is not what failed.
    const bool unreached = failure.startsWith(::vetra::Probes::githubUnreached);
    if (named && unreached)
        return row(Id::github, State::not_set_up,
                   QStringLiteral("The GitHub card follows ") + in.githubUsername + QStringLiteral(". ") + failure,
                   QStringLiteral("Check this computer's network connection, then open the GitHub card: its graph "
                                  "is fetched from GitHub."),
                   Fix{QStringLiteral("Open GitHub"), Fix::Kind::card, QStringLiteral("github")});
    // A handle typed on the card counts as saved: the card shows it, so this row names it too.
    const QString detail = !failure.isEmpty() && !unreached ? QStringLiteral("GitHub answered: ") + failure
                           : !failure.isEmpty()             ? failure
                           : named ? QStringLiteral("The GitHub card follows ") + in.githubUsername +
                                         QStringLiteral(", but its graph has not come from GitHub yet, so there is "
                                                        "nothing of yours to draw.")
                                   : QStringLiteral("No username saved, so there is no graph of yours. The greyed graph "
                                                    "on the GitHub card is made up, marked Sample.");
    // With the handle on the card, what is left is the card's own fetch.
    if (named && failure.isEmpty())
        return row(Id::github, State::not_set_up, detail,
                   QStringLiteral("Open the GitHub card while the network is up: its graph is fetched from GitHub."),
                   Fix{QStringLiteral("Open GitHub"), Fix::Kind::card, QStringLiteral("github")});
    if (named)
        return row(Id::github, State::not_set_up, detail, QStringLiteral("Check the handle saved in Setup's GitHub row."),
                   connectionFix(QStringLiteral("Check the handle"), QStringLiteral("github")));
    return row(Id::github, State::not_set_up, detail, QStringLiteral("Type your GitHub handle once and it is remembered."),
               connectionFix(QStringLiteral("Add your handle"), QStringLiteral("github")));
}

Capability voiceRow(const Signals& in) {
    if (connected(in, ConnectionId::anthropic))
        return row(Id::voice, State::live, in.voiceModel + QStringLiteral(" over the Anthropic API, with Pindle's real tools."));
    const QString need = failing(in, ConnectionId::anthropic)
                             ? QStringLiteral("The key was refused: ") + conn(in, ConnectionId::anthropic).detail
                             : QStringLiteral("Paste an Anthropic API key from ") + anthropicConsoleHost + u'.';
    return row(Id::voice, State::not_set_up,
               QStringLiteral("No working key, so Pindle cannot answer. It says it needs a key and does nothing."), need,
               connectionFix(QStringLiteral("Add the key"), QStringLiteral("anthropic")));
}

Capability sttRow(const Signals& in, const QString& home) {
    if (!onDesktopPlatform(in))
        return row(Id::stt, State::not_set_up, QStringLiteral("On-device dictation is not available on this platform."),
                   QStringLiteral("Nothing to do here on this platform."));
    // The same fact the welcome and Permissions read: no input on the sound server.
    if (in.microphone == false)
        return row(Id::stt, State::unavailable,
                   QStringLiteral("There is no microphone on this computer, so there is nothing to hear. Requests are "
                                  "typed instead."),
                   QStringLiteral("Plug in a microphone, or type to Pindle."),
                   connectionFix(QStringLiteral("Open Microphone"), QStringLiteral("microphone")));
    if (in.sttBinary && !in.sttBinary->isEmpty())
        return row(Id::stt, State::live,
                   QStringLiteral("The on-device recogniser through ") + shortPath(*in.sttBinary, home) +
                       QStringLiteral(". Nothing is uploaded."));
    return row(Id::stt, State::not_set_up,
               QStringLiteral("No speech model is installed, so hold to talk has nothing to listen with."),
               QStringLiteral("Install pocketsphinx-en-us."),
               connectionFix(QStringLiteral("Open Speech"), QStringLiteral("speech")));
}

Capability syncRow(const Signals& in, double now) {
    const SyncSignal& s = in.sync;
    if (s.apiUrl.isEmpty())
        return row(Id::sync, State::not_set_up,
                   QStringLiteral("Sync is off: no sync server is set. Tasks and notes stay on this computer."),
                   QStringLiteral("Set VETRA_API_URL to your sync server to turn it on."));
    const QString need = QStringLiteral("Start the web API, then sync again.");
    const Fix fix{QStringLiteral("Try now"), Fix::Kind::retry, QStringLiteral("sync")};
    if (s.lastError && !s.lastError->isEmpty())
        return row(Id::sync, State::not_set_up, s.apiUrl + QStringLiteral(" did not answer: ") + *s.lastError, need, fix);
    if (s.lastSuccessAt && !s.lastSuccessAt->isEmpty()) {
        const QString queued = s.pendingCount < 1
                                   ? QStringLiteral(".")
                                   : QStringLiteral(", ") + plural(s.pendingCount, QStringLiteral("change")) +
                                         QStringLiteral(" queued.");
        return row(Id::sync, State::live,
                   QStringLiteral("Tasks and notes exchanged with ") + s.apiUrl + QStringLiteral(", last clean cycle ") +
                       ago(s.lastSuccessAt, now) + queued);
    }
    return row(Id::sync, State::not_set_up,
               QStringLiteral("Never reached ") + s.apiUrl + QStringLiteral(". Everything stays on this computer, nothing is lost."),
               need, fix);
}

} // namespace

QList<Capability> derive(const Signals& in, const QString& home, double now) {
    return {agentsRow(in), usageRow(in), tasksRow(in),  calendarRow(in),     notesRow(in, home), mailRow(in),
            homeRow(in),   musicRow(in), githubRow(in), voiceRow(in), sttRow(in, home), syncRow(in, now)};
}

Report report(const Signals& in, const QStringList& degraded, const QString& home, double now) {
    const QList<Capability> rows = derive(in, home, now);
    return Report{rows, summary(rows), now, degraded};
}

} // namespace vetra::Truth
