#include "VetraCore/Assistant/ToolCatalog.h"

namespace vetra {

namespace toolcatalogdetail {

struct Prop {
    QString name;
    JSONValue schema;
};

JSONValue stringProp(const char* description = nullptr, std::initializer_list<const char*> values = {}) {
    JSONObject p{{QStringLiteral("type"), QStringLiteral("string")}};
    if (values.size() > 0) {
        JSONArray list;
        for (const char* v : values) list.append(QString::fromUtf8(v));
        p.insert(QStringLiteral("enum"), list);
    }
    if (description) p.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return p;
}

JSONValue typedProp(const JSONValue& type, const char* description = nullptr) {
    JSONObject p{{QStringLiteral("type"), type}};
    if (description) p.insert(QStringLiteral("description"), QString::fromUtf8(description));
    return p;
}
JSONValue numberProp(const char* description = nullptr) { return typedProp(QStringLiteral("number"), description); }
JSONValue boolProp(const char* description = nullptr) { return typedProp(QStringLiteral("boolean"), description); }

JSONValue objectSchema(std::initializer_list<Prop> props, std::initializer_list<const char*> required = {}) {
    JSONObject properties;
    for (const Prop& p : props) properties.insert(p.name, p.schema);
    JSONObject schema{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), properties}};
    if (required.size() > 0) {
        JSONArray names;
        for (const char* r : required) names.append(QString::fromUtf8(r));
        schema.insert(QStringLiteral("required"), names);
    }
    return schema;
}

const JSONValue& emptySchema() {
    static const JSONValue schema = objectSchema({});
    return schema;
}

ToolDef def(const char* name, const char* description, JSONValue schema) {
    return {QString::fromUtf8(name), QString::fromUtf8(description), std::move(schema)};
}

} // namespace toolcatalogdetail

using namespace toolcatalogdetail;

#define VETRA_TOOL(fn, body)                                                                                           \
    const ToolDef& ToolCatalog::fn() {                                                                                 \
        static const ToolDef d = body;                                                                                 \
        return d;                                                                                                      \
    }

VETRA_TOOL(openClaudeCode,
           def("open_claude_code",
               R"(Open Claude Code. where="terminal" opens a real terminal window running the claude CLI, optionally with an opening message typed in for the user. where="panel" starts a headless run inside the Pindle Agents card and streams events there. Use terminal when the user says "open a terminal" or "open claude code"; use panel when they want Pindle to run a task in the background.)",
               objectSchema({{"where", stringProp(nullptr, {"terminal", "panel"})},
                             {"prompt", stringProp("What to say or ask Claude first. Optional.")},
                             {"cwd", stringProp("Working directory. Defaults to the home folder.")},
                             {"agent", stringProp("Defaults to claude.", {"claude", "codex"})}},
                            {"where"})))
VETRA_TOOL(resumeRecentSession,
           def("resume_recent_session", "Resume the most recent Claude Code or Codex session in a terminal window.",
               objectSchema({{"agent", stringProp(nullptr, {"claude", "codex"})}})))
VETRA_TOOL(addTask, def("add_task", "Add a task to the Today card.", objectSchema({{"title", stringProp()}}, {"title"})))
VETRA_TOOL(addNote,
           def("add_note", "Write a note. It goes to the notes vault (the folder of Markdown notes chosen in Setup) when there is one, "
               "otherwise Pindle keeps it.",
               objectSchema({{"title", stringProp()}, {"body", stringProp()}}, {"title"})))
VETRA_TOOL(listTasks, def("list_tasks", "Read the open tasks on the Today card.", emptySchema()))
VETRA_TOOL(playMusic, def("play_music",
                          "Play a song or artist by name on the built in YouTube player. Empty query resumes.",
                          objectSchema({{"query", stringProp()}})))
VETRA_TOOL(pauseMusic, def("pause_music", "Pause the music.", emptySchema()))
VETRA_TOOL(focusTimer,
           def("focus_timer",
               "Control the pomodoro. action=start begins a session of the given minutes (default 25), pause pauses it, "
               "ultra starts Ultra focus (50 minutes, no interruptions), stop ends whatever is running.",
               objectSchema({{"action", stringProp(nullptr, {"start", "pause", "ultra", "stop"})},
                             {"minutes", numberProp()}},
                            {"action"})))
