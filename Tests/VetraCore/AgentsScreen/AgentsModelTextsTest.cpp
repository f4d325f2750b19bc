#include "VetraCore/AgentsScreen/AgentsModel.h"

#include <gtest/gtest.h>

using namespace vetra;
using FK = AgentFeedEntry::Kind;
using MK = AgentMessage::Kind;

namespace {
const double textsNow = 100'000'000;

AgentRow textsRow(AgentLiveState state, AgentRow::Origin origin = AgentRow::Origin::external) {
    AgentRow r;
    r.key = origin == AgentRow::Origin::app ? "app:r" : "live:s";
    r.origin = origin;
    r.activity.state = state;
    r.startedAt = textsNow - 600'000;
    return r;
}

AgentFeedEntry feedEntry(QString id, FK kind, QString name, QString text) {
    AgentFeedEntry e;
    e.id = std::move(id);
    e.kind = kind;
    if (!name.isEmpty()) e.name = std::move(name);
    e.text = std::move(text);
    if (kind == FK::tool) e.state = AgentFeedEntry::ToolState::ok;
    return e;
}
} // namespace

TEST(AgentsModelTexts, TitlesChipsAndActions) {
    AgentRow app = textsRow(AgentLiveState::thinking, AgentRow::Origin::app);
    app.cwd = "/a/b/proj";
    app.title = "Fix login";
    AgentRow ext = app;
    ext.origin = AgentRow::Origin::external;
    EXPECT_EQ(AgentsModel::titleOf(app), "proj");
    EXPECT_EQ(AgentsModel::titleOf(ext), "Fix login");
    EXPECT_EQ(AgentsModel::taskOf(app), "Fix login");
    EXPECT_EQ(AgentsModel::taskOf(ext), std::nullopt);
    app.cwd = ext.cwd = "/";
    app.title = ext.title = "";
    EXPECT_EQ(AgentsModel::titleOf(app), "home");
    EXPECT_EQ(AgentsModel::titleOf(ext), "home");

    app.agent = AgentKind::gemini;
    app.model = "flash";
    app.sample = true;
    EXPECT_EQ(AgentsModel::chips(app), (QStringList{"Gemini CLI", "Flash", "Sample run"}));
    app.sample = false;
    app.model = "";
    EXPECT_EQ(AgentsModel::chips(app), (QStringList{"Gemini CLI", "Started by Pindle"}));
    EXPECT_EQ(AgentsModel::chips(ext), QStringList{"Claude Code"});
    EXPECT_EQ(AgentsModel::actions(ext), (AgentsModel::Actions{false, QString("Started in a terminal, so it stops there")}));
    ext.activity.state = AgentLiveState::finished;
    EXPECT_EQ(AgentsModel::actions(ext), (AgentsModel::Actions{false, std::nullopt}));
}

