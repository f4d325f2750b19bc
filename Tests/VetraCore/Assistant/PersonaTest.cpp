#include "VetraCore/Assistant/Persona.h"

#include "VetraCore/Support/Clock.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {

const LocalCal personaCal(QByteArray("UTC"));

double personaAt(int hour, int minute) { return personaCal.make(2025, 2, 3, hour, minute, 0); }

StandingState personaState(int hour = 9, int minute = 5) {
    StandingState s;
    s.now = personaAt(hour, minute);
    return s;
}

ChatMessage said(const QString& text) { return ChatMessage::user(text); }
ChatMessage answered(const QString& text) {
    return ChatMessage::blocks(ChatMessage::Role::assistant, {ContentBlock::text(text)});
}
ChatMessage results(const QString& text) {
    return ChatMessage::blocks(ChatMessage::Role::user, {ContentBlock::toolResult("t", text)});
}

} // namespace

TEST(Persona, ClockAndTimeOfDay) {
    struct Case {
        int hour, minute;
        const char* label;
        const char* part;
    };
    for (const Case& c : {Case{0, 7, "12:07 am", "the middle of the night"}, Case{9, 5, "9:05 am", "morning"},
                          Case{12, 30, "12:30 pm", "afternoon"}, Case{16, 59, "4:59 pm", "afternoon"},
                          Case{17, 0, "5:00 pm", "evening"}, Case{21, 0, "9:00 pm", "late night"},
                          Case{4, 59, "4:59 am", "the middle of the night"}, Case{5, 0, "5:00 am", "morning"}}) {
        EXPECT_EQ(Persona::clockLabel(personaAt(c.hour, c.minute), personaCal), c.label);
        EXPECT_EQ(Persona::timeOfDay(personaAt(c.hour, c.minute), personaCal), c.part) << c.hour;
    }
}

TEST(Persona, TheStandingLineCountsAndListsWhatIsGoingOn) {
    StandingState s = personaState(0, 7);
    EXPECT_EQ(Persona::standingLine(s, personaCal),
              "It is 12:07 am, the middle of the night. No open tasks. No agent runs going. No focus session running.");
    s.openTasks = 4;
    s.taskTitles = {"a", "", "b", "c"};
    s.runningAgents = 1;
    s.agentTitles = {"claude on tests"};
    s.focus = FocusMode::timer;
    s.focusMinutesLeft = 1;
    s.musicPlaying = true;
    EXPECT_EQ(Persona::standingLine(s, personaCal),
              "It is 12:07 am, the middle of the night. 4 open tasks: a; b. 1 agent run going: claude on tests. Focus "
              "timer running, 1 minutes left. Music is playing.");
    s.openTasks = 1;
    s.taskTitles = {};
    s.runningAgents = 2;
    s.agentTitles = {};
    s.focus = FocusMode::ultra;
    s.musicPlaying = false;
    EXPECT_EQ(Persona::standingLine(s, personaCal),
              "It is 12:07 am, the middle of the night. 1 open task. 2 agent runs going. Ultra focus is on, so keep it "
              "very short.");
}

TEST(Persona, TheSystemPromptHasTenParagraphsAndOneRoastLevel) {
    const QString prompt = Persona::systemPrompt(RoastLevel::spicy, personaState(), "  Asha ", personaCal);
    const QStringList paragraphs = prompt.split("\n\n");
    ASSERT_EQ(paragraphs.size(), 10);
    EXPECT_TRUE(paragraphs[0].contains("Asha's screen")) << paragraphs[0].toStdString();
    EXPECT_TRUE(paragraphs[0].contains("The person you work for is Asha, who builds"));
    EXPECT_TRUE(paragraphs[3].startsWith("ROAST LEVEL 3, spicy."));
    EXPECT_EQ(prompt.count("ROAST LEVEL"), 1);
    EXPECT_EQ(paragraphs[5], "RIGHT NOW: " + Persona::standingLine(personaState(), personaCal));
    EXPECT_EQ(paragraphs[7].split('\n').size(), 8);
    EXPECT_FALSE(prompt.contains("Mac")) << "the persona describes this computer, not another one";

    const QString nameless = Persona::systemPrompt(RoastLevel::off, personaState(), " \n ", personaCal);
    EXPECT_TRUE(nameless.contains("your person's screen"));
    EXPECT_TRUE(nameless.contains("The person you work for builds things with AI agents"));
}

TEST(Persona, FirstNamesAreWordsOfLetters) {
    struct Case {
        QString full;
        QString first;
    };
    for (const Case& c : {Case{"  Zoë-Ann O'Neil ", "Zoë-Ann"}, Case{"R2D2 Unit", ""}, Case{"", ""},
                          Case{QString(50, u'a') + " B", QString(40, u'a')}, Case{"d'Arcy", "d'Arcy"}})
        EXPECT_EQ(Persona::firstName(c.full), c.first) << c.full.toStdString();
    EXPECT_EQ(Persona::accountFirstName("  Priya   Raman "), "Priya");
}

