#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Shortcuts/Shortcuts.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::SetupPageWords;

TEST(SetupPageWords, UsageNotesSayWhereTheNumbersComeFrom) {
    EXPECT_EQ(planOptions(std::nullopt).first().label, QStringLiteral("Automatic"));
    ClaudeUsage::Report report;
    report.plan = ClaudeUsage::Plan::max5;
    report.planDetected = false;
    EXPECT_EQ(planOptions(report).first().label, QStringLiteral("Automatic"));
    report.planDetected = true;
    const QList<Option> options = planOptions(report);
    EXPECT_EQ(options.first(), (Option{QStringLiteral("auto"), QStringLiteral("Automatic (Max 5x)")}));
    EXPECT_EQ(options.size(), 4);
    EXPECT_EQ(options[3].value, QStringLiteral("max20"));

    const double now = 1.7e12;
    const QString read = exactNote(true, now - 3 * 60000, std::nullopt, now);
    EXPECT_TRUE(read.endsWith(QStringLiteral("Last read ") + ClaudeUsage::agoWords(now - 3 * 60000, now) + u'.')) << read.toStdString();
    EXPECT_FALSE(exactNote(true, now, QStringLiteral("Expired."), now).contains(QStringLiteral("Last read")));
    EXPECT_FALSE(codexLiveNote(true, std::nullopt, std::nullopt, now).contains(QStringLiteral("Last asked")));
    EXPECT_TRUE(codexLiveNote(true, now - 60000, std::nullopt, now).contains(QStringLiteral("Last asked")));
}

TEST(SetupPageWords, TheCodexReadingShowsEachWindowCappedAndReset) {
    const double now = 1.7e12;
    EXPECT_EQ(codexReadingNote(std::nullopt, true, now),
              QStringLiteral("None yet. Nothing on this computer has said where your Codex limits are."));
    EXPECT_EQ(codexReadingNote(std::nullopt, false, now), QStringLiteral("Codex is not on this computer."));
    CodexUsage::Snapshot s;
    s.at = now - 1000;
    s.week = CodexUsage::Window{42.6, std::nullopt, now + 3600000};
    const QString source = CodexUsage::sourceWords(s, now);
    EXPECT_EQ(codexReadingNote(s, true, now), QStringLiteral("week 43%. ") + source + u'.');
    s.fiveHour = CodexUsage::Window{180, std::nullopt, std::nullopt};
    s.week = CodexUsage::Window{50, std::nullopt, now - 1};
    EXPECT_EQ(codexReadingNote(s, true, now), QStringLiteral("5 hours 100%, week 0%. ") + source + u'.');
}

TEST(SetupPageWords, TheMotionCardEditsOneFieldAndHidesTheDelayOnClick) {
    const MotionSettings fresh;
    QStringList fields;
    for (const MotionRow& row : motionRows(fresh)) fields << row.field;
    EXPECT_EQ(fields, (QStringList{"bounce", "speed", "blur", "openWith", "hoverOpen", "closeAfter", "peekLength", "peeks",
                                   "reduceMotion"}));
    MotionSettings click = withMotion(fresh, QStringLiteral("openWith"), QStringLiteral("click"));
    EXPECT_EQ(click.openWith, MotionSettings::OpenWith::click);
    for (const MotionRow& row : motionRows(click)) EXPECT_NE(row.field, QStringLiteral("hoverOpen"));
    // Only that field changed, and a later hover brings back the delay chosen before.
    MotionSettings slow = withMotion(fresh, QStringLiteral("hoverOpen"), QStringLiteral("longer"));
    slow = withMotion(withMotion(slow, QStringLiteral("openWith"), QStringLiteral("click")), QStringLiteral("openWith"),
                      QStringLiteral("hover"));
    MotionSettings expected = fresh;
    expected.hoverOpen = MotionSettings::HoverOpen::longer;
    EXPECT_EQ(slow, expected);
    EXPECT_EQ(withMotion(fresh, QStringLiteral("bounce"), QStringLiteral("wobbly")), fresh);
    EXPECT_EQ(withMotion(fresh, QStringLiteral("colour"), QStringLiteral("red")), fresh);
    // The labels of a fresh install.
    QStringList chosen;
    for (const MotionRow& row : motionRows(fresh))
        for (const Option& o : row.options)
            if (o.value == fresh.record().value(row.field)) chosen << o.label;
    EXPECT_EQ(chosen, (QStringList{"Island", "Default", "Default", "Hover", "At once", "0.4 s", "Default", "All", "System"}));
}

TEST(SetupPageWords, HoursAndMinutes) {
    EXPECT_EQ(hoursOf(QStringLiteral("09:00-22:00")), (HoursSpan{"09:00", "22:00"}));
    EXPECT_EQ(hoursOf(QStringLiteral("09:00")), (HoursSpan{"09:00", "09:00"}));
    EXPECT_EQ(hoursOf(QString()), (HoursSpan{"09:00", "22:00"}));
    EXPECT_EQ(wholeHours().size(), 24);
    EXPECT_EQ(wholeHours().first(), QStringLiteral("00:00"));
    EXPECT_EQ(minuteOptions({30, 45}).last(), (Option{"45", "45m"}));
    EXPECT_EQ(goalText(1), QStringLiteral("1 glasses"));
}

