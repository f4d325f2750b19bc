#include "VetraCore/Setup/SetupPages.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vetra;
using namespace vetra::Setup;

namespace {

ConnectionView pagesView(const char* id, const char* state) {
    return {QString::fromUtf8(id), QString(), QString::fromUtf8(state), QString()};
}

} // namespace

TEST(SetupPages, ThirteenPagesInThreeSectionsWithTheGroupsBlurbs) {
    EXPECT_EQ(allPages().size(), 13);
    QList<Page> listed;
    for (const SidebarSection& s : sidebar()) listed += s.pages;
    EXPECT_EQ(listed.size(), 13);
    EXPECT_EQ(sidebar()[1].title, QStringLiteral("Connections"));
    // Agents before AI, unlike the declaration order.
    EXPECT_EQ(sidebar()[1].pages.first(), Page::agents);
    EXPECT_EQ(pageLook(Page::home).title, QStringLiteral("Home"));
    EXPECT_EQ(pageLook(Page::home).blurb, QStringLiteral("The devices Pindle can switch, and your Echo."));
    EXPECT_EQ(pageLook(Page::agents).blurb, QStringLiteral("The coding agents and bots Pindle works alongside."));
    EXPECT_EQ(groupOf(Page::day), GroupId::day);
    EXPECT_FALSE(groupOf(Page::truth));
    EXPECT_FALSE(parsePage(QStringLiteral("General")));
}

TEST(SetupPages, FocusTextsLeadToAPageAndARow) {
    struct Case {
        const char* text;
        std::optional<Page> page;
        std::optional<RowId> row;
    };
    const Case cases[] = {
        {"data", Page::truth, std::nullopt},
        {"truth", Page::truth, std::nullopt},
        {"general", Page::general, std::nullopt},
        {"day", Page::day, std::nullopt},
        {"gmail", Page::day, RowId::gmail},
        {"claude_code", Page::agents, RowId::claude_code},
        {" ai ", Page::ai, std::nullopt},
        // "data" is a page only as the exact text; a row of no group and nonsense lead nowhere.
        {" data ", std::nullopt, std::nullopt},
        {"youtube", std::nullopt, std::nullopt},
        {"nowhere", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FocusTarget t = focusTarget(QString::fromUtf8(c.text));
        EXPECT_EQ(t.page, c.page);
        EXPECT_EQ(t.row, c.row);
    }
}

TEST(SetupPages, StatusesOfEveryPage) {
    using Pill = std::optional<std::pair<QString, PillTone>>;
    const auto pill = [](const char* text, PillTone tone) { return Pill(std::pair(QString::fromUtf8(text), tone)); };
    StatusInputs in;
    in.tilesShown = 9;
    in.tilesDefault = 12;
    in.shortcuts = {ShortcutState::on, ShortcutState::off, ShortcutState::off, ShortcutState::on, ShortcutState::standby};
    struct Case {
        const char* name;
        Page page;
        std::function<void(StatusInputs&)> change;
        Pill pill;
        std::optional<QString> count;
        bool attention;
    };
    const QList<Case> cases = {
        {"general has none", Page::general, {}, std::nullopt, std::nullopt, false},
        {"all allowed", Page::permissions, [](StatusInputs& s) { s.permissionsGranted = 8; }, pill("8 of 8 allowed", PillTone::green),
         std::nullopt, false},
        {"seven allowed", Page::permissions, [](StatusInputs& s) { s.permissionsGranted = 7; },
         pill("7 of 8 allowed", PillTone::quiet), std::nullopt, false},
        {"tiles shown", Page::workspace, {}, pill("9 of 12 shown", PillTone::blue), std::nullopt, false},
        {"bars live", Page::notch, [](StatusInputs& s) { s.audio = StatusInputs::Audio::granted; },
         pill("Music bars live", PillTone::green), std::nullopt, false},
        {"audio refused", Page::notch, [](StatusInputs& s) { s.audio = StatusInputs::Audio::denied; },
         pill("Audio not allowed", PillTone::pink), std::nullopt, true},
        {"no sound server", Page::notch, [](StatusInputs& s) { s.audio = StatusInputs::Audio::unavailable; },
         pill("No sound server", PillTone::quiet), std::nullopt, true},
        {"audio never asked", Page::notch, [](StatusInputs& s) { s.audio = StatusInputs::Audio::notAsked; },
         pill("Audio not set up", PillTone::quiet), std::nullopt, true},
        {"nudges on", Page::wellbeing, [](StatusInputs& s) { s.wellbeingStarted = true; }, pill("On", PillTone::green),
         std::nullopt, false},
        {"two of five off", Page::shortcuts, {}, pill("3 of 5 on", PillTone::green), std::nullopt, false},
        {"one failed", Page::shortcuts, [](StatusInputs& s) { s.shortcuts[1] = ShortcutState::failed; },
         pill("1 not working", PillTone::pink), std::nullopt, true},
        {"history off", Page::clipboard, [](StatusInputs& s) { s.clipboardOn = false; }, pill("History off", PillTone::quiet),
         std::nullopt, false},
        {"home, none working", Page::home,
         [](StatusInputs& s) { s.setup.connections = {pagesView("home_assistant", "not_set_up")}; },
         pill("0 of 2 connected", PillTone::quiet), QStringLiteral("0/2"), false},
        {"day, one connected", Page::day,
         [](StatusInputs& s) { s.setup.connections = {pagesView("gmail", "connected"), pagesView("github", "ready")}; },
         pill("2 of 4 connected", PillTone::green), QStringLiteral("2/4"), false},
        {"no report yet", Page::truth, {}, std::nullopt, std::nullopt, false},
        {"a report", Page::truth, [](StatusInputs& s) { s.truthSummary = QStringLiteral("3 of 12 live"); },
         pill("3 of 12 live", PillTone::blue), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusInputs s = in;
        if (c.change) c.change(s);
        const PageStatus status = pageStatus(c.page, s);
        EXPECT_EQ(status.pill, c.pill);
        EXPECT_EQ(status.count, c.count);
        EXPECT_EQ(status.attention, c.attention);
    }
}
