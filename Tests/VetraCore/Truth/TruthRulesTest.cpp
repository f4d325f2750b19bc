#include "VetraCore/Support/Clock.h"
#include "VetraCore/Truth/TruthRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vetra;
using namespace vetra::Truth;

namespace {

const QString kHome = QStringLiteral("/home/ann");
const double kNow = *Clock::parseISO(QStringLiteral("2025-03-01T12:00:00.000Z"));

// Nothing connected, nothing found, nothing stored, the calendars not read yet.
Signals emptySignals() {
    Signals s;
    s.platform = desktopPlatform;
    s.sync.apiUrl = QString();
    return s;
}

void setConn(Signals& s, ConnectionId id, ConnectionState state = ConnectionState::connected,
             const char* detail = "Fine.") {
    s.connections.insert(id, {state, QString::fromUtf8(detail)});
}

Capability rowOf(const Signals& s, Id id) {
    for (const Capability& c : derive(s, kHome, kNow))
        if (c.id == id) return c;
    ADD_FAILURE() << "no row";
    return {};
}

struct RulesCase {
    const char* name;
    std::function<void(Signals&)> change;
    Id id;
    State state;
    const char* detail;
    const char* need;     // nullptr: none
    const char* fixLabel; // nullptr: none
};

} // namespace

TEST(TruthRules, AnEmptyRecordLeavesOnlyMusicLive) {
    const Report r = report(emptySignals(), {QStringLiteral("usage")}, kHome, kNow);
    ASSERT_EQ(r.rows.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.rows[i].id, allIds()[i]);
        EXPECT_EQ(r.rows[i].name, name(allIds()[i]));
        EXPECT_EQ(r.rows[i].state, r.rows[i].id == Id::music ? State::live : State::not_set_up) << i;
    }
    EXPECT_EQ(r.summary, QStringLiteral("1 of 12 live"));
    EXPECT_EQ(r.generatedAt, kNow);
    EXPECT_EQ(r.degraded, QStringList{QStringLiteral("usage")});
    EXPECT_EQ(rowOf(emptySignals(), Id::calendar).detail,
              QStringLiteral("No calendar is being read, so Today and Schedule have none of your meetings; the greyed "
                             "ones on Today, marked Sample, are made up. The calendars have not been read yet."));
}

TEST(TruthRules, EveryRowKeepsItsInvariants) {
    Signals busy = emptySignals();
    busy.mailDemo = true;
    busy.homeDemo = true;
    busy.sync.apiUrl = QStringLiteral("http://localhost:4317");
    for (const Signals& s : {emptySignals(), busy})
        for (const Capability& c : derive(s, kHome, kNow)) {
            SCOPED_TRACE(rawValue(c.id).toStdString());
            if (c.state == State::live) {
                EXPECT_FALSE(c.need);
                EXPECT_FALSE(c.fix);
            } else {
                EXPECT_TRUE(c.need);
                // Only sync without a server goes without a fix.
                EXPECT_EQ(bool(c.fix), !(c.id == Id::sync && s.sync.apiUrl.isEmpty()));
            }
        }
}