TEST(Persona, RoastLevelsReadLeniently) {
    struct Case {
        std::optional<JSONValue> value;
        RoastLevel level;
    };
    for (const Case& c : {Case{JSONValue(2.5), RoastLevel::spicy}, Case{JSONValue(0.49), RoastLevel::off},
                          Case{JSONValue("1"), RoastLevel::soft}, Case{JSONValue(" 3\t"), RoastLevel::spicy},
                          Case{JSONValue("3\n"), RoastLevel::normal}, Case{JSONValue("word"), RoastLevel::normal},
                          Case{JSONValue(""), RoastLevel::off}, Case{JSONValue(), RoastLevel::off},
                          Case{JSONValue(true), RoastLevel::soft}, Case{std::nullopt, RoastLevel::normal},
                          Case{JSONValue(-1), RoastLevel::normal}, Case{JSONValue(7), RoastLevel::normal},
                          Case{JSONValue::array({1}), RoastLevel::normal}})
        EXPECT_EQ(RoastLevels::from(c.value), c.level) << (c.value ? JSONText::compact(*c.value).toStdString() : "none");
    EXPECT_EQ(RoastLevels::label(RoastLevel::normal), "Default");
    EXPECT_EQ(RoastLevels::fromRaw(4), std::nullopt);
}

TEST(Persona, TokenEstimatesCountEveryBlock) {
    EXPECT_EQ(Persona::estimateTokens(said("0123456789")), 7);
    EXPECT_EQ(Persona::estimateTokens(said("")), 4);
    const ChatMessage turn = ChatMessage::blocks(
        ChatMessage::Role::assistant, {ContentBlock::text("ab"), ContentBlock::toolUse("i", "go", {{"k", 1}})});
    // "ab go {"k":1}" is 13 units.
    EXPECT_EQ(Persona::estimateTokens(turn), 8);
}

TEST(Persona, HistoryKeepsTheNewestWithinItsBudgetAndStartsWithTheUsersWords) {
    QList<ChatMessage> twenty;
    for (int i = 0; i < 20; ++i) twenty.append(i % 2 ? said(QString::number(i)) : answered(QString::number(i)));
    const QList<ChatMessage> kept = Persona::trimHistory(twenty, 16, 2400);
    ASSERT_EQ(kept.size(), 15) << "16 newest, then the leading answer goes";
    EXPECT_EQ(kept.first(), said("5"));

    EXPECT_EQ(Persona::trimHistory({said("old"), said(QString(12000, u'x'))}, 16, 2400),
              (QList<ChatMessage>{said(QString(12000, u'x'))}));
    EXPECT_TRUE(Persona::trimHistory({said(QString(12000, u'x')), answered("late")}, 16, 100).isEmpty());
    EXPECT_TRUE(Persona::trimHistory({results("r"), answered("a")}, 16, 2400).isEmpty());
    const ChatMessage emptyBlocks = ChatMessage::blocks(ChatMessage::Role::user, {});
    EXPECT_EQ(Persona::trimHistory({answered("a"), emptyBlocks, answered("b")}, 16, 2400),
              (QList<ChatMessage>{emptyBlocks, answered("b")}));
}

TEST(Persona, CannedRepliesForMockMode) {
    StandingState quiet = personaState();
    StandingState busy = personaState();
    busy.runningAgents = 2;
    busy.openTasks = 1;
    busy.taskTitles = {"ship it"};
    busy.focus = FocusMode::timer;
    StandingState blankFirst = busy;
    blankFirst.taskTitles = {""};
    struct Case {
        const char* text;
        RoastLevel roast;
        const StandingState* state;
        const char* reply;
    };
    const QList<Case> cases{
        {"what's running?", RoastLevel::normal, &quiet, "Nothing running, no tasks open. Quiet out here."},
        {"status", RoastLevel::normal, &busy, "2 runs going, 1 task open, timer going. Want me to pick one?"},
        {"Roast me, what's the status", RoastLevel::spicy, &quiet,
         "Nothing running, no tasks open. Also: zero commits, four Stack Overflow tabs, one confident almost done. "
         "Iconic."},
        {"roast me", RoastLevel::off, &quiet,
         "Roasting is off. Want me to turn the dial up, or should I just say something nice?"},
        {"what next", RoastLevel::normal, &busy, "Start with this one: ship it. Ten minutes, then we reassess."},
        {"what next", RoastLevel::normal, &blankFirst, "Start with this one: . Ten minutes, then we reassess."},
        {"what now", RoastLevel::normal, &quiet, "Nothing on the list right now. Add one thing, then we start there."},
        {"Thanks, I'm done", RoastLevel::normal, &quiet,
         "Anytime. That is what I am here for, that and the gentle roasting."},
        {"I shipped it", RoastLevel::soft, &quiet, "Done done. Nice one. Go grab a coffee."},
        {"it crashed", RoastLevel::normal, &quiet,
         "That one did not work. Not your fault, mine. Want me to try it again?"},
        {"Hey there", RoastLevel::normal, &quiet, "Hey. I am here. What are we doing?"},
        {"Heyyy", RoastLevel::normal, &quiet,
         "No key on me right now, so I am running on memory. Say it again once the key is in."},
    };
    for (const Case& c : cases) EXPECT_EQ(Persona::cannedReply(c.text, c.roast, *c.state), c.reply) << c.text;
}

TEST(Persona, NoModelSentences) {
    EXPECT_EQ(Persona::noModelReply(Persona::NoModelReason::rejected),
              "Anthropic rejected the key, so I cannot answer that. Check the key in Setup.");
    EXPECT_EQ(Persona::parseNoModelReason("no_key"), Persona::NoModelReason::noKey);
    EXPECT_EQ(Persona::parseNoModelReason("No_key"), std::nullopt);
}