VETRA_TOOL(showCard,
           def("show_card",
               "Bring a card into view in the panel: today, reminders, time (focus, timer, stopwatch, alarm), "
               "agents, bots, notes, play, you, music, settings, ultra, home, schedule, mail. For games pass "
               "game=snake|tetris|2048|flappy with card=play.",
               objectSchema({{"card", stringProp()}, {"game", stringProp()}}, {"card"})))
VETRA_TOOL(openApp,
           def("open_app",
               "Open a desktop application by name, for example Firefox, Files, Spotify, Visual Studio Code. The person "
               "sees the app on the pill and must approve it; a decline or no answer means it did not open.",
               objectSchema({{"name", stringProp()}}, {"name"})))
VETRA_TOOL(openURL, def("open_url",
                        "Open a web page in the default browser. The person sees the link on the pill and must "
                        "approve it; a decline or no answer means it did not open.",
                        objectSchema({{"url", stringProp()}}, {"url"})))
VETRA_TOOL(runShell,
           def("run_shell",
               "Run a short, safe shell command on this computer and return its output, for example to check the date, "
               "list a folder, or read git status. Never destructive. The person sees the exact command on the pill "
               "and must approve it; a decline or no answer means it did not run.",
               objectSchema({{"command", stringProp()}}, {"command"})))
VETRA_TOOL(sayStatus,
           def("say_status",
               "Read back what is actually happening right now: agent runs in flight, open tasks, the focus session, "
               "the music. Use it whenever the user asks what is running, what you are up to, or what they should do "
               "next.",
               emptySchema()))
VETRA_TOOL(stopAgentRun,
           def("stop_agent_run",
               "Stop a headless agent run. Pass runId to stop one, or leave it empty to stop the most recent run. Pass "
               "all=true to stop every run.",
               objectSchema({{"runId", stringProp()}, {"all", boolProp()}})))
VETRA_TOOL(setRoastLevel,
           def("set_roast_level",
               "Set how hard Pindle teases, 0 off, 1 soft, 2 default, 3 spicy. Use it when the user asks for more or "
               "less roasting. The setting sticks until they change it.",
               objectSchema({{"level", numberProp("0, 1, 2 or 3")}}, {"level"})))
VETRA_TOOL(setTimer,
           def("set_timer",
               "Start a countdown timer on the pill. minutes may be fractional (0.5 is thirty seconds). It fires with "
               "the panel shut and survives a restart.",
               objectSchema({{"minutes", numberProp("Length in minutes.")}}, {"minutes"})))
VETRA_TOOL(setAlarm,
           def("set_alarm",
               "Set an alarm at a time of day, 24-hour clock. It rings through a desktop notification and a peek on the "
               "pill, and persists across restarts.",
               objectSchema({{"hour", numberProp("0 to 23.")},
                             {"minute", numberProp("0 to 59.")},
                             {"label", stringProp("Optional short label.")}},
                            {"hour", "minute"})))
VETRA_TOOL(whatsOnToday,
           def("whats_on_today",
               "What is actually on the user's day, read from the desktop calendars and task lists, Google Calendar, "
               "Pindle's reminders, the notes vault and GitHub. Includes tomorrow's first meetings. Read only.",
               emptySchema()))
VETRA_TOOL(addReminder,
           def("add_reminder",
               R"(Add a reminder to the Reminders card. Put any time in the text the way it was said ("call the bank at 5", "stretch in 20 min", "tomorrow 9am"); it is read out of the text.)",
               objectSchema({{"text", stringProp("The reminder, with its time if any.")}}, {"text"})))
VETRA_TOOL(createTrigger,
           def("create_trigger",
               R"(Create a scheduled trigger from a natural-language phrase, e.g. "every weekday at 9 turn on the geyser", "at 8 tonight", "in 20 minutes", "tomorrow 6:30". Resolves to a recurring or one-shot reminder that shows on the pill at its time and survives a restart.)",
               objectSchema({{"phrase", stringProp(R"(The schedule part, e.g. "every weekday at 9")")},
                             {"action", stringProp(R"(What should happen, e.g. "turn on the geyser")")}},
                            {"phrase"})))
