#include "VetraCore/Reminders/RemindersRules.h"

#include <gtest/gtest.h>

using namespace vetra;

namespace {
LocalCal quickAddBerlin() { return LocalCal(QByteArrayLiteral("Europe/Berlin")); }
double quickAddAt(const char* iso) { return *Clock::parseISO(QString::fromLatin1(iso)); }
} // namespace

TEST(QuickAdd, Phrases) {
    const LocalCal cal = quickAddBerlin();
    // Tuesday 11 March 2025, 10:00 in Berlin.
    const double now = quickAddAt("2025-03-11T10:00:00+01:00");
    struct Case {
        const char* phrase;
        const char* title;
        const char* atTime;
        const char* day;
    };
    const Case cases[] = {
        {"Call mom in 20 min", "Call mom", "2025-03-11T10:20:00+01:00", nullptr},
        {"stretch in 2 hrs", "stretch", "2025-03-11T12:00:00+01:00", nullptr},
        {"call mom in 5 mins tomorrow", "call mom tomorrow", "2025-03-11T10:05:00+01:00", nullptr},
        {"pay rent tomorrow", "pay rent", nullptr, "2025-03-12T00:00:00+01:00"},
        {"dentist tomorrow at 3", "dentist", "2025-03-12T15:00:00+01:00", nullptr},
        {"dentist tomorrow at 9", "dentist", "2025-03-12T09:00:00+01:00", nullptr},
        {"call at 9", "call", "2025-03-11T21:00:00+01:00", nullptr},
        {"standup 9.30", "standup", "2025-03-11T21:30:00+01:00", nullptr},
        {"pick up 2 kids at 3:15", "pick up 2 kids", "2025-03-11T15:15:00+01:00", nullptr},
        {"gym at 7pm", "gym", "2025-03-11T19:00:00+01:00", nullptr},
        {"send report by 5 pm", "send report", "2025-03-11T17:00:00+01:00", nullptr},
        {"report by 3 p.m. today", "report", "2025-03-11T15:00:00+01:00", nullptr},
        {"Meeting TODAY 14:00", "Meeting", "2025-03-11T14:00:00+01:00", nullptr},
        {"yoga 6:30 am", "yoga", "2025-03-12T06:30:00+01:00", nullptr},
        {"backup at 0:30", "backup", "2025-03-12T00:30:00+01:00", nullptr},
        {"call plumber tonight", "call plumber", "2025-03-11T20:00:00+01:00", nullptr},
        {"water plants tonight at 9", "water plants", "2025-03-11T21:00:00+01:00", nullptr},
        {"tomorrow tonight", "tomorrow tonight", "2025-03-11T20:00:00+01:00", nullptr},
        {"tomorrow", "tomorrow", nullptr, "2025-03-12T00:00:00+01:00"},
        {"meet at 12:75", "meet", nullptr, nullptr},
        {"at 25", "at 25", nullptr, nullptr},
        {"buy milk", "buy milk", nullptr, nullptr},
        {"Meeting today 9:00", "Meeting", "2025-03-11T09:00:00+01:00", nullptr},
        {"Meeting 9:00 am", "Meeting", "2025-03-12T09:00:00+01:00", nullptr},
        {"todays list today", "todays list", nullptr, "2025-03-11T00:00:00+01:00"},
        {"buy 2 apples", "buy 2 apples", nullptr, nullptr},
        {"call 20 min", "call 20 min", nullptr, nullptr},
        {"ping in 90m", "ping", "2025-03-11T11:30:00+01:00", nullptr},
    };
    for (const Case& c : cases) {
        const ParsedQuickAdd p = RemindersRules::parseQuickAdd(QString::fromLatin1(c.phrase), now, cal);
        EXPECT_EQ(p.title, QString::fromLatin1(c.title)) << c.phrase;
        EXPECT_EQ(p.at, c.atTime ? std::optional(quickAddAt(c.atTime)) : std::nullopt) << c.phrase;
        EXPECT_EQ(p.day, c.day ? std::optional(quickAddAt(c.day)) : std::nullopt) << c.phrase;
    }
    EXPECT_EQ(RemindersRules::parseQuickAdd(QStringLiteral("lunch at 12"), quickAddAt("2025-03-11T13:00:00+01:00"), cal).at,
              quickAddAt("2025-03-12T00:00:00+01:00"));
    EXPECT_EQ(RemindersRules::parseQuickAdd(QString(300, QLatin1Char('x')), now, cal).title.size(), 200);
}

TEST(QuickAdd, Drafts) {
    EXPECT_EQ(RemindersRules::draft({QStringLiteral("a"), 5.0, std::nullopt}, std::nullopt), (ReminderDraft{QStringLiteral("a"), 5.0, true, {}}));
    EXPECT_EQ(RemindersRules::draft({QStringLiteral("a"), std::nullopt, 7.0}, QStringLiteral("l")),
              (ReminderDraft{QStringLiteral("a"), 7.0, false, QStringLiteral("l")}));
    EXPECT_EQ(RemindersRules::draft({QStringLiteral("a"), std::nullopt, std::nullopt}, std::nullopt).due, std::nullopt);
}

