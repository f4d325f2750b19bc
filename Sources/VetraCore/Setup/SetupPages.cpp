#include "VetraCore/Setup/SetupPages.h"

#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Support/EnumQText.h"

namespace vetra::Setup {

namespace {

constexpr EnumRow<Page> kPages[] = {{Page::general, "general"},     {Page::permissions, "permissions"},
                                    {Page::workspace, "workspace"}, {Page::notch, "notch"},
                                    {Page::wellbeing, "wellbeing"}, {Page::shortcuts, "shortcuts"},
                                    {Page::clipboard, "clipboard"}, {Page::ai, "ai"},
                                    {Page::agents, "agents"},       {Page::day, "day"},
                                    {Page::home, "home"},           {Page::voice, "voice"},
                                    {Page::truth, "truth"}};

QString groupBlurb(Page page) {
    const auto group = groupOf(page);
    const GroupDef* def = group ? groupDef(*group) : nullptr;
    return def ? def->blurb : QString();
}

} // namespace

QString rawValue(Page page) { return rawText(kPages, page); }
std::optional<Page> parsePage(const QString& text) { return parseText(kPages, text); }

const QList<Page>& allPages() {
    static const QList<Page> pages = enumCases(kPages);
    return pages;
}

PageLook pageLook(Page page) {
    switch (page) {
    case Page::general:
        return {QStringLiteral("General"), QStringLiteral("How Pindle looks, when it starts, and which version runs."),
                QStringLiteral("gearshape.fill"), QStringLiteral("ink"), QStringLiteral("wash-2")};
    case Page::permissions:
        return {QStringLiteral("Permissions"),
                QStringLiteral("What Pindle may use on this computer. What it reads stays here."),
                QStringLiteral("lock.shield.fill"), QStringLiteral("ink"), QStringLiteral("wash-2")};
    case Page::workspace:
        return {QStringLiteral("Workspace"),
                QStringLiteral("The screens and tiles in your panel: which ones show, and in what order."),
                QStringLiteral("square.grid.2x2.fill"), QStringLiteral("ink-blue"), QStringLiteral("tone-sky")};
    case Page::notch:
        return {QStringLiteral("Pill and music"),
                QStringLiteral("What the pill does on its own: where things sit, the music bars, device peeks."),
                QStringLiteral("music.note"), QStringLiteral("ink-pink"), QStringLiteral("tone-blossom")};
    case Page::wellbeing:
        return {QStringLiteral("Wellbeing"), QStringLiteral("Gentle nudges on the pill for water, standing and your eyes."),
                QStringLiteral("drop.fill"), QStringLiteral("ink-teal"), QStringLiteral("tone-mist")};
    case Page::shortcuts:
        return {QStringLiteral("Shortcuts"), QStringLiteral("Keys that work from any app. Click one to record new keys."),
                QStringLiteral("command"), QStringLiteral("ink-violet"), QStringLiteral("tone-lilac")};
    case Page::clipboard:
        return {QStringLiteral("Clipboard"), QStringLiteral("What you copy, one key away, in memory only."),
                QStringLiteral("doc.on.clipboard.fill"), QStringLiteral("ink-amber"), QStringLiteral("tone-butter")};
    case Page::ai:
        return {QStringLiteral("AI"), groupBlurb(page), QStringLiteral("sparkles"), QStringLiteral("ink-violet"),
                QStringLiteral("tone-lilac")};
    case Page::agents:
        return {QStringLiteral("Agents"), groupBlurb(page), QStringLiteral("terminal.fill"), QStringLiteral("ink-green"),
                QStringLiteral("tone-mint")};
    case Page::day:
        return {QStringLiteral("Your day"), groupBlurb(page), QStringLiteral("calendar"), QStringLiteral("ink-blue"),
                QStringLiteral("tone-sky")};
    case Page::home:
        return {QStringLiteral("Home"), groupBlurb(page), QStringLiteral("house.fill"), QStringLiteral("ink-amber"),
                QStringLiteral("tone-butter")};
    case Page::voice:
        return {QStringLiteral("Voice"), groupBlurb(page), QStringLiteral("waveform"), QStringLiteral("ink-pink"),
                QStringLiteral("tone-blossom")};
    case Page::truth:
        return {QStringLiteral("What is real"), QStringLiteral("Every capability, read from the same place its card reads."),
                QStringLiteral("checkmark.seal.fill"), QStringLiteral("ink-green"), QStringLiteral("tone-mint")};
    }
    return {};
}

std::optional<GroupId> groupOf(Page page) { return parseGroupId(rawValue(page)); }

const GroupDef* groupDef(GroupId id) {
    for (const GroupDef& def : groups())
        if (def.id == id) return &def;
    return nullptr;
}

const QList<SidebarSection>& sidebar() {
    static const QList<SidebarSection> sections{
        {QStringLiteral("Pindle"),
         {Page::general, Page::permissions, Page::workspace, Page::notch, Page::wellbeing, Page::shortcuts,
          Page::clipboard}},
        {QStringLiteral("Connections"), {Page::agents, Page::ai, Page::day, Page::home, Page::voice}},
        {QStringLiteral("Trust"), {Page::truth}}};
    return sections;
}

FocusTarget focusTarget(const QString& text) {
    if (text == u"data") return {Page::truth, std::nullopt};
    if (const auto page = parsePage(text)) return {*page, std::nullopt};
    const Focus focus = parseFocus(text);
    if (!focus.group) return {};
    // The group "data" reached through parsing (not the exact text) names no page.
    const auto page = parsePage(rawValue(*focus.group));
    if (!page) return {};
    return {*page, focus.row};
}

PageStatus pageStatus(Page page, const StatusInputs& in) {
    PageStatus s;
    switch (page) {
    case Page::general:
        break;
    case Page::permissions:
        s.pill = {QStringLiteral("%1 of %2 allowed").arg(in.permissionsGranted).arg(in.permissionsTotal),
                  in.permissionsGranted == in.permissionsTotal ? PillTone::green : PillTone::quiet};
        break;
    case Page::workspace:
        s.pill = {QStringLiteral("%1 of %2 shown").arg(in.tilesShown).arg(in.tilesDefault), PillTone::blue};
        break;
    case Page::notch:
        switch (in.audio) {
        case StatusInputs::Audio::granted:
            s.pill = {QStringLiteral("Music bars live"), PillTone::green};
            break;
        case StatusInputs::Audio::denied:
            s.pill = {QStringLiteral("Audio not allowed"), PillTone::pink};
            break;
        case StatusInputs::Audio::unavailable:
            s.pill = {QStringLiteral("No sound server"), PillTone::quiet};
            break;
        case StatusInputs::Audio::notAsked:
        case StatusInputs::Audio::unknown:
            s.pill = {QStringLiteral("Audio not set up"), PillTone::quiet};
            break;
        }
        s.attention = in.audio != StatusInputs::Audio::granted;
        break;
    case Page::wellbeing:
        s.pill = in.wellbeingStarted ? std::pair(QStringLiteral("On"), PillTone::green)
                                     : std::pair(QStringLiteral("Off"), PillTone::quiet);
        break;
    case Page::shortcuts: {
        qint64 broken = 0, on = 0;
        for (ShortcutState state : in.shortcuts) {
            if (state == ShortcutState::failed || state == ShortcutState::duplicate || state == ShortcutState::invalid)
                ++broken;
            if (state != ShortcutState::off) ++on;
        }
        if (broken > 0)
            s.pill = {QStringLiteral("%1 not working").arg(broken), PillTone::pink};
        else
            s.pill = {QStringLiteral("%1 of %2 on").arg(on).arg(in.shortcuts.size()), PillTone::green};
        s.attention = broken > 0;
        break;
    }
    case Page::clipboard:
        s.pill = in.clipboardOn ? std::pair(QStringLiteral("History on"), PillTone::green)
                                : std::pair(QStringLiteral("History off"), PillTone::quiet);
        break;
    case Page::ai:
    case Page::agents:
    case Page::day:
    case Page::home:
    case Page::voice: {
        const auto group = groupOf(page);
        const GroupDef* def = group ? groupDef(*group) : nullptr;
        if (!def) break;
        const Count count = groupCount(*def, in.setup);
        s.pill = {QStringLiteral("%1 of %2 connected").arg(count.working).arg(count.total),
                  count.working > 0 ? PillTone::green : PillTone::quiet};
        s.count = QStringLiteral("%1/%2").arg(count.working).arg(count.total);
        break;
    }
    case Page::truth:
        if (in.truthSummary) s.pill = {*in.truthSummary, PillTone::blue};
        break;
    }
    return s;
}

} // namespace vetra::Setup