VETRA_TOOL(listTriggers,
           def("list_triggers", "List every trigger Pindle currently knows about, including paused ones.", emptySchema()))
VETRA_TOOL(planMyDay,
           def("plan_my_day",
               "Build today's timeline from what is really on the day: typed tasks, the desktop's task lists, the "
               "checkboxes in the notes vault's Markdown files, GitHub work, around the real calendar events. No LLM "
               "guessing, a deterministic planner.",
               emptySchema()))
VETRA_TOOL(logCheckIn, def("log_check_in", "Log what the user says they did since the last check-in (the answer to the pill's \"What did you do in "
                           "the last two hours?\").",
                           objectSchema({{"text", stringProp()}}, {"text"})))
VETRA_TOOL(snoozeCheckIn, def("snooze_check_in", "Push the next check-in back by a number of minutes (default 30).",
                              objectSchema({{"minutes", numberProp()}})))
VETRA_TOOL(triageMail,
           def("triage_mail",
               "Read the inbox and sort it by urgency into now, today, this week, waiting on me, FYI and suspicious. "
               "Shows the result on the Mail card. Use this before answering any question about what is in the mail.",
               objectSchema({{"max", numberProp("How many recent mails to read. Default 40.")}})))
VETRA_TOOL(readUrgentMail,
           def("read_urgent_mail",
               "Read out the mail that needs an answer in the next hour. Returns the Now list as a sentence. Triages "
               "first if the inbox has not been read yet.",
               emptySchema()))
VETRA_TOOL(draftReply,
           def("draft_reply",
               "Write a reply to a mail thread and queue it for approval. The draft is never sent: approving it saves "
               "an unsent draft. Identify the thread by its id, the sender name or words from the subject.",
               objectSchema({{"thread", stringProp("Thread id, sender name or subject words.")},
                             {"tone", stringProp(nullptr, {"quick_ack", "detailed", "decline", "schedule"})}},
                            {"thread"})))
VETRA_TOOL(archiveNewsletters,
           def("archive_newsletters",
               "Propose archiving every newsletter and machine notification in the triaged inbox. Nothing is archived "
               "until the user approves it on the Mail card or says yes.",
               emptySchema()))
VETRA_TOOL(approvePendingMailActions,
           def("approve_pending_mail_actions",
               "Approve the mail actions that are waiting, or deny them. Only call this when the user has clearly said "
               "yes or no to them out loud.",
               objectSchema({{"decision", stringProp(nullptr, {"approve", "deny"})},
                             {"kind", stringProp("Optional filter: archive, label, draft. Leave empty to act on "
                                                 "everything waiting.")}},
                            {"decision"})))
VETRA_TOOL(botMessage,
           def("bot_message",
               "Draft a message to one of the user's own Grok Bot teammates, by the name the Bots card shows. Nothing "
               "is sent until the user holds Send on the pill or taps Send in the Bots card, so this reports a draft "
               "waiting for approval, never a sent message.",
               objectSchema({{"bot", stringProp("Which bot, by the name the Bots card shows.")},
                             {"text", stringProp("The message, in the user's words.")}},
                            {"bot", "text"})))
VETRA_TOOL(claudeUsage,
           def("claude_usage",
               "How much Claude this machine has used: the rolling five hour window, the week, how close that is to the "
               "limit, and when the window resets. Read from Claude Code's own transcripts.",
               emptySchema()))
VETRA_TOOL(connectionStatus,
           def("connection_status",
               "Report what Pindle is connected to right now and what is missing or broken: the Anthropic key, the two "
               "coding CLIs, GitHub, Google (Gmail and Google Calendar), Home Assistant, the notes vault and music.",
               emptySchema()))
VETRA_TOOL(testConnection,
           def("test_connection",
               R"(Actually test one connection and say what came back. Use the connection name, e.g. "anthropic", "google", "home assistant", "obsidian", "github", "claude code", "codex".)",
               objectSchema({{"name", stringProp("Which connection to test.")}}, {"name"})))
VETRA_TOOL(listDevices,
           def("list_devices",
               "List every smart-home device Pindle can see, with its room and current state. A read, never needs "
               "approval.",
               emptySchema()))
