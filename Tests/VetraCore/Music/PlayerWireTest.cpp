#include "VetraCore/Music/PlayerWire.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
PlayerEvent stateEvent(int state, double pos, double dur, const char* title, const char* author) {
    PlayerEvent e;
    e.kind = PlayerEvent::Kind::state;
    e.report = PlayerReport{state, pos, dur, QString::fromUtf8(title), QString::fromUtf8(author)};
    return e;
}
PlayerEvent plain(PlayerEvent::Kind kind) {
    PlayerEvent e;
    e.kind = kind;
    return e;
}
} // namespace

TEST(PlayerWire, PageMessagesPassOnlyAsTheirKnownTypesWithSaneMembers) {
    PlayerEvent error0 = plain(PlayerEvent::Kind::error);
    PlayerEvent error150 = error0;
    error150.code = 150;
    PlayerEvent dur = plain(PlayerEvent::Kind::duration);
    dur.seconds = 212.5;
    const PlayerEvent durZero = plain(PlayerEvent::Kind::duration);
    struct Case {
        const char* json;
        std::optional<PlayerEvent> event;
    };
    const Case cases[] = {
        {R"({"type":"ready"})", plain(PlayerEvent::Kind::ready)},
        {R"({"type":"offline"})", plain(PlayerEvent::Kind::offline)},
        {R"({"type":"state","state":1,"pos":12.5,"dur":200,"title":"Song","author":"Band"})",
         stateEvent(1, 12.5, 200, "Song", "Band")},
        // A state that is no whole number reads as none; wrong kinds of members read as empty.
        {R"({"type":"state","state":1.5,"pos":"12","dur":null,"title":7,"author":["x"]})", stateEvent(-1, 0, 0, "", "")},
        {R"({"type":"state","state":"1"})", stateEvent(-1, 0, 0, "", "")},
        // Negative seconds are none; a number past a double's range spoils the whole message.
        {R"({"type":"state","state":2,"pos":-3,"dur":-4})", stateEvent(2, 0, 0, "", "")},
        {R"({"type":"state","state":2,"pos":1e999})", std::nullopt},
        {R"({"type":"state","state":1e12})", stateEvent(-1, 0, 0, "", "")},
        {R"({"type":"error"})", error0},
        {R"({"type":"error","code":150})", error150},
        {R"({"type":"error","code":"150"})", error0},
        {R"({"type":"dur","dur":212.5})", dur},
        {R"({"type":"dur","dur":-2})", durZero},
        // Unknown types, the program's own types, wrong bodies: nothing.
        {R"x({"type":"eval","code":"alert(1)"})x", std::nullopt},
        {R"({"type":"gone"})", std::nullopt},
        {R"({"type":"frame","window":5})", std::nullopt},
        {R"({"type":"READY"})", std::nullopt},
        {R"({"type":1})", std::nullopt},
        {R"(["ready"])", std::nullopt},
        {R"("ready")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerWire::fromPage(QString::fromUtf8(c.json)), c.event) << c.json;
}

TEST(PlayerWire, TextsAreCutAndLongMessagesDropped) {
    const QString longTitle(1000, u'a');
    const auto e = PlayerWire::fromPage(QStringLiteral(R"({"type":"state","state":1,"title":"%1"})").arg(longTitle));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->report.title.size(), PlayerWire::maxText);
    // A cut that would split a character of two code units keeps the character out.
    const QString astral = QString(PlayerWire::maxText - 1, u'b') + QString::fromUtf8("\U0001F3B5") + u'c';
    const auto a = PlayerWire::fromPage(QStringLiteral(R"({"type":"state","author":"%1"})").arg(astral));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->report.author, QString(PlayerWire::maxText - 1, u'b'));
    const QString huge = QStringLiteral(R"({"type":"ready","pad":"%1"})").arg(QString(PlayerWire::maxMessage, u'x'));
    EXPECT_FALSE(PlayerWire::fromPage(huge));
}

