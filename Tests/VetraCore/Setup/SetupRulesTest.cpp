#include "VetraCore/Setup/SetupRules.h"

#include <gtest/gtest.h>

using namespace vetra::Setup;

namespace {

Setup::ConnectionView view(const char* id, const char* state, const char* detail = "", const char* name = "") {
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(state),
            QString::fromUtf8(detail)};
}

Facts darwinFacts() {
    Facts f;
    f.platform = QStringLiteral("darwin");
    f.home = QStringLiteral("/home/ann");
    return f;
}

State allWorking(const char* haState) {
    State s;
    for (RowId row : allRowIds())
        if (isConnectionRow(row))
            s.connections.append(view(rawValue(row).toUtf8().constData(), "connected", "Fine."));
    s.connections[7] = view("home_assistant", haState, "Fine.");
    Facts f = darwinFacts();
    f.mic = MicAccess::granted;
    f.speech.binary = QStringLiteral("/usr/bin/pindle");
    f.desktopCalendar = {{PermissionState::ok, {}}, {PermissionState::ok, {}}};
    f.alexa = AlexaFact{AlexaState::ready, std::nullopt, 1, 0, QStringLiteral("One Echo.")};
    s.facts = f;
    return s;
}

} // namespace

TEST(SetupRows, TextFormsParseExactlyAndGroupsHoldEveryRowButYoutubeOnce) {
    EXPECT_EQ(parseRowId(QStringLiteral("claude_code")), RowId::claude_code);
    for (const char* bad : {"Anthropic", "claude-code", " anthropic", ""})
        EXPECT_FALSE(parseRowId(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(parseMicAccess(QStringLiteral("not-determined")), MicAccess::notDetermined);
    EXPECT_FALSE(parseMicAccess(QStringLiteral("notDetermined")));
    EXPECT_EQ(parseAlexaState(QStringLiteral("no_hub")), AlexaState::noHub);
    EXPECT_FALSE(parseAlexaState(QStringLiteral("noHub")));
    EXPECT_FALSE(systemRow(RowId::youtube));
    EXPECT_EQ(systemRow(RowId::alexa), SystemRowId::alexa);
    EXPECT_TRUE(isSystemRow(QStringLiteral("alexa")));
    EXPECT_FALSE(isSystemRow(QStringLiteral("Alexa")));
    EXPECT_FALSE(groupOf(FocusGroup::truth));
    EXPECT_EQ(groupOf(FocusGroup::voice), GroupId::voice);

    QList<qsizetype> sizes;
    QList<RowId> seen;
    for (const auto& g : groups()) {
        sizes.append(g.rows.size());
        seen.append(g.rows);
    }
    EXPECT_EQ(sizes, (QList<qsizetype>{1, 4, 4, 2, 2}));
    for (RowId row : allRowIds())
        EXPECT_EQ(seen.count(row), row == RowId::youtube ? 0 : 1) << rawValue(row).toStdString();
}

TEST(SetupRules, SystemRowsByFactsTable) {
    struct Case {
        const char* name;
        std::function<void(Facts&)> edit;
        RowId row;
        RowState state;
        QString detail;
    };
    const QString nowhere = QStringLiteral("Not asked yet.");
    const std::vector<Case> cases{
        {"mic granted on linux",
         [](Facts& f) {
             f.platform = QStringLiteral("linux");
             f.mic = MicAccess::granted;
         },
         RowId::microphone, RowState::connected,
         QStringLiteral("A microphone is there. Linux asks no permission for it.")},
        {"mic granted on darwin", [](Facts& f) { f.mic = MicAccess::granted; }, RowId::microphone,
         RowState::connected, QStringLiteral("Allowed by the system.")},
        {"mic unknown darwin", [](Facts&) {}, RowId::microphone, RowState::checking,
         QStringLiteral("Checking.")},
        {"mic unknown linux", [](Facts& f) { f.platform = QStringLiteral("linux"); }, RowId::microphone,
         RowState::not_set_up,
         QStringLiteral("No microphone found. Plug one in, or check that the sound server is running.")},
        {"mic restricted", [](Facts& f) { f.mic = MicAccess::restricted; }, RowId::microphone,
         RowState::error, QStringLiteral("Blocked by a device policy on this computer.")},
        {"speech linux without a model", [](Facts& f) { f.platform = QStringLiteral("linux"); }, RowId::speech,
         RowState::not_set_up,
         QStringLiteral("No speech model is installed, so hold to talk has nothing to listen with. Install "
                        "pocketsphinx-en-us.")},
        {"speech missing binary despite test",
         [](Facts& f) {
             f.speech.binary = QString();
             f.speech.test = ListenTest{true, QStringLiteral("Heard."), 1};
         },
         RowId::speech, RowState::not_set_up,
         QStringLiteral("The speech helper is missing from this copy of Pindle. Reinstall Pindle.")},
        {"speech failed test",
         [](Facts& f) {
             f.speech.binary = QStringLiteral("/x");
             f.speech.test = ListenTest{false, QStringLiteral("Silence."), 1};
         },
         RowId::speech, RowState::error, QStringLiteral("Silence.")},
        {"speech inside home", [](Facts& f) { f.speech.binary = QStringLiteral("/home/ann/bin/tool"); },
         RowId::speech, RowState::connected,
         QStringLiteral("The on-device recogniser through ~/bin/tool. Nothing is uploaded.")},
        {"speech hook silent",
         [](Facts& f) {
             f.speech.binary = QStringLiteral("/x");
             f.silent = {SystemRowId::speech};
         },
         RowId::speech, RowState::not_set_up, QStringLiteral("Not available yet.")},
        // Linux reads the desktop's calendar store and the speech model as facts like any other.
        {"linux calendar store",
         [](Facts& f) {
             f.platform = QStringLiteral("linux");
             f.desktopCalendar = {{PermissionState::ok, {}}, {PermissionState::ok, {}}};
         },
         RowId::desktopCalendar, RowState::connected, QStringLiteral("Reminders and Calendar are both allowed.")},
        {"linux calendar store there, nothing read yet",
         [](Facts& f) {
             f.platform = QStringLiteral("linux");
             f.desktopCalendar = {{PermissionState::ok, {}, false}, {PermissionState::ok, {}, false}};
         },
         RowId::desktopCalendar, RowState::ready, Setup::notReadYet},
        {"linux speech model", [](Facts& f) { f.platform = QStringLiteral("linux"); f.speech.binary = QStringLiteral("/m"); },
         RowId::speech, RowState::connected, QStringLiteral("The on-device recogniser through /m. Nothing is uploaded.")},

        {"both ok",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::ok, {}}, {PermissionState::ok, {}}};
         },
         RowId::desktopCalendar, RowState::connected, QStringLiteral("Reminders and Calendar are both allowed.")},
        {"unknown and denied",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::unknown, {}}, {PermissionState::denied, QStringLiteral("No.")}};
         },
         RowId::desktopCalendar, RowState::checking, QStringLiteral("Checking the system.")},
        {"ok and off",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::ok, {}}, {PermissionState::off, {}}};
         },
         RowId::desktopCalendar, RowState::connected, QStringLiteral("Calendar allowed. Reminders: not asked yet.")},
        {"denied and ok",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::denied, QStringLiteral("Denied.")}, {PermissionState::ok, {}}};
         },
         RowId::desktopCalendar, RowState::connected, QStringLiteral("Calendar: Denied. Reminders allowed.")},
        {"denied and failing",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::denied, QStringLiteral("Denied.")}, {PermissionState::error, QStringLiteral("Broke.")}};
         },
         RowId::desktopCalendar, RowState::error, QStringLiteral("Calendar: Denied. Reminders: Broke.")},
        {"denied not asked reads not set up",
         [nowhere](Facts& f) {
             f.desktopCalendar = {{PermissionState::denied, nowhere}, {PermissionState::error, nowhere}};
         },
         RowId::desktopCalendar, RowState::not_set_up,
         QStringLiteral("Calendar: not asked yet. Reminders: not asked yet.")},
        {"both unavailable",
         [](Facts& f) {
             f.desktopCalendar = {{PermissionState::unavailable, {}}, {PermissionState::unavailable, {}}};
         },
         RowId::desktopCalendar, RowState::not_set_up,
         QStringLiteral(
             "Calendar is not available on this computer. Reminders is not available on this computer.")},
    };
    for (const auto& c : cases) {
        Facts f = darwinFacts();
        c.edit(f);
        const RowStatus got = rowStatus(c.row, State{{}, f});
        EXPECT_EQ(got, (RowStatus{c.state, c.detail})) << c.name << ": " << got.detail.toStdString();
    }
}