TEST(RemindersSplit, TodayEndsAtTheNextLocalMidnight) {
    const LocalCal cal = quickAddBerlin();
    // 30 March 2025 is 23 hours long in Berlin.
    const double now = quickAddAt("2025-03-30T12:00:00+02:00");
    const double midnight = quickAddAt("2025-03-30T00:00:00+01:00"), next = quickAddAt("2025-03-31T00:00:00+02:00");
    const auto item = [](const char* id, double due, bool hasTime, const char* title = "x") {
        return ReminderItem{QString::fromLatin1(id), QString::fromLatin1(title), {}, {}, {}, due, hasTime, 0};
    };
    const auto split = RemindersRules::split({item("allDay", midnight, false), item("nine", midnight + 9 * 3600000.0, true),
                                              item("eight", midnight + 8 * 3600000.0, true), item("tomorrow", next, true),
                                              item("lastMs", next - 1, true), item("yesterday", midnight - 1, true),
                                              item("older", midnight - 86400000.0, true), item("blank", midnight, true, " ")},
                                             now, cal);
    QStringList today, overdue;
    for (const auto& i : split.today) today << i.id;
    for (const auto& i : split.overdue) overdue << i.id;
    EXPECT_EQ(today, (QStringList{"eight", "nine", "lastMs", "allDay"}));
    EXPECT_EQ(overdue, (QStringList{"yesterday", "older"}));
    EXPECT_EQ(remindersAccessOf(7), RemindersAccess::unasked);
    EXPECT_EQ(remindersAccessOf(3), RemindersAccess::granted);
    EXPECT_FALSE(parseRemindersAccess(QStringLiteral("Granted")));
}

TEST(QuickAdd, TheHintSaysHowATextWillBeRead) {
    const LocalCal cal = quickAddBerlin();
    const double now = quickAddAt("2025-03-11T10:00:00+01:00");
    struct Case {
        const char* text;
        std::optional<const char*> hint;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"   \n", std::nullopt},
        {"buy milk", "Today"},
        {"pay rent tomorrow", "Tomorrow"},
        {"call at 9", "Today 9:00 pm"},
        {"dentist tomorrow at 3", "Tomorrow 3:00 pm"},
        {"backup at 0:30", "Tomorrow 12:30 am"},
    };
    for (const Case& c : cases) {
        const auto h = RemindersRules::hint(QString::fromLatin1(c.text), now, cal);
        if (!c.hint) EXPECT_FALSE(h) << c.text;
        else EXPECT_EQ(h.value_or(QStringLiteral("<none>")), QString::fromLatin1(*c.hint)) << c.text;
    }
}

TEST(QuickAdd, DueWordsOfARow) {
    const LocalCal cal = quickAddBerlin();
    // Sunday 30 March 2025, the day Berlin's clocks go forward (23 hours long), at 18:00.
    const double now = quickAddAt("2025-03-30T18:00:00+02:00");
    const auto item = [](std::optional<double> due, bool hasTime) {
        return ReminderItem{QStringLiteral("i"), QStringLiteral("t"), {}, {}, QStringLiteral("#6d9ef0"), due, hasTime, 0};
    };
    struct Case {
        std::optional<const char*> due;
        bool hasTime;
        const char* words;
    };
    const Case cases[] = {
        {std::nullopt, false, ""},
        {"2025-03-30T14:05:00+02:00", true, "2:05 pm"},
        {"2025-03-30T00:00:00+01:00", false, "Today"},
        // Across the short night: still one day back.
        {"2025-03-29T23:30:00+01:00", true, "Yesterday"},
        {"2025-03-28T09:00:00+01:00", true, "2 days late"},
        {"2025-03-01T09:00:00+01:00", true, "29 days late"},
        {"2025-02-28T09:00:00+01:00", true, "Since Feb 2025"},
        {"2024-09-10T09:00:00+02:00", true, "Since Sept 2024"},
        {"2025-04-15T09:00:00+02:00", false, "15 Apr"},
    };
    for (const Case& c : cases) {
        const std::optional<double> due = c.due ? std::optional<double>(quickAddAt(*c.due)) : std::nullopt;
        EXPECT_EQ(RemindersRules::dueWords(item(due, c.hasTime), now, cal), QString::fromLatin1(c.words))
            << c.due.value_or("none");
    }
    EXPECT_EQ(RemindersRules::timeWords(quickAddAt("2025-03-11T00:07:00+01:00"), cal), "12:07 am");
    EXPECT_EQ(RemindersRules::timeWords(quickAddAt("2025-03-11T12:00:00+01:00"), cal), "12:00 pm");
    EXPECT_EQ(RemindersRules::dayWord(quickAddAt("2025-03-31T09:00:00+02:00"), now, cal), "Tomorrow ");
    EXPECT_EQ(RemindersRules::dayWord(quickAddAt("2025-03-28T09:00:00+01:00"), now, cal), "Fri, 28 Mar ");
}