VETRA_TOOL(
    setDevice,
    def("set_device",
        "Propose changing a device (a light, the AC, the fan, the geyser, the TV). Every physical change needs the "
        "user's approval in the Home card before it actually happens, so this reports the proposed change, not a "
        "confirmed one.",
        objectSchema(
            {{"device", stringProp(R"(Which device, e.g. "the geyser" or "bedroom lights".)")},
             {"state", stringProp("Turn the device on or off.", {"on", "off"})},
             {"value",
              typedProp(JSONValue::array({"number", "string"}),
                        R"(Optional. A number for a light's brightness percent or the AC's target temperature in Celsius; "low"/"medium"/"high" for the fan speed.)")}},
            {"device"})))
VETRA_TOOL(runScene,
           def("run_scene", R"(Propose one of the built-in scenes: "wake up", "leaving", "movie", or "good night".)",
               objectSchema({{"name", stringProp(nullptr, {"wake up", "leaving", "movie", "good night"})}}, {"name"})))
VETRA_TOOL(alexaSay,
           def("alexa_say",
               "Propose that an Echo speaks or announces a sentence, through the Alexa integration in Home Assistant. "
               "Needs approval in the Home card, like every change to the house.",
               objectSchema({{"message", stringProp("What Alexa should say.")},
                             {"device", stringProp(R"(Which Echo, e.g. "kitchen". Optional.)")},
                             {"announce", boolProp("True for an announcement with the chime, false to just speak.")}},
                            {"message"})))
VETRA_TOOL(alexaRoutine,
           def("alexa_routine",
               "Propose running one of the Alexa routines Home Assistant can see, by name. Needs approval in the Home "
               "card.",
               objectSchema({{"name", stringProp()}}, {"name"})))
VETRA_TOOL(readSensor,
           def("read_sensor",
               R"(Read a sensor, e.g. "bedroom temperature" or "water heater temperature". A read, never needs approval.)",
               objectSchema({{"name", stringProp()}}, {"name"})))

#undef VETRA_TOOL

const QList<ToolDef>& ToolCatalog::all() {
    static const QList<ToolDef> list{
        openClaudeCode(), resumeRecentSession(), addTask(),       addNote(),       listTasks(),
        playMusic(),      pauseMusic(),          focusTimer(),    showCard(),      openApp(),
        openURL(),        runShell(),            sayStatus(),     stopAgentRun(),  setRoastLevel(),
        setTimer(),       setAlarm(),            whatsOnToday(),  addReminder(),   createTrigger(),
        listTriggers(),   planMyDay(),           logCheckIn(),    snoozeCheckIn(), triageMail(),
        readUrgentMail(), draftReply(),          archiveNewsletters(), approvePendingMailActions(), botMessage(),
        claudeUsage(),    connectionStatus(),    testConnection(), listDevices(),  setDevice(),
        runScene(),       alexaSay(),            alexaRoutine(),  readSensor()};
    return list;
}

const QHash<QString, QString>& ToolCatalog::builtInWords() {
    static const QHash<QString, QString> words{
        {QStringLiteral("open_claude_code"), QStringLiteral("Opening Claude Code")},
        {QStringLiteral("resume_recent_session"), QStringLiteral("Resuming your last session")},
        {QStringLiteral("add_task"), QStringLiteral("Adding the task")},
        {QStringLiteral("add_note"), QStringLiteral("Writing the note")},
        {QStringLiteral("list_tasks"), QStringLiteral("Reading your tasks")},
        {QStringLiteral("play_music"), QStringLiteral("Finding the song")},
        {QStringLiteral("pause_music"), QStringLiteral("Pausing music")},
        {QStringLiteral("focus_timer"), QStringLiteral("Setting the timer")},
        {QStringLiteral("show_card"), QStringLiteral("Switching cards")},
        {QStringLiteral("open_app"), QStringLiteral("Opening the app")},
        {QStringLiteral("open_url"), QStringLiteral("Opening the link")},
        {QStringLiteral("run_shell"), QStringLiteral("Checking the computer")},
        {QStringLiteral("say_status"), QStringLiteral("Checking what is running")},
        {QStringLiteral("stop_agent_run"), QStringLiteral("Stopping the run")},
        {QStringLiteral("set_roast_level"), QStringLiteral("Changing the roast dial")},
    };
    return words;
}

} // namespace vetra