TEST(SetupPageWords, NotchNotesFollowTheLookAndThePlacement) {
    PillPlacement same;
    EXPECT_TRUE(barsSitNote(same, true).contains(QStringLiteral("agents")));
    PillPlacement apart;
    apart.bars = PillPlacement::Side::left;
    EXPECT_TRUE(barsSitNote(apart, true).contains(QStringLiteral("Pindle")));
    EXPECT_FALSE(barsSitNote(apart, false).contains(QStringLiteral("Pindle")));
    EXPECT_TRUE(sharingNote(QString()).endsWith(QStringLiteral("its shortcut in Shortcuts.")));
    EXPECT_TRUE(sharingNote(QStringLiteral("Control+Shift+H"))
                    .endsWith(Shortcuts::displayAccelerator(QStringLiteral("Control+Shift+H")) + u'.'));
    EXPECT_NE(sourcesNote(true), sourcesNote(false));
    EXPECT_NE(widthNote(PillWidth::compact), widthNote(PillWidth::wide));
}

TEST(SetupPageWords, TheRecorderDecidesEachPress) {
    const ShortcutConfig config = Shortcuts::defaultConfig();
    const auto free = [](const QString&) { return true; };
    const auto heldBySomeone = [](const QString&) { return false; };
    using K = Press::Kind;
    struct Case {
        const char* name;
        ShortcutId id;
        std::optional<QString> accel;
        bool modifier, escape, erase;
        std::function<bool(const QString&)> grab;
        Press want;
    };
    const QList<Case> cases = {
        {"escape cancels", ShortcutId::shelf, QStringLiteral("Escape"), false, true, false, free, {K::cancel, {}}},
        {"escape is the close key", ShortcutId::close, QStringLiteral("Escape"), false, true, false, free,
         {K::save, QStringLiteral("Escape")}},
        {"delete switches off", ShortcutId::shelf, QStringLiteral("Delete"), false, false, true, free, {K::clear, {}}},
        {"a key with no name", ShortcutId::shelf, std::nullopt, true, false, false, free, {K::swallow, {}}},
        {"shift and a letter", ShortcutId::shelf, QStringLiteral("Shift+Q"), true, false, false, free,
         {K::refuse, *Shortcuts::acceleratorProblem(QStringLiteral("Shift+Q"), false)}},
        {"the desktop keeps it", ShortcutId::shelf, QStringLiteral("Alt+Tab"), true, false, false, free,
         {K::refuse, *Shortcuts::desktopBinding(QStringLiteral("Alt+Tab"))}},
        {"another shortcut has it", ShortcutId::shelf, QStringLiteral("Control+Alt+G"), true, false, false, free,
         {K::refuse, Shortcuts::displayAccelerator(QStringLiteral("Control+Alt+G")) + QStringLiteral(" is already Agents. Pick other keys.")}},
        {"another program holds it", ShortcutId::shelf, QStringLiteral("Control+Alt+K"), true, false, false, heldBySomeone,
         {K::refuse, heldElsewhere(QStringLiteral("Control+Alt+K"))}},
        {"a free combination", ShortcutId::shelf, QStringLiteral("Control+Alt+J"), true, false, false, free,
         {K::save, QStringLiteral("Control+Alt+J")}},
        {"its own keys again", ShortcutId::shelf, QStringLiteral("Control+Alt+B"), true, false, false, free,
         {K::save, QStringLiteral("Control+Alt+B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordPress(c.id, c.accel, c.modifier, c.escape, c.erase, config, c.grab), c.want);
    }
}

TEST(SetupPageWords, DropsDesktopsAndTheReportNote) {
    const QStringList known{"today", "mail", "settings"};
    EXPECT_EQ(droppedTile({"mail"}, "today", known), QStringLiteral("mail"));
    EXPECT_FALSE(droppedTile({}, "today", known));
    EXPECT_FALSE(droppedTile({"today"}, "today", known));
    EXPECT_FALSE(droppedTile({"some text"}, "today", known));

    EXPECT_FALSE(degradedNote({}));
    EXPECT_EQ(degradedNote({"sync", "usage"}), QStringLiteral("Could not read: sync, usage. The rest still stands."));

    Desktops::Display d;
    d.display = QStringLiteral("main");
    d.spaces = {{"one", std::nullopt}, {"two", std::nullopt}, {"three", std::nullopt}};
    d.current = QStringLiteral("two");
    DesktopChoice choice;
    choice.mode = DesktopChoice::Mode::only;
    choice.picks = {{"main", "two", 1}};
    const auto blocks = desktopRows(choice, {d}, std::nullopt, {});
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_TRUE(blocks[0].heading.isEmpty());
    ASSERT_EQ(blocks[0].rows.size(), 3);
    EXPECT_FALSE(blocks[0].rows[0].on);
    EXPECT_TRUE(blocks[0].rows[1].on);
    // The last chosen desktop cannot be switched off.
    EXPECT_TRUE(blocks[0].rows[1].locked);
    EXPECT_EQ(blocks[0].rows[1].note, QStringLiteral("You\u2019re on it now."));
    Desktops::Display other = d;
    other.display = QStringLiteral("side");
    const auto two = desktopRows(DesktopChoice{}, {d, other}, QStringLiteral("main"),
                                 [](const QString& id) { return id == u"main" ? QStringLiteral("Built-in") : QStringLiteral("Side"); });
    EXPECT_EQ(two[0].heading, QStringLiteral("Built-in \u00b7 the pill is here"));
    EXPECT_EQ(two[1].heading, QStringLiteral("Side"));
    EXPECT_TRUE(two[0].rows[0].on && two[0].rows[2].on);
    EXPECT_TRUE(desktopsNote(DesktopChoice::Mode::all, true).isEmpty());
    EXPECT_NE(desktopsNote(DesktopChoice::Mode::only, true), desktopsNote(DesktopChoice::Mode::only, false));
}
