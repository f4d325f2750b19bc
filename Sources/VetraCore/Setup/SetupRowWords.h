#pragma once

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Setup/SetupRows.h"

#include <optional>

// What each of the fourteen setup rows is called, what it unlocks and uses, which primary
// action it offers with which words, and whether it can be disconnected. Pure: the row's
// connection view (the hub's, secrets masked), the gathered facts and whether the row has
// unsaved drafts come in.
namespace vetra::SetupRowWords {

struct Inputs {
    std::optional<ConnectionView> view;
    std::optional<Setup::Facts> facts;
    bool hasDrafts = false;
    QString home;
};

struct Primary {
    QString label;
    QString working;
    bool operator==(const Primary&) const = default;
};

// A connection value counts as set when it is there and not empty.
bool isSet(const std::optional<ConnectionView>& view, const QString& key);

QString title(Setup::RowId row, const std::optional<ConnectionView>& view);
QString unlocks(Setup::RowId row, const std::optional<ConnectionView>& view);
// What an open row says it is using; empty leaves the line out.
QString usingSentence(Setup::RowId row, const Inputs& in);
bool canDisconnect(const std::optional<ConnectionView>& view);
// The vault key of a command-line agent's binary path.
QString cliKey(Setup::RowId row);
// The primary action's words, or nothing where the row offers none.
std::optional<Primary> primary(Setup::RowId row, const Inputs& in);
// The Google row's label from its view and drafts.
QString googleLabel(const ConnectionView& view, bool hasDrafts);
// How to make the Google desktop client the Google row asks for, step by step, as the open row
// shows it before the first sign-in (the calendar's errors name a step by its number).
QString googleStepsLead();
QStringList googleSteps();
// The sentence a disconnection ends with.
QString disconnected(const QString& key, const std::optional<ConnectionView>& view);
// Whether the facts found no microphone: the speech row then has nothing to listen with.
bool nothingToHear(const Inputs& in);
// "Listen" for the speech row while there is a microphone, "Test" for every other.
QString testLabel(Setup::RowId row, const Inputs& in);
// The display names of the assistant's models.
QString modelName(const QString& id);

// The expand button of a row: its words and whether it is the quiet kind.
struct Expand {
    QString label;
    bool ghost = false;
    bool operator==(const Expand&) const = default;
};
Expand expand(bool open, Setup::RowState state);

} // namespace vetra::SetupRowWords