TEST(TruthRules, EachCapabilityIsRatedFromItsOwnEvidence) {
    const RulesCase cases[] = {
        {"claude on PATH, one session",
         [](Signals& s) {
             s.cli.claude = true;
             s.liveSessions = 1;
         },
         Id::agents, State::live, "claude on PATH, run headless from this app. 1 session alive on this machine right now.",
         nullptr, nullptr},
        {"both tools, no session",
         [](Signals& s) {
             s.cli = {true, true};
             s.liveSessions = -2;
         },
         Id::agents, State::live, "claude and codex on PATH, run headless from this app. No session running right now.",
         nullptr, nullptr},
        {"no tools", [](Signals&) {}, Id::agents, State::not_set_up,
         "Neither claude nor codex is on PATH, so a run has nothing to spawn.",
         "Install Claude Code, or point Pindle at the binary.", "Set the path"},
        {"one transcript", [](Signals& s) { s.usage = UsageSignal{1, 0}; }, Id::usage, State::live,
         "1 transcript file under ~/.claude/projects, counted token by token.", nullptr, nullptr},
        {"no scan", [](Signals&) {}, Id::usage, State::not_set_up,
         "No Claude Code transcripts on this machine, so there is nothing to count.",
         "Run Claude Code here once. The meters fill from its own transcripts.", "Set the path"},
        {"tasks", [](Signals& s) { s.taskCount = 2; }, Id::tasks, State::live,
         "2 reminders you gave Pindle, in vetra-store.json on this computer.", nullptr, nullptr},
        {"desktop to-dos only", [](Signals& s) { s.desktopTaskCount = 1; }, Id::tasks, State::live,
         "1 reminder from the desktop's task lists.", nullptr, nullptr},
        {"typed and desktop", [](Signals& s) { s.taskCount = 1; s.desktopTaskCount = 3; }, Id::tasks, State::live,
         "1 reminder you gave Pindle, in vetra-store.json on this computer. 3 reminders from the desktop's task "
         "lists.", nullptr,
         nullptr},
        {"no tasks", [](Signals&) {}, Id::tasks, State::not_set_up,
         "No reminders yet, and none are made up. This desktop has no task list to read, so the ones you add on the "
         "Today card are kept in Pindle.",
         "Add one on the Today card.", "Open Today"},
        // A task list was read with none open: reminders work, as the welcome says they are allowed.
        {"a task list with none open", [](Signals& s) { s.desktopReminders = SourceState::ok; }, Id::tasks, State::live,
         "The desktop's task lists are read, with no open reminders now. Those you add on the Today card are kept too.",
         nullptr, nullptr},
        {"no task list", [](Signals& s) { s.desktopReminders = SourceState::unavailable; }, Id::tasks, State::not_set_up,
         "No reminders yet, and none are made up. This desktop has no task list to read, so the ones you add on the "
         "Today card are kept in Pindle.",
         "Add one on the Today card.", "Open Today"},
        // Music says what was checked: the sound server.
        {"no sound server", [](Signals& s) { s.soundServer = false; }, Id::music, State::not_set_up,
         "No sound server answered, so the app's own songs cannot play aloud here. Players on the session bus are "
         "still followed.",
         "Start PipeWire or PulseAudio.", "Open Music"},
        {"a sound server", [](Signals& s) { s.soundServer = true; }, Id::music, State::live,
         "The sound server answered, and players on the session bus are followed. A song search needs the network, "
         "which is checked when you search.",
         nullptr, nullptr},
        // No microphone: nothing to hear, whatever recogniser is installed.
        {"no microphone",
         [](Signals& s) {
             s.sttBinary = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us");
             s.microphone = false;
         },
         Id::stt, State::unavailable,
         "There is no microphone on this computer, so there is nothing to hear. Requests are typed instead.",
         "Plug in a microphone, or type to Pindle.", "Open Microphone"},
        {"both calendars",
         [](Signals& s) {
             s.calendar.read = true;
             s.calendar.desktop = {SourceState::ok, QString(), 3};
             s.calendar.google = {SourceState::ok, QString(), 1, 2, QString()};
             s.calendar.merged = 1;
         },
         Id::calendar, State::live,
         "Desktop Calendar through Evolution Data Server (3 events today) and Google Calendar across 2 calendars (1 "
         "event today). 1 meeting in both, shown once.",
         nullptr, nullptr},
        {"both calendars, none merged",
         [](Signals& s) {
             s.calendar.desktop = {SourceState::ok, QString(), 1};
             s.calendar.google = {SourceState::ok, QString(), 0, 1, QStringLiteral("ann@x.com")};
         },
         Id::calendar, State::live,
         "Desktop Calendar through Evolution Data Server (1 event today) and Google Calendar for ann@x.com across 1 "
         "calendar (0 events today).",
         nullptr, nullptr},
        {"desktop only, Google failing",
         [](Signals& s) {
             s.calendar.desktop = {SourceState::ok, QString(), 0};
             s.calendar.google = {SourceState::error, QStringLiteral("Token expired."), 0, 0, QString()};
         },
         Id::calendar, State::live,
         "Desktop Calendar through Evolution Data Server, 0 events today. Google Calendar is failing: Token expired.",
         nullptr, nullptr},
        {"desktop only, Google denied",
         [](Signals& s) {
             s.calendar.desktop = {SourceState::ok, QString(), 2};
             s.calendar.google = {SourceState::denied, QStringLiteral("No."), 0, 0, QString()};
         },
         Id::calendar, State::live,
         "Desktop Calendar through Evolution Data Server, 2 events today. Google Calendar is not connected.", nullptr,
         nullptr},
        {"Google only here",
         [](Signals& s) { s.calendar.google = {SourceState::ok, QString(), 4, 3, QString()}; }, Id::calendar,
         State::live, "Google Calendar across 3 calendars, 4 events today. Desktop Calendar is not being read.", nullptr,
         nullptr},
        {"Google only elsewhere",
         [](Signals& s) {
             s.platform = QStringLiteral("other");
             s.calendar.google = {SourceState::ok, QString(), 1, 1, QString()};
         },
         Id::calendar, State::live, "Google Calendar across 1 calendar, 1 event today.", nullptr, nullptr},
        {"read, neither answered",
         [](Signals& s) {
             s.calendar.read = true;
             s.calendar.desktop = {SourceState::error, QStringLiteral("Not running."), 0};
         },
         Id::calendar, State::not_set_up,
         "No calendar is being read, so Today and Schedule have none of your meetings; the greyed ones on Today, "
         "marked Sample, are made up. Desktop Calendar: Not running. Google Calendar is not connected.",
         "Connect Google in Setup for Gmail and Calendar in one sign-in, or add your calendars to the desktop's "
         "calendar for the Today card.",
         "Connect Google"},
        {"read elsewhere, empty details",
         [](Signals& s) {
             s.platform = QStringLiteral("other");
             s.calendar.read = true;
             s.calendar.google.detail = QStringLiteral("Signed out.");
         },
         Id::calendar, State::not_set_up,
         "No calendar is being read, so Today and Schedule have none of your meetings; the greyed ones on Today, "
         "marked Sample, are made up. No desktop calendar on this platform. Google Calendar: Signed out.",
         "Connect Google in Setup for Gmail and Calendar in one sign-in, or add your calendars to the desktop's "
         "calendar for the Today card.",
         "Connect Google"},
        {"vault written",
         [](Signals& s) {
             s.vault = {QStringLiteral("/home/ann/Notes"), true};
             setConn(s, ConnectionId::obsidian);
         },
         Id::notes, State::live, "Notes are written as markdown into ~/Notes.", nullptr, nullptr},
        {"vault without a connection",
         [](Signals& s) {
             s.vault = {QStringLiteral("/home/ann/Notes"), true};
             s.noteCount = 1;
         },
         Id::notes, State::not_set_up, "1 note kept in the app only. No vault is connected, so nothing reaches Obsidian.",
         "Choose your vault folder and Pindle writes into it.", "Choose a vault"},
        {"mail with a key",
         [](Signals& s) {
             setConn(s, ConnectionId::gmail);
             setConn(s, ConnectionId::anthropic);
             s.gmailAccount = QStringLiteral("ann@x.com");
         },
         Id::mail, State::live, "Triaging the real inbox of ann@x.com over the Gmail API.", nullptr, nullptr},
        {"mail without a key",
         [](Signals& s) {
             setConn(s, ConnectionId::gmail);
             s.gmailAccount = QStringLiteral("ann@x.com");
         },
         Id::mail, State::live,
         "Reading the real inbox of ann@x.com. No Anthropic key, so it is sorted by simple rules and no replies are "
         "drafted.",
         nullptr, nullptr},
        {"demo inbox wins over an account",
         [](Signals& s) {
             setConn(s, ConnectionId::gmail);
             s.gmailAccount = QStringLiteral("ann@x.com");
             s.mailDemo = true;
         },
         Id::mail, State::demo, "The sample inbox: 25 fixture emails shipped with the app, not your mail.",
         "Turn the Demo inbox switch off in Setup to read real Gmail.", "Connect Google"},
        {"Google failing",
         [](Signals& s) { setConn(s, ConnectionId::gmail, ConnectionState::error, "Token revoked."); }, Id::mail,
         State::not_set_up, "Not connected, so the Mail card reads nothing. The greyed rows behind its invitation are a sample, not your mail.",
         "Google answered: Token revoked.", "Connect Google"},
        {"Google ready is no answer",
         [](Signals& s) { setConn(s, ConnectionId::gmail, ConnectionState::ready, "Never checked."); }, Id::mail,
         State::not_set_up, "Not connected, so the Mail card reads nothing. The greyed rows behind its invitation are a sample, not your mail.",
         "Paste a Google desktop OAuth client, then tap Connect once.", "Connect Google"},
        {"hub with one Echo",
         [](Signals& s) {
             setConn(s, ConnectionId::home_assistant);
             s.homeUrl = QStringLiteral("http://ha.local:8123");
             s.alexa = AlexaSignal{AlexaSignal::State::ready, 1};
         },
         Id::home, State::live,
         "Driving the real devices at http://ha.local:8123 through Home Assistant. Alexa: 1 Echo device through it.",
         nullptr, nullptr},
        {"hub with no Echo",
         [](Signals& s) {
             setConn(s, ConnectionId::home_assistant);
             s.homeUrl = QStringLiteral("h");
             s.alexa = AlexaSignal{AlexaSignal::State::ready, 0};
         },
         Id::home, State::live, "Driving the real devices at h through Home Assistant. Alexa: 0 Echo devices through it.",
         nullptr, nullptr},
        {"hub without Alexa",
         [](Signals& s) {
             setConn(s, ConnectionId::home_assistant);
             s.homeUrl = QStringLiteral("h");
             s.alexa = AlexaSignal{AlexaSignal::State::notFound, 0};
         },
         Id::home, State::live, "Driving the real devices at h through Home Assistant. Alexa is not added to it yet.",
         nullptr, nullptr},
        {"hub offline for Alexa",
         [](Signals& s) {
             setConn(s, ConnectionId::home_assistant);
             s.homeUrl = QStringLiteral("h");
             s.alexa = AlexaSignal{AlexaSignal::State::hubOffline, 3};
         },
         Id::home, State::live, "Driving the real devices at h through Home Assistant.", nullptr, nullptr},
        {"demo home wins over a hub",
         [](Signals& s) {
             setConn(s, ConnectionId::home_assistant);
             s.homeUrl = QStringLiteral("h");
             s.homeDemo = true;
         },
         Id::home, State::demo,
         "Demo home is on: the built-in simulator. Every device is made up; nothing switches on.",
         "Turn Demo home off in Setup and connect a real Home Assistant.", "Connect Home Assistant"},
        {"hub failing",
         [](Signals& s) { setConn(s, ConnectionId::home_assistant, ConnectionState::error, "401."); }, Id::home,
         State::not_set_up, "No hub connected, so the Home card drives no devices. The greyed ones behind its invitation are a sample.",
         "Home Assistant answered: 401.", "Connect Home Assistant"},
        {"github", [](Signals& s) {
             setConn(s, ConnectionId::github);
             s.githubUsername = QStringLiteral("ann");
         },
         Id::github, State::live, "Contributions fetched for github.com/ann.", nullptr, nullptr},
        {"github failing puts the answer in the detail",
         [](Signals& s) { setConn(s, ConnectionId::github, ConnectionState::error, "Not found."); }, Id::github,
         State::not_set_up, "GitHub answered: Not found.", "Type your GitHub handle once and it is remembered.",
         "Add your handle"},
        {"github never reached with a saved handle: the network, not the handle",
         [](Signals& s) {
             setConn(s, ConnectionId::github, ConnectionState::error, "Could not reach GitHub: Couldn't resolve host name");
             s.githubUsername = QStringLiteral("ann");
         },
         Id::github, State::not_set_up, "The GitHub card follows ann. Could not reach GitHub: Couldn't resolve host name",
         "Check this computer's network connection, then open the GitHub card: its graph is fetched from GitHub.",
         "Open GitHub"},
        {"github answering no such user for a saved handle",
         [](Signals& s) {
             setConn(s, ConnectionId::github, ConnectionState::error, "No GitHub user called ann.");
             s.githubUsername = QStringLiteral("ann");
         },
         Id::github, State::not_set_up, "GitHub answered: No GitHub user called ann.",
         "Check the handle saved in Setup's GitHub row.", "Check the handle"},
        {"github from the card's graph", [](Signals& s) {
             s.githubUsername = QStringLiteral("ann");
             s.githubFetched = true;
         },
         Id::github, State::live, "Contributions fetched for github.com/ann.", nullptr, nullptr},
        {"github handle typed on the card, its graph not fetched",
         [](Signals& s) { s.githubUsername = QStringLiteral("ann"); }, Id::github, State::not_set_up,
         "The GitHub card follows ann, but its graph has not come from GitHub yet, so there is nothing of yours to "
         "draw.",
         "Open the GitHub card while the network is up: its graph is fetched from GitHub.", "Open GitHub"},
        {"github without a handle", [](Signals& s) { setConn(s, ConnectionId::github); }, Id::github, State::not_set_up,
         "No username saved, so there is no graph of yours. The greyed graph on the GitHub card is made up, "
         "marked Sample.",
         "Type your GitHub handle once and it is remembered.", "Add your handle"},
        {"voice", [](Signals& s) {
             setConn(s, ConnectionId::anthropic);
             s.voiceModel = QStringLiteral("claude-opus-5");
         },
         Id::voice, State::live, "claude-opus-5 over the Anthropic API, with Pindle's real tools.", nullptr, nullptr},
        {"key refused",
         [](Signals& s) { setConn(s, ConnectionId::anthropic, ConnectionState::error, "Invalid key."); }, Id::voice,
         State::not_set_up, "No working key, so Pindle cannot answer. It says it needs a key and does nothing.",
         "The key was refused: Invalid key.", "Add the key"},
        {"no key", [](Signals&) {}, Id::voice, State::not_set_up,
         "No working key, so Pindle cannot answer. It says it needs a key and does nothing.",
         "Paste an Anthropic API key from console.anthropic.com.", "Add the key"},
        {"recogniser", [](Signals& s) { s.sttBinary = QStringLiteral("/home/ann/.local/bin/sphinx"); }, Id::stt,
         State::live, "The on-device recogniser through ~/.local/bin/sphinx. Nothing is uploaded.", nullptr, nullptr},
        {"no recogniser", [](Signals& s) { s.sttBinary = QString(); }, Id::stt, State::not_set_up,
         "No speech model is installed, so hold to talk has nothing to listen with.", "Install pocketsphinx-en-us.",
         "Open Speech"},
        {"another platform",
         [](Signals& s) {
             s.platform = QStringLiteral("other");
             s.sttBinary = QStringLiteral("/x");
         },
         Id::stt, State::not_set_up, "On-device dictation is not available on this platform.",
         "Nothing to do here on this platform.", nullptr},
        {"sync off", [](Signals&) {}, Id::sync, State::not_set_up,
         "Sync is off: no sync server is set. Tasks and notes stay on this computer.",
         "Set VETRA_API_URL to your sync server to turn it on.", nullptr},
        {"sync failing after a success",
         [](Signals& s) {
             s.sync = {QStringLiteral("http://s"), QStringLiteral("2025-03-01T11:00:00.000Z"), 0, QStringLiteral("refused")};
         },
         Id::sync, State::not_set_up, "http://s did not answer: refused", "Start the web API, then sync again.", "Try now"},
        {"sync clean, changes queued",
         [](Signals& s) {
             s.sync = {QStringLiteral("http://s"), QStringLiteral("2025-03-01T11:55:00.000Z"), 1, QString()};
         },
         Id::sync, State::live, "Tasks and notes exchanged with http://s, last clean cycle 5 min ago, 1 change queued.",
         nullptr, nullptr},
        {"sync with an unreadable stamp",
         [](Signals& s) { s.sync = {QStringLiteral("http://s"), QStringLiteral("soon"), 0, std::nullopt}; }, Id::sync,
         State::live, "Tasks and notes exchanged with http://s, last clean cycle never.", nullptr, nullptr},
        {"sync never reached",
         [](Signals& s) { s.sync = {QStringLiteral("http://s"), std::nullopt, 0, std::nullopt}; }, Id::sync,
         State::not_set_up, "Never reached http://s. Everything stays on this computer, nothing is lost.",
         "Start the web API, then sync again.", "Try now"},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Signals s = emptySignals();
        c.change(s);
        const Capability row = rowOf(s, c.id);
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(row.need, c.need ? std::optional(QString::fromUtf8(c.need)) : std::nullopt);
        EXPECT_EQ(row.fix ? std::optional(row.fix->label) : std::nullopt,
                  c.fixLabel ? std::optional(QString::fromUtf8(c.fixLabel)) : std::nullopt);
    }
}