TEST(SetupRules, ConnectionAndAlexaRows) {
    State s;
    EXPECT_EQ(rowStatus(RowId::gmail, s), (RowStatus{RowState::checking, QStringLiteral("Checking.")}));
    // Before the connections are read, the catalogue names the rows, never their raw ids.
    for (const auto& [row, name] : {std::pair{RowId::gmail, "Google"}, std::pair{RowId::claude_code, "Claude Code"},
                                    std::pair{RowId::codex, "Codex CLI"}, std::pair{RowId::grok_cli, "Grok CLI"}})
        EXPECT_EQ(rowName(row, s), QString::fromUtf8(name)) << rawValue(row).toStdString();
    EXPECT_EQ(rowStatus(RowId::desktopCalendar, s),
              (RowStatus{RowState::checking, QStringLiteral("Checking this computer.")}));
    EXPECT_EQ(rowStatus(RowId::alexa, s), (RowStatus{RowState::checking, QStringLiteral("Checking.")}));

    s.connections = {view("gmail", "ready", "Passive.", "Gmail"), view("home_assistant", "ready")};
    EXPECT_EQ(rowStatus(RowId::gmail, s), (RowStatus{RowState::ready, QStringLiteral("Passive.")}));
    EXPECT_TRUE(isWorking(rowStatus(RowId::gmail, s)));
    EXPECT_EQ(rowName(RowId::gmail, s), QStringLiteral("Gmail"));
    EXPECT_EQ(
        rowStatus(RowId::alexa, s).detail,
        QStringLiteral("Connect Home Assistant first. Amazon has no public API, so Alexa comes through it."));

    s.connections[1].state = QStringLiteral("connected");
    EXPECT_EQ(rowStatus(RowId::alexa, s),
              (RowStatus{RowState::checking, QStringLiteral("Asking Home Assistant.")}));
    Facts f = darwinFacts();
    f.silent = {SystemRowId::alexa};
    s.facts = f;
    EXPECT_EQ(rowStatus(RowId::alexa, s),
              (RowStatus{RowState::not_set_up, QStringLiteral("Not available yet.")}));
    f.silent.clear();
    f.alexa = AlexaFact{AlexaState::notFound, std::nullopt, 0, 0, QStringLiteral("ignored")};
    s.facts = f;
    EXPECT_EQ(rowStatus(RowId::alexa, s).detail,
              QStringLiteral("Home Assistant has no Alexa integration yet. Add Alexa Devices there."));
    f.alexa->state = AlexaState::hubOffline;
    f.alexa->message = QStringLiteral("Hub is off.");
    s.facts = f;
    EXPECT_EQ(rowStatus(RowId::alexa, s), (RowStatus{RowState::error, QStringLiteral("Hub is off.")}));
}

