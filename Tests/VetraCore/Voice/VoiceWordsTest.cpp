#include "VetraCore/Assistant/Assistant.h"
#include "VetraCore/Voice/LevelMeter.h"
#include "VetraCore/Voice/VoiceGrammar.h"
#include "VetraCore/Voice/VoiceWords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vetra;

TEST(VoiceWords, StepsTakeTheLabelThenTheBuiltInWordThenTheName) {
    EXPECT_EQ(VoiceWords::step("add_task", {{"title", "milk"}}, std::nullopt),
              (std::pair<QString, QString>{"Adding the task", "milk"}));
    EXPECT_EQ(VoiceWords::step("run_shell", {{"command", "ls"}}, QString("")), (std::pair<QString, QString>{"", ""}));
    EXPECT_EQ(VoiceWords::step("send_fax", {{"query", 5}, {"title", "t"}}, std::nullopt),
              (std::pair<QString, QString>{"send fax", "t"}));
    EXPECT_EQ(VoiceWords::step("x", {{"prompt", QString(60, u'p')}}, QString("Doing")).second, QString(48, u'p'));
    AssistantReply reply;
    reply.error = "no key";
    EXPECT_EQ(VoiceWords::doneSub(reply), "Add an Anthropic key in Setup");
    reply.error.reset();
    EXPECT_EQ(VoiceWords::doneSub(reply), "Hmm");
    reply.ok = true;
    EXPECT_EQ(VoiceWords::doneSub(reply), "Done");
}

TEST(VoicePick, VoicesAreScoredForIndianEnglish) {
    struct Case {
        VoicePick::Voice voice;
        int score;
    };
    for (const Case& c : {Case{{"1", "Rishi", "en-IN", true}, 204}, Case{{"2", "Veena", "en_IN", false}, 200},
                          Case{{"3", "english", "en-IN", true}, 154}, Case{{"4", "Samantha", "en-US", true}, 64},
                          Case{{"5", "english-rp", "en-GB", true}, 34}, Case{{"6", "french", "fr-FR", true}, 4},
                          Case{{"7", "Aisha", "hi", true}, 54}})
        EXPECT_EQ(VoicePick::score(c.voice, "en-IN"), c.score) << c.voice.name.toStdString();
    EXPECT_EQ(VoicePick::score({"1", "Rishi", "en-IN", true}, ""), 104);
    const QList<VoicePick::Voice> voices{{"a", "gb", "en-GB", true}, {"b", "us", "en-US", true}, {"c", "gb2", "en_GB", true}};
    EXPECT_EQ(VoicePick::pick(voices, "en-IN")->id, "a") << "ties go to the earlier voice";
    EXPECT_FALSE(VoicePick::pick({}, "en-IN"));
}

TEST(LevelMeter, LoudnessMapsToZeroToOneAndIsToldAtMostEveryEightiethOfASecond) {
    const std::vector<float> silence(1024, 0.0f);
    const std::vector<float> loud(1024, 0.4f);
    EXPECT_EQ(LevelMeter::level(silence.data(), 1024, 1), 0);
    EXPECT_EQ(LevelMeter::level(loud.data(), 1024, 1), 1);
    LevelMeter meter;
    EXPECT_DOUBLE_EQ(*meter.feed(loud.data(), 1024, 1, 10.0), 0.35);
    EXPECT_FALSE(meter.feed(loud.data(), 1024, 1, 10.05)) << "too soon";
    EXPECT_NEAR(*meter.feed(loud.data(), 1024, 1, 10.09), 1 - 0.65 * 0.65 * 0.65, 1e-9) << "the skipped block counted";
    EXPECT_FALSE(meter.feed(loud.data(), 0, 1, 20));
    meter.reset();
    EXPECT_DOUBLE_EQ(*meter.feed(silence.data(), 1024, 1, 10.1), 0);
}

TEST(VoiceGrammar, TheGrammarHoldsTheOfferedToolsAndWordsTheRecogniserKnows) {
    const QSet<QString> unknown{"zyx", "qwerty"};
    const auto known = [&](const QString& w) { return !unknown.contains(w); };
    const QString g = VoiceGrammar::jsgf({{"say_status", "add_task"}, {"Mail", "Local mail", "zyx"}, {"Call Qwerty bank"}, {}},
                                         known);
    EXPECT_TRUE(g.startsWith("#JSGF V1.0;\ngrammar pindle;\npublic <request> = <ask0> | <ask1> | <ask2>;"));
    EXPECT_TRUE(g.contains("<ask0> = (what is | what's) running")) << g.toStdString();
    EXPECT_FALSE(g.contains("set a timer")) << "no timer tool was offered";
    EXPECT_TRUE(g.contains("<card> = mail | local mail;"));
    EXPECT_FALSE(g.contains("zyx"));
    EXPECT_FALSE(g.contains("qwerty"));
    EXPECT_TRUE(g.contains("<verb> = buy | call | email")) << g.toStdString();
    EXPECT_TRUE(g.contains("<word> = call | bank;")) << "the day's words";
    EXPECT_TRUE(g.contains("<free> = call bank | [<verb>] <word> [<word>] [<word>];")) << "a title whole, or a few words";
    EXPECT_FALSE(g.contains("| the |")) << "no little words in a free run";
    EXPECT_TRUE(g.contains("<app> = the;")) << "an empty slot still reads";
    EXPECT_EQ(VoiceGrammar::words("Don't  call Mum-2day!"), (QStringList{"don't", "call", "mum", "day"}));
    EXPECT_EQ(VoiceGrammar::examples({"add_task", "say_status"}), (QStringList{"what is running", "add a task buy milk"}));
}