TEST(TruthRules, FixesNameTheirTargets) {
    const Signals s = emptySignals();
    struct Want {
        Id id;
        Fix::Kind kind;
        const char* target;
    };
    for (const Want& w : {Want{Id::agents, Fix::Kind::connection, "claude_code"},
                          Want{Id::tasks, Fix::Kind::card, "today"},
                          Want{Id::calendar, Fix::Kind::connection, "gmail"},
                          Want{Id::notes, Fix::Kind::connection, "obsidian"},
                          Want{Id::home, Fix::Kind::connection, "home_assistant"},
                          Want{Id::stt, Fix::Kind::connection, "speech"}}) {
        const Capability row = rowOf(s, w.id);
        ASSERT_TRUE(row.fix) << rawValue(w.id).toStdString();
        EXPECT_EQ(row.fix->kind, w.kind);
        EXPECT_EQ(row.fix->target, QString::fromUtf8(w.target));
    }
    Signals failing = s;
    failing.sync = {QStringLiteral("http://s"), std::nullopt, 0, std::nullopt};
    EXPECT_EQ(rowOf(failing, Id::sync).fix, (Fix{QStringLiteral("Try now"), Fix::Kind::retry, QStringLiteral("sync")}));
    // A ready connection never makes a row live, and its sentence never reaches the need.
    Signals ready = s;
    setConn(ready, ConnectionId::anthropic, ConnectionState::ready, "Never checked.");
    EXPECT_EQ(rowOf(ready, Id::voice).state, State::not_set_up);
    EXPECT_FALSE(rowOf(ready, Id::voice).need->contains(QStringLiteral("Never checked.")));
}
