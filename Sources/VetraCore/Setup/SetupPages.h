#pragma once

#include "VetraCore/Setup/SetupRows.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The setup home's pages: their names and looks, the sidebar's sections, where a focus text
// leads, and the one-line status of each page. Pure: the native pages pass what they observe.
namespace vetra::Setup {

enum class Page {
    general,
    permissions,
    workspace,
    notch,
    wellbeing,
    shortcuts,
    clipboard,
    ai,
    agents,
    day,
    home,
    voice,
    truth
};
QString rawValue(Page page);
std::optional<Page> parsePage(const QString& text);
const QList<Page>& allPages();

struct PageLook {
    QString title;
    QString blurb;
    QString symbol;
    QString ink;  // token of the badge's symbol and of the page's accents
    QString tone; // token of the badge's fill
};
PageLook pageLook(Page page);
// The setup group a connection page shows; nothing for the preference pages.
std::optional<GroupId> groupOf(Page page);
const GroupDef* groupDef(GroupId id);

struct SidebarSection {
    QString title;
    QList<Page> pages;
};
const QList<SidebarSection>& sidebar();

// Where a focus text leads: "data" to the report page, a page's name to it, a group's name to
// its page, a row's name to its group's page with that row opened. Nothing for anything else.
struct FocusTarget {
    std::optional<Page> page;
    std::optional<RowId> row;
    bool operator==(const FocusTarget&) const = default;
};
FocusTarget focusTarget(const QString& text);

enum class PillTone { quiet, blue, pink, demo, green };

struct PageStatus {
    std::optional<std::pair<QString, PillTone>> pill;
    std::optional<QString> count; // "W/T" after a connection page in the sidebar
    bool attention = false;       // a dot in the sidebar when there is no count
    bool operator==(const PageStatus&) const = default;
};

// What the statuses read of the running services.
struct StatusInputs {
    enum class Audio { granted, denied, unavailable, notAsked, unknown };
    qint64 permissionsGranted = 0;
    qint64 permissionsTotal = 8;
    qint64 tilesShown = 0;
    qint64 tilesDefault = 0;
    Audio audio = Audio::unknown;
    bool wellbeingStarted = false;
    QList<ShortcutState> shortcuts;
    bool clipboardOn = true;
    State setup;
    std::optional<QString> truthSummary;
};
PageStatus pageStatus(Page page, const StatusInputs& in);

} // namespace vetra::Setup