TEST(SetupRules, Counts) {
    EXPECT_EQ(overallCount(State{}), (Count{0, 13}));
    EXPECT_EQ(overallCount(allWorking("connected")), (Count{13, 13}));
    EXPECT_EQ(overallCount(allWorking("ready")), (Count{12, 13}));
    EXPECT_EQ(groupCount(groups()[3], allWorking("ready")), (Count{1, 2}));
}

TEST(SetupRules, ShortPathKeepsFolderBoundaries) {
    struct Case {
        const char* path;
        const char* home;
        const char* want;
    };
    for (const Case& c : std::vector<Case>{{"", "/home/a", ""},
                                           {"/home/a", "/home/a", "~"},
                                           {"/home/a/x", "/home/a", "~/x"},
                                           {"/home/al/x", "/home/a", "/home/al/x"},
                                           {"/home/a/x", "/home/a/", "~/x"},
                                           {"/home/a/x", "", "/home/a/x"},
                                           {"/etc/x", "/", "/etc/x"}})
        EXPECT_EQ(shortPath(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.want))
            << c.path << " / " << c.home;
}

TEST(SetupRules, FocusAndGroups) {
    struct Case {
        std::optional<QString> text;
        Focus want;
    };
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {QStringLiteral("   \n"), {}},
        {QStringLiteral(" voice \n"), {FocusGroup::voice, std::nullopt}},
        {QStringLiteral("alexa"), {FocusGroup::home, RowId::alexa}},
        {QStringLiteral("gmail"), {FocusGroup::day, RowId::gmail}},
        {QStringLiteral("Voice"), {}},
        {QStringLiteral("youtube"), {}},
        {QStringLiteral("truth"), {FocusGroup::truth, std::nullopt}},
        {QStringLiteral("data"), {FocusGroup::data, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFocus(c.text), c.want) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(groupOf(QStringLiteral("anthropic")), GroupId::ai);
    EXPECT_EQ(groupOf(QStringLiteral("macos")), GroupId::day);
    EXPECT_FALSE(groupOf(QStringLiteral("youtube")));
    EXPECT_FALSE(groupOf(QStringLiteral("nothing")));
}
