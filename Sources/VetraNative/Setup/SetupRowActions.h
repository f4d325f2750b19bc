#pragma once

#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Setup/SetupModel.h"

#include <optional>

namespace vetra {

// The primary action of a setup row, as its row and the welcome's "Find them" start it.
namespace SetupRowActions {

struct Primary {
    QString label;   // the button text ("Find it")
    QString working; // the text while it runs ("Looking")
    SetupModel::Work run;
};

// The agent tool rows test their tool through the connections hub ("Find it"); the setup
// rows of other services belong to the setup home, which is not in this build yet, and
// have none here.
std::optional<Primary> primary(Setup::RowId row, SetupModel& model);
// Runs the action through the model under the row id's text; a second start while it runs
// is ignored by the model.
void run(Setup::RowId row, const Primary& primary, SetupModel& model);
// The setup row's display name: the check's name or the connection's name, else its id.
QString title(Setup::RowId row, const SetupModel& model);

} // namespace SetupRowActions
} // namespace vetra