TEST(PlayerWire, ProgramLinesCarryEveryEventThere) {
    PlayerEvent frame = plain(PlayerEvent::Kind::frame);
    frame.window = 0x1a00007;
    PlayerEvent error = plain(PlayerEvent::Kind::error);
    error.code = 101;
    PlayerEvent dur = plain(PlayerEvent::Kind::duration);
    dur.seconds = 61.25;
    const PlayerEvent events[] = {plain(PlayerEvent::Kind::ready), plain(PlayerEvent::Kind::offline),
                                  plain(PlayerEvent::Kind::gone), stateEvent(1, 3.5, 180, "T \"q\"", "A\nB"),
                                  error, dur, frame};
    for (const PlayerEvent& e : events) {
        const QByteArray line = PlayerWire::line(e);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1) << line.constData();
        EXPECT_EQ(PlayerWire::event(line), e) << line.constData();
    }
    EXPECT_FALSE(PlayerWire::event(R"({"type":"frame"})"));
    EXPECT_FALSE(PlayerWire::event(R"({"type":"frame","window":0})"));
    EXPECT_FALSE(PlayerWire::event(R"({"type":"frame","window":1e10})"));
}

TEST(PlayerWire, CommandsRoundTripAndBecomeOnePageCall) {
    using K = PlayerCommand::Kind;
    struct Case {
        PlayerCommand command;
        const char* script;
    };
    const Case cases[] = {
        {{K::load, QStringLiteral("dQw4w9WgXcQ"), 0}, "vetra.load(\"dQw4w9WgXcQ\", 0)"},
        {{K::load, QStringLiteral("dQw4w9WgXcQ"), 12.5}, "vetra.load(\"dQw4w9WgXcQ\", 12.5)"},
        {{K::cue, QStringLiteral("a-b_c123456"), 0}, "vetra.cue(\"a-b_c123456\")"},
        {{K::play, {}, 0}, "vetra.play()"},
        {{K::pause, {}, 0}, "vetra.pause()"},
        {{K::seek, {}, 95.25}, "vetra.seek(95.25)"},
        {{K::volume, {}, 0}, "vetra.volume(0)"},
        {{K::volume, {}, 64}, "vetra.volume(64)"},
        {{K::showVideo, {}, 0}, ""},
        {{K::hideVideo, {}, 0}, ""},
        {{K::quit, {}, 0}, ""},
    };
    for (const Case& c : cases) {
        const auto back = PlayerWire::command(PlayerWire::line(c.command));
        ASSERT_TRUE(back) << c.script;
        EXPECT_EQ(*back, c.command) << c.script;
        EXPECT_EQ(PlayerWire::script(*back), QString::fromUtf8(c.script));
    }
}

TEST(PlayerWire, CommandLinesOfOutsideShapeAreRefusedOrTamed) {
    using K = PlayerCommand::Kind;
    // What no command can be.
    for (const char* bad : {R"x({"do":"load","id":"x\");alert(1);//"})x", R"({"do":"load","id":"short"})",
                            R"({"do":"cue"})", R"({"do":"seek","n":1e999})", R"({"do":"eval","n":1})", R"({"do":7})", "[]", "garbage"})
        EXPECT_FALSE(PlayerWire::command(bad)) << bad;
    // Numbers out of their range are brought into it.
    struct Case {
        const char* line;
        PlayerCommand command;
    };
    const Case cases[] = {
        {R"({"do":"volume","n":250})", {K::volume, {}, 100}},
        {R"({"do":"volume","n":-3})", {K::volume, {}, 0}},
        {R"({"do":"volume","n":55.6})", {K::volume, {}, 56}},
        {R"({"do":"seek","n":-5})", {K::seek, {}, 0}},
        {R"({"do":"load","id":"dQw4w9WgXcQ","n":"12"})", {K::load, QStringLiteral("dQw4w9WgXcQ"), 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayerWire::command(c.line), c.command) << c.line;
}
