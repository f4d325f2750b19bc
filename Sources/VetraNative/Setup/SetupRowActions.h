#pragma once

#include "VetraCore/Setup/SetupRowWords.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Setup/SetupModel.h"

#include <functional>
#include <optional>

namespace vetra {

// What the setup rows do: each row's primary action with its words, its test and its
// disconnection, the vault chooser and the file pickers. Every action runs through the
// model's `act` under the row's key, so one action per row runs at a time. Main thread.
namespace SetupRowActions {

struct Primary {
    QString label;   // the button text ("Find it")
    QString working; // the text while it runs ("Looking")
    SetupModel::Work run;
};

// What a row's words read of the model right now.
SetupRowWords::Inputs inputs(Setup::RowId row, const SetupModel& model);

// The primary action of a row, or nothing where it offers none (a connection the hub does
// not list).
std::optional<Primary> primary(Setup::RowId row, SetupModel& model);
// The Google row's action from its view; it keeps the drafts and secret flags of this moment.
Primary googlePrimary(const ConnectionView& view, SetupModel& model);
// Runs the action through the model under the row id's text; a second start while it runs
// is ignored by the model.
void run(Setup::RowId row, const Primary& primary, SetupModel& model);
// The row's test: the hub's test of a connection, the listening test of speech, the facts
// gathered again for the other checks.
void test(Setup::RowId row, SetupModel& model);
// Clears what the app's own vault holds for the row (or the Google sign-in); system rows
// have nothing to disconnect.
void disconnect(Setup::RowId row, SetupModel& model);
// The setup row's display name: the check's name or the connection's name, else its id.
QString title(Setup::RowId row, const SetupModel& model);

// A modal file or folder choice.
struct PickRequest {
    QString title;
    QString prompt;
    bool folders = false;
    QString startIn;
    QString filter; // a name filter ("JSON files (*.json)"), empty for any file
    bool operator==(const PickRequest&) const = default;
};
PickRequest pickRequest(const QString& kind);
// Shows the request and answers the chosen path, or nothing when cancelled; QFileDialog in
// the app, replaced in tests.
extern std::function<std::optional<QString>(const PickRequest&)> picker;
// A binary ("claude", "codex", "grok"), the bots bridge file ("bridge"), or a folder: the
// companion app's ("grokbot"), the notes vault ("vault") or a new data folder ("datadir").
std::optional<QString> pickPath(const QString& kind);
// Lets the user choose the notes vault folder and saves it; nothing when cancelled.
QCoro::Task<std::optional<SetupModel::Result>> chooseVault(SetupModel& model);

// Opens an address the user typed in a row (the Home Assistant hub's page, for one) only
// when it is an http or https address with a host. Answers whether it was opened.
bool openTypedAddress(const QString& address, const std::function<bool(const QString&)>& open = {});

} // namespace SetupRowActions
} // namespace vetra