TEST(AgentsModelTexts, StatsAndSince) {
    AgentRow r = textsRow(AgentLiveState::finished);
    r.endedAt = r.startedAt + 65'000;
    r.turns = 1;
    r.tokens = 12'345;
    r.partial = true;
    EXPECT_EQ(AgentsModel::stats(r, textsNow),
              (QList<AgentsModel::Stat>{{"elapsed", "1m 5s"}, {"turn", "1"}, {"tokens so far", "12k"}}));
    r.activity.state = AgentLiveState::thinking;
    r.turns = 0;
    EXPECT_EQ(AgentsModel::stats(r, textsNow).size(), 2);
    EXPECT_EQ(AgentsModel::stats(r, textsNow)[0].second, "10m 0s");

    EXPECT_EQ(AgentsModel::sinceShort(textsNow - 59'400, textsNow), "59s");
    EXPECT_EQ(AgentsModel::sinceShort(textsNow - 59'600, textsNow), "1m");
    EXPECT_EQ(AgentsModel::sinceShort(textsNow - 3 * 3'600'000.0, textsNow), "3h");
    EXPECT_EQ(AgentsModel::sinceShort(textsNow - 47 * 3'600'000.0, textsNow), "47h");
    EXPECT_EQ(AgentsModel::sinceShort(textsNow - 48 * 3'600'000.0, textsNow), "2d");
    EXPECT_EQ(AgentsModel::sinceShort(std::nullopt, textsNow), "");
}

TEST(AgentsModelTexts, StateLinesAndGlances) {
    AgentRow idle = textsRow(AgentLiveState::idle);
    idle.lastActivityAt = textsNow - 90'000;
    EXPECT_EQ(AgentsModel::stateLine(idle, textsNow, std::nullopt), "Idle for 1m");
    idle.lastActivityAt = textsNow - 30'000;
    EXPECT_EQ(AgentsModel::stateLine(idle, textsNow, std::nullopt), "Idle");
    idle.lastActivityAt = textsNow - 1'800'000;
    EXPECT_EQ(AgentsModel::glance(idle, textsNow), "Idle");
    idle.lastActivityAt = textsNow - 1'800'001;
    EXPECT_EQ(AgentsModel::glance(idle, textsNow), "Asleep");

    AgentRow asking = textsRow(AgentLiveState::waiting, AgentRow::Origin::app);
    asking.canStop = true;
    asking.activity.name = "Read";
    EXPECT_EQ(AgentsModel::stateLine(asking, textsNow, feedEntry("ask:1", FK::ask, "Bash", "ls")),
              "Needs your yes to run a command");
    EXPECT_EQ(AgentsModel::stateLine(asking, textsNow, std::nullopt), "Needs your yes to read a file");
    EXPECT_EQ(AgentsModel::glance(asking, textsNow), "Needs your yes");

    struct Case {
        std::optional<WaitReason> wait;
        const char* line;
        const char* glance;
    };
    const Case waits[] = {{WaitReason::approval, "Needs your yes to edit a.py", "Needs your yes"},
                          {WaitReason::answer, "Has a question for you", "Has a question"},
                          {WaitReason::plan, "Has a plan for you to approve", "Has a plan"},
                          {WaitReason::reply, "Waiting for your reply", "Your turn"},
                          {std::nullopt, "Waiting for your reply", "Your turn"}};
    for (const Case& c : waits) {
        AgentRow w = textsRow(AgentLiveState::waiting);
        w.activity = {AgentLiveState::waiting, QString("Edit"), QString("Edit /x/a.py")};
        w.waitingFor = c.wait;
        EXPECT_EQ(AgentsModel::stateLine(w, textsNow, std::nullopt), c.line);
        EXPECT_EQ(AgentsModel::glance(w, textsNow), c.glance);
    }

    AgentRow tool = textsRow(AgentLiveState::tool);
    tool.activity = {AgentLiveState::tool, QString("Read"), QString("Read src/a.txt")};
    EXPECT_EQ(AgentsModel::stateLine(tool, textsNow, std::nullopt), "Reading a.txt");
    tool.activity.text = "Readme";
    EXPECT_EQ(AgentsModel::glance(tool, textsNow), "Reading Readme");
    tool.activity.text = "Read";
    EXPECT_EQ(AgentsModel::glance(tool, textsNow), "Reading a file");

    AgentRow failed = textsRow(AgentLiveState::finished, AgentRow::Origin::app);
    failed.activity.text = "failed";
    failed.endedAt = failed.startedAt + 45'000;
    EXPECT_EQ(AgentsModel::stateLine(failed, textsNow, std::nullopt), "Could not finish after 45s");
    EXPECT_EQ(AgentsModel::glance(failed, textsNow), "Could not finish");
    AgentRow ended = textsRow(AgentLiveState::finished);
    ended.lastActivityAt = textsNow - 120'000;
    EXPECT_EQ(AgentsModel::stateLine(ended, textsNow, std::nullopt), "Finished 2m ago");
}

TEST(AgentsModelTexts, Messages) {
    AgentRow q = textsRow(AgentLiveState::waiting);
    q.waitingFor = WaitReason::answer;
    q.words = AgentWords{{}, QList<LiveQuestion>{{"One?", {}}, {"Two?", QStringList{"a"}}}, {}, {}};
    auto m = AgentsModel::messageOf(q, nullptr, std::nullopt);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->label, "Its questions");
    EXPECT_EQ(m->text, "One?\n\nTwo?");
    EXPECT_EQ(m->questions->size(), 2);
    q.words->questions->removeLast();
    EXPECT_EQ(AgentsModel::messageOf(q, nullptr, std::nullopt)->label, "Its question");

    AgentRow plan = textsRow(AgentLiveState::waiting);
    plan.waitingFor = WaitReason::plan;
    plan.activity.text = "## Plan\n- **one**";
    EXPECT_EQ(*AgentsModel::messageOf(plan, nullptr, std::nullopt),
              (AgentMessage{MK::plan, "The plan", "Plan\n\u2022 one", std::nullopt}));

    AgentRow call = textsRow(AgentLiveState::waiting);
    call.waitingFor = WaitReason::approval;
    call.activity = {AgentLiveState::waiting, QString("Bash"), QString("Bash rm -rf build")};
    EXPECT_EQ(*AgentsModel::messageOf(call, nullptr, std::nullopt),
              (AgentMessage{MK::call, "The command", "rm -rf build", std::nullopt}));
    EXPECT_EQ(AgentsModel::messageOf(call, nullptr, feedEntry("ask:1", FK::ask, "Write", ""))->label, "The file");
    EXPECT_EQ(AgentsModel::messageOf(call, nullptr, feedEntry("ask:1", FK::ask, "Write", ""))->text, "Write");

    AgentRow talk = textsRow(AgentLiveState::idle);
    talk.agent = AgentKind::codex;
    talk.tail = QList<AgentTailItem>{{AgentTailItem::Kind::text, {}, QString("**Done** it"), {}},
                                     {AgentTailItem::Kind::prompt, {}, QString("textsNow tests"), {}},
                                     {AgentTailItem::Kind::tool, QString("Bash"), QString("ls"), {}}};
    EXPECT_EQ(*AgentsModel::messageOf(talk, nullptr, std::nullopt),
              (AgentMessage{MK::you, "You asked", "textsNow tests", std::nullopt}));
    talk.tail->removeAt(1);
    EXPECT_EQ(*AgentsModel::messageOf(talk, nullptr, std::nullopt),
              (AgentMessage{MK::said, "Codex said", "Done it", std::nullopt}));

    AgentRow quiet = textsRow(AgentLiveState::finished);
    EXPECT_EQ(AgentsModel::messageOf(quiet, nullptr, std::nullopt), std::nullopt);

    AgentAppRun run;
    run.title = "Write the docs";
    AgentRow app = textsRow(AgentLiveState::thinking, AgentRow::Origin::app);
    EXPECT_EQ(AgentsModel::messageOf(app, &run, std::nullopt)->label, "You asked");
    run.title = "A run";
    EXPECT_EQ(AgentsModel::messageOf(app, &run, std::nullopt), std::nullopt);
}

TEST(AgentsModelTexts, HistoryFoldsLikeStepsAndStopsAtMax) {
    AgentAppRun run;
    run.feed = {feedEntry("1", FK::tool, "Bash", "make"), feedEntry("2", FK::tool, "Grep", "x"),
                feedEntry("3", FK::tool, "Glob", "*"), feedEntry("4", FK::tool, "Read", "/a/f.txt"),
                feedEntry("5", FK::tool, "Read", "/a/f.txt")};
    AgentRow app = textsRow(AgentLiveState::thinking, AgentRow::Origin::app);
    const auto steps = AgentsModel::historyFor(app, &run, std::nullopt, 2);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].label, "Read f.txt");
    EXPECT_EQ(steps[0].count, 2);
    EXPECT_EQ(steps[0].id, "5");
    EXPECT_EQ(steps[0].full, "Read /a/f.txt");
    EXPECT_EQ(steps[1].label, "Looked for files");

    AgentAppRun mixed;
    AgentFeedEntry running = feedEntry("r", FK::tool, "Bash", "sleep");
    running.state = AgentFeedEntry::ToolState::running;
    AgentFeedEntry failed = feedEntry("f", FK::tool, " ", "x");
    failed.state = AgentFeedEntry::ToolState::failed;
    AgentFeedEntry yes = feedEntry("ask:1", FK::ask, "Bash", "rm x");
    yes.decision = AgentFeedEntry::Decision::allow;
    AgentFeedEntry open = feedEntry("ask:2", FK::ask, "Bash", "rm y");
    mixed.feed = {feedEntry("p", FK::prompt, "", "go on"), feedEntry("e", FK::error, "", "boom"), yes, open,
                  feedEntry("t", FK::text, "", "said"), failed, running};
    const auto all = AgentsModel::historyFor(app, &mixed, AgentMessage{MK::you, "You asked", "go on", {}}, 10);
    QStringList labels;
    for (const AgentStep& s : all)
        labels << s.label;
    EXPECT_EQ(labels, (QStringList{"Used a tool", "You said yes to run a command", "boom"}));
    EXPECT_TRUE(all[0].failed);
    EXPECT_EQ(all[0].full, "x");
    EXPECT_TRUE(all[2].failed);

    // Without a run the call the textsRow shows textsNow is left out once.
    AgentRow ext = textsRow(AgentLiveState::tool);
    ext.tail = QList<AgentTailItem>{{AgentTailItem::Kind::tool, QString("Bash"), QString("a"), {}},
                                    {AgentTailItem::Kind::tool, QString("Read"), QString("b"), {}}};
    const auto extSteps = AgentsModel::historyFor(ext, nullptr, std::nullopt, 10);
    ASSERT_EQ(extSteps.size(), 1);
    EXPECT_EQ(extSteps[0].label, "Ran a command");
}

TEST(AgentsModelTexts, PlainTextAndHexNumbers) {
    EXPECT_EQ(AgentsModel::plainText("# Title\r\n\r\n\r\n- **bold** [link](x)"), "Title\n\n\u2022 bold link");
    EXPECT_EQ(AgentsModel::plainText("```sh\nmake `all`\n```\n  * __b__"), "make all\n\n  \u2022 b");
    EXPECT_EQ(AgentsModel::hexNumber("#ff8800"), 0xFF8800u);
    EXPECT_EQ(AgentsModel::hexNumber("zz"), 0x8FC2FFu);
    EXPECT_EQ(AgentsModel::hexNumber("#"), 0x8FC2FFu);
    EXPECT_EQ(AgentsModel::hexNumber("#123456789"), 0x23456789u);
    EXPECT_EQ(AgentsModel::hexNumber("12g"), 0x12u);
    EXPECT_EQ(AgentsModel::hexNumber(QString::fromUtf8("\xEF\xBC\x91" "2")), 0x8FC2FFu); // full-width 1
}
